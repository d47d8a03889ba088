#!/usr/bin/python3
"""draftlens-convert -r on a generated folder tree: nested folders, a damaged drawing, a
PL2 without its PL1 and a CRD file per folder. The outputs and the manifest are the same
bytes on one worker and on four; a second run passes over what has not changed and keeps
what became of it; the manifest's digests are those of the files. Damaged and empty
inputs, options, paths with control characters, a user's own manifest, files left by a
killed run and two PL1 files of one drawing."""
import argparse
import csv
import filecmp
import hashlib
import io
import os
import resource
import shutil
import struct
import subprocess
import unittest

ARGS = None


def run(*args, **kw):
    return subprocess.run([str(a) for a in args], capture_output=True, text=True, errors="replace", **kw)


def convert(*args):
    return run(ARGS.convert, *args)


def manifest(folder):
    with open(os.path.join(folder, "manifest.csv"), newline="") as f:
        return list(csv.DictReader(f))


def rows_by_path(folder):
    return {r["path"]: r for r in manifest(folder)}


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def same_trees(a, b):
    cmp = filecmp.dircmp(a, b)
    stack = [cmp]
    while stack:
        c = stack.pop()
        if c.left_only or c.right_only or c.funny_files:
            return False
        if filecmp.cmpfiles(c.left, c.right, c.common_files, shallow=False)[1:] != ([], []):
            return False
        stack.extend(c.subdirs.values())
    return True


class TreeCli(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(ARGS.work, ignore_errors=True)
        cls.tree = os.path.join(ARGS.work, "tree")
        made = cls.made = os.path.join(ARGS.work, "made")
        os.makedirs(made)
        for cmd in ([ARGS.drawings, made], [ARGS.gen_sample, made, "--name", "SAMPLE", "--seed", "5"],
                    [ARGS.make_fixture, "AZIMUTHS.PL1", os.path.join(made, "AZIMUTHS.PL1")]):
            r = run(*cmd)
            assert r.returncode == 0, r.stderr
        layout = {
            "north": ["SAMPLE.PL1", "SAMPLE.PL2", "SAMPLE.CRD"],
            "north/1994": ["LOT7.PL1", "LOT7.PL2", "POINTS.PL1", "POINTS.CRD"],
            "south/old disk": ["BROKEN.PL1", "TINY.PL1", "LOT7.PL2"],   # LOT7.PL2 here has no PL1
        }
        for folder, names in layout.items():
            os.makedirs(os.path.join(cls.tree, folder))
            for n in names:
                shutil.copy(os.path.join(made, n), os.path.join(cls.tree, folder, n))

    def out(self, name):
        return os.path.join(ARGS.work, name) + "/"

    def made_bytes(self, name):
        with open(os.path.join(self.made, name), "rb") as f:
            return f.read()

    def small_tree(self, name, files):
        """A tree of its own: {relative path: bytes, or the name of a made file}."""
        tree = os.path.join(ARGS.work, name)
        shutil.rmtree(tree, ignore_errors=True)
        for rel, data in files.items():
            write(os.path.join(tree, rel), self.made_bytes(data) if isinstance(data, str) else data)
        return tree

    def test_one_and_four_workers_give_the_same_bytes_and_manifest(self):
        one, four = self.out("one"), self.out("four")
        r1 = convert("-r", "-j", "1", "--sheet", "-o", one, self.tree)
        r4 = convert("-r", "-j", "4", "--sheet", "-o", four, self.tree)
        self.assertEqual((r1.returncode, r4.returncode), (3, 3), r1.stderr + r4.stderr)   # BROKEN fails
        self.assertTrue(same_trees(one, four))
        self.assertIn("tree: 5 drawings", r4.stdout)
        self.assertIn("4 workers", r4.stdout)
        rows = manifest(one)
        self.assertEqual([r["path"] for r in rows], ["north/1994/LOT7.PL1", "north/1994/POINTS.PL1",
                                                    "north/SAMPLE.PL1", "south/old disk/BROKEN.PL1",
                                                    "south/old disk/TINY.PL1"])
        status = {r["path"]: r["status"] for r in rows}
        self.assertEqual(status["south/old disk/BROKEN.PL1"], "failed")
        self.assertEqual(status["south/old disk/TINY.PL1"], "not verified")
        self.assertEqual(status["north/SAMPLE.PL1"], "ok")
        self.assertTrue(os.path.isfile(os.path.join(one, "north", "1994", "LOT7.dxf")))
        self.assertFalse(os.path.exists(os.path.join(one, "south", "old disk", "BROKEN.dxf")))
        for r in rows:   # the digests are the files', and a drawing takes its own folder's CRD
            folder = os.path.join(self.tree, os.path.dirname(r["path"]))
            with open(os.path.join(self.tree, r["path"]), "rb") as f:
                data = f.read()
            self.assertEqual((int(r["pl1_size"]), r["pl1_sha256"]), (len(data), hashlib.sha256(data).hexdigest()))
            crds = [n for n in os.listdir(folder) if n.upper().endswith(".CRD")]
            self.assertEqual(bool(r["crd_sha256"]), bool(crds), r["path"])
        self.assertNotEqual(rows[3]["issue"], "")   # why BROKEN failed

    def test_a_second_run_passes_over_unchanged_drawings(self):
        out = self.out("again")
        tree = os.path.join(ARGS.work, "tree-again")
        shutil.copytree(self.tree, tree)
        self.assertEqual(convert("-r", "-o", out, tree).returncode, 3)
        first = os.path.getmtime(os.path.join(out, "north", "SAMPLE.dxf"))
        before = manifest(out)
        r = convert("-r", "-o", out, tree)
        self.assertIn("3 ok, 1 not verified, 0 damaged, 0 empty, 1 failed; 4 unchanged", r.stdout)
        self.assertEqual(manifest(out), before)   # each row as the first run left it
        self.assertEqual(os.path.getmtime(os.path.join(out, "north", "SAMPLE.dxf")), first)
        with open(os.path.join(tree, "north", "SAMPLE.CRD"), "ab") as f:   # a changed CRD changes its drawing
            f.write(b"\0")
        r = convert("-r", "-o", out, tree)
        self.assertIn("3 ok, 1 not verified, 0 damaged, 0 empty, 1 failed; 3 unchanged", r.stdout)
        r = convert("-r", "--force", "-o", out, tree)
        self.assertIn("3 ok, 1 not verified, 0 damaged, 0 empty, 1 failed; 0 unchanged", r.stdout)
        os.remove(os.path.join(out, "north", "1994", "LOT7.dxf"))   # a lost output is made again
        r = convert("-r", "-o", out, tree)
        self.assertIn("3 ok, 1 not verified, 0 damaged, 0 empty, 1 failed; 3 unchanged", r.stdout)
        self.assertEqual([n for n in os.listdir(out) if n.startswith(".")], [])

    def test_a_drawing_passed_over_keeps_its_status_and_the_exit_status(self):
        tree = self.small_tree("tree-kept", {"TINY.PL1": "TINY.PL1", "LOT7.PL1": "LOT7.PL1", "LOT7.PL2": "LOT7.PL2"})
        out = self.out("kept")
        first = convert("-r", "-o", out, tree)
        self.assertEqual(first.returncode, 1, first.stderr)
        second = convert("-r", "-o", out, tree)
        self.assertEqual(second.returncode, 1)   # the DXF that did not verify is still there
        self.assertIn("1 ok, 1 not verified, 0 damaged, 0 empty, 0 failed; 2 unchanged", second.stdout)
        row = rows_by_path(out)["TINY.PL1"]
        self.assertEqual(row["status"], "not verified")
        self.assertNotEqual(row["issue"], "")

        # A manifest of the older layout: its rows are read and passed over, "skipped" ones too.
        with open(os.path.join(out, "manifest.csv"), newline="") as f:
            lines = f.read().split("\n")
        old = [",".join(next(csv.reader([l]))[:10]) for l in lines if l]
        old[2] = old[2].replace(",not verified,", ",skipped,", 1)
        with open(os.path.join(out, "manifest.csv"), "w") as f:
            f.write("\n".join(old) + "\n")
        third = convert("-r", "-o", out, tree)
        self.assertEqual(third.returncode, 0, third.stdout)
        self.assertIn("1 ok, 0 not verified, 0 damaged, 0 empty, 0 failed, 1 skipped; 2 unchanged", third.stdout)

    def test_damaged_and_empty_inputs_say_what_was_lost(self):
        sample = self.made_bytes("SAMPLE.PL1")
        cut = sample[: len(sample) * 2 // 5 // 1024 * 1024 + 500]   # inside a page
        flipped = bytearray(sample)
        second_page = struct.unpack_from("<I", sample, 1024)[0]
        flipped[second_page + 10 : second_page + 12] = b"\xff\xff"   # the page's count of record bytes
        tree = self.small_tree("tree-damaged", {
            "d/AZIMUTHS.PL1": "AZIMUTHS.PL1",
            "d/BADARCS.PL1": "DAMAGED.PL1", "d/BADARCS.PL2": "DAMAGED.PL2",   # arcs no reader can place
            "d/CUT.PL1": cut, "d/CUT.PL2": "SAMPLE.PL2",
            "d/EMPTY.PL1": b"",
            "d/FLIPPED.PL1": bytes(flipped), "d/FLIPPED.PL2": "SAMPLE.PL2",
            "d/JUNK.PL1": b"This is a letter, not a drawing.\r\n" * 100,
            "d/SAMPLE.PL1": "SAMPLE.PL1", "d/SAMPLE.PL2": "SAMPLE.PL2", "d/SAMPLE.CRD": "SAMPLE.CRD",
            "e/NOCRD.PL1": "SAMPLE.PL1", "e/NOCRD.PL2": "SAMPLE.PL2",   # its lines between CRD points are lost
        })
        out = self.out("damaged")
        r = convert("-r", "-o", out, tree)
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn("1 ok, 0 not verified, 5 damaged, 2 empty, 0 failed; 0 unchanged", r.stdout)
        rows = rows_by_path(out)
        got = {p[2:]: (r["status"], r["skipped"], r["cut"], r["issue"]) for p, r in rows.items()}
        self.assertEqual(got["NOCRD.PL1"], ("damaged", "6", "no", "6 records need points the PL2 and CRD files do not give"))
        self.assertEqual(got["AZIMUTHS.PL1"], ("damaged", "2", "no", "2 records could not be read"))
        self.assertEqual(got["BADARCS.PL1"][0], "damaged")
        self.assertRegex(got["BADARCS.PL1"][3], r"\b\d+ entit(y|ies) with values no reader can place left out of the DXF")
        self.assertEqual(got["CUT.PL1"], ("damaged", "0", "yes", "the PL1 file stops short"))
        self.assertEqual(got["EMPTY.PL1"], ("empty", "0", "no", "nothing to draw"))
        self.assertEqual(got["FLIPPED.PL1"], ("damaged", "0", "yes", "the PL1 file stops short"))
        self.assertEqual(got["JUNK.PL1"], ("empty", "0", "yes", "nothing to draw; the PL1 file stops short"))
        self.assertEqual(got["SAMPLE.PL1"], ("ok", "0", "no", ""))
        whole = int(rows["d/SAMPLE.PL1"]["entities"])
        self.assertTrue(0 < int(rows["d/CUT.PL1"]["entities"]) < whole)
        self.assertTrue(0 < int(rows["d/FLIPPED.PL1"]["entities"]) < whole)
        for stem in ("AZIMUTHS", "CUT", "EMPTY", "FLIPPED", "JUNK"):   # written all the same
            self.assertTrue(os.path.isfile(os.path.join(out, "d", stem + ".dxf")), stem)
        with open(os.path.join(out, "d", "AZIMUTHS.dxf")) as f:
            self.assertNotIn("NaN", f.read())   # the lines without an end are left out
        self.assertEqual(rows["d/AZIMUTHS.PL1"]["entities"], "3")

    def test_other_options_convert_again(self):
        tree = self.small_tree("tree-options", {"SAMPLE.PL1": "SAMPLE.PL1", "SAMPLE.PL2": "SAMPLE.PL2", "SAMPLE.CRD": "SAMPLE.CRD"})
        out = self.out("options")
        self.assertEqual(convert("-r", "-o", out, tree).returncode, 0)
        self.assertEqual(rows_by_path(out)["SAMPLE.PL1"]["options"], "")
        with open(os.path.join(out, "SAMPLE.dxf"), "rb") as f:
            plain = f.read()
        for args, options, unchanged in ((["--sheet", "--stitch"], "stitch sheet", 0), (["--stitch", "--sheet"], "stitch sheet", 1),
                                         (["--sheet"], "sheet", 0), ([], "", 0)):
            r = convert("-r", *args, "-o", out, tree)
            self.assertIn("; %d unchanged" % unchanged, r.stdout, args)
            self.assertEqual(rows_by_path(out)["SAMPLE.PL1"]["options"], options)
        with open(os.path.join(out, "SAMPLE.dxf"), "rb") as f:
            self.assertEqual(f.read(), plain)
        convert("-r", "--sheet", "-o", out, tree)
        with open(os.path.join(out, "SAMPLE.dxf"), "rb") as f:
            self.assertNotEqual(f.read(), plain)   # the sample's title sheet is placed

    def test_a_manifest_of_someone_else_is_left_alone(self):
        tree = self.small_tree("tree-foreign", {"LOT7.PL1": "LOT7.PL1"})
        out = self.out("foreign")
        os.makedirs(out)
        for text in ("name,phone\nAnn,555\n", ""):
            write(os.path.join(out, "manifest.csv"), text.encode())
            r = convert("-r", "-o", out, tree)
            self.assertEqual(r.returncode, 2)
            self.assertIn("manifest.csv is not a manifest of draftlens-convert", r.stderr)
            self.assertEqual(sorted(os.listdir(out)), ["manifest.csv"])
            with open(os.path.join(out, "manifest.csv")) as f:
                self.assertEqual(f.read(), text)

    def test_paths_with_control_characters_are_written_exactly(self):
        odd = "odd\nfolder/LOT\t7\x1b.PL1"
        tree = self.small_tree("tree-odd", {odd: "LOT7.PL1", "odd\nfolder/LOT\t7\x1b.PL2": "LOT7.PL2"})
        out = self.out("odd")
        self.assertEqual(convert("-r", "-o", out, tree).returncode, 0)
        self.assertEqual(list(rows_by_path(out)), [odd])
        self.assertTrue(os.path.isfile(os.path.join(out, "odd\nfolder", "LOT\t7\x1b.dxf")))
        r = convert("-r", "-o", out, tree)
        self.assertIn("; 1 unchanged", r.stdout)

    def test_files_left_by_a_killed_run_are_removed_and_only_those(self):
        tree = self.small_tree("tree-killed", {"a/SAMPLE.PL1": "SAMPLE.PL1", "a/SAMPLE.PL2": "SAMPLE.PL2",
                                                "a/SAMPLE.CRD": "SAMPLE.CRD"})
        out = self.out("killed")
        limit = lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (20000, 20000))   # killed writing the DXF
        r = run(ARGS.convert, "-r", "-o", out, tree, preexec_fn=limit)
        self.assertLess(r.returncode, 0)
        left = [n for n in os.listdir(os.path.join(out, "a")) if n.startswith(".SAMPLE.dxf.")]
        self.assertEqual(len(left), 1, os.listdir(os.path.join(out, "a")))
        look_alikes = [".notes.txt.bT1ge4", ".notes.draftlens-12345", ".notes.draftlens-12345~", "notes.draftlens-abcdef",
                       ".draftlens-abcdef"]
        for n in look_alikes:
            write(os.path.join(out, "a", n), b"mine")
        self.assertEqual(convert("-r", "-o", out, tree).returncode, 0)
        self.assertEqual(sorted(n for n in os.listdir(os.path.join(out, "a")) if n != "SAMPLE.dxf"), sorted(look_alikes))

    def test_two_pl1_files_of_one_drawing_are_named_not_dropped(self):
        tree = self.small_tree("tree-twice", {"f/A.PL1": "LOT7.PL1", "f/A.pl1": "TINY.PL1", "f/LOT7.PL1": "LOT7.PL1",
                                              "f/LOT7.PL2": "LOT7.PL2", "f/LOT7.pl2": "LOT7.PL2"})
        out = self.out("twice")
        r = convert("-r", "-o", out, tree)
        self.assertEqual(r.returncode, 3)
        self.assertIn("A.PL1 and A.pl1 name one drawing \u2014 not read; rename or remove one", r.stderr)
        self.assertIn("LOT7.PL2 and LOT7.pl2 name one drawing", r.stderr)
        rows = rows_by_path(out)
        self.assertEqual(sorted(rows), ["f/A.PL1", "f/A.pl1", "f/LOT7.PL1"])
        for path, row in rows.items():
            self.assertEqual(row["status"], "failed", path)
        self.assertIn("A.PL1 and A.pl1 name one drawing", rows["f/A.pl1"]["issue"])
        self.assertEqual(os.listdir(out), ["manifest.csv"])

    def test_usage_errors(self):
        for args, message in ((["-j", "0"], "-j takes a number of workers"),
                              (["-j", "x"], "-j takes a number of workers")):
            r = convert("-r", *args, "-o", self.out("bad"), self.tree)
            self.assertEqual(r.returncode, 2)
            self.assertIn(message, r.stderr)
        r = convert("--force", "-o", self.out("bad"), self.tree)
        self.assertEqual((r.returncode, "--force goes with -r" in r.stderr), (2, True))
        r = convert("-r", "-o", self.out("bad"), os.path.join(self.tree, "nothing here"))
        self.assertEqual(r.returncode, 2)
        self.assertIn("not a folder", r.stderr)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--convert", required=True)
    parser.add_argument("--drawings", required=True)
    parser.add_argument("--gen-sample", required=True)
    parser.add_argument("--make-fixture", required=True)
    parser.add_argument("--work", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[os.path.basename(__file__)] + rest)
