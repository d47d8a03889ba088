#!/usr/bin/python3
"""draftlens-convert -r on a generated folder tree: nested folders, a damaged drawing, a
PL2 without its PL1 and a CRD file per folder. The outputs and the manifest are the same
bytes on one worker and on four; a second run passes over what has not changed; the
manifest's digests are those of the files."""
import argparse
import csv
import filecmp
import hashlib
import io
import os
import shutil
import subprocess
import unittest

ARGS = None


def run(*args):
    return subprocess.run([str(a) for a in args], capture_output=True, text=True, errors="replace")


def convert(*args):
    return run(ARGS.convert, *args)


def manifest(folder):
    with open(os.path.join(folder, "manifest.csv"), newline="") as f:
        return list(csv.DictReader(f))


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
        made = os.path.join(ARGS.work, "made")
        os.makedirs(made)
        for cmd in ([ARGS.drawings, made], [ARGS.gen_sample, made, "--name", "SAMPLE", "--seed", "5"]):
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
        r = convert("-r", "-o", out, tree)
        self.assertIn("0 ok, 0 not verified, 1 failed, 4 skipped", r.stdout)
        self.assertEqual(os.path.getmtime(os.path.join(out, "north", "SAMPLE.dxf")), first)
        with open(os.path.join(tree, "north", "SAMPLE.CRD"), "ab") as f:   # a changed CRD changes its drawing
            f.write(b"\0")
        r = convert("-r", "-o", out, tree)
        self.assertIn("1 ok, 0 not verified, 1 failed, 3 skipped", r.stdout)
        r = convert("-r", "--force", "-o", out, tree)
        self.assertIn("3 ok, 1 not verified, 1 failed, 0 skipped", r.stdout)
        os.remove(os.path.join(out, "north", "1994", "LOT7.dxf"))   # a lost output is made again
        r = convert("-r", "-o", out, tree)
        self.assertIn("1 ok, 0 not verified, 1 failed, 3 skipped", r.stdout)
        self.assertEqual([n for n in os.listdir(out) if n.startswith(".")], [])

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
    parser.add_argument("--work", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[os.path.basename(__file__)] + rest)
