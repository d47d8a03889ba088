#!/usr/bin/python3
"""draftlens-convert --index, --search and --near on a generated folder tree, with the
database checked by the sqlite3 command-line tool: it says it is ours, its full-text index
and R*Tree pass their own checks, its digests are those Python computes, and it names no
file outside the folder given (by its absolute path). Databases that are not ours are refused and left as they were."""
import argparse
import hashlib
import os
import re
import shutil
import subprocess
import unittest

ARGS = None
APPLICATION_ID = 0x444C4958


def run(*args, cwd=None):
    return subprocess.run([str(a) for a in args], capture_output=True, text=True, errors="replace", cwd=cwd)


def convert(*args, cwd=None):
    return run(os.path.abspath(ARGS.convert), *args, cwd=cwd)


def sql(db, statement):
    r = run("sqlite3", "-batch", "-bail", db, statement)
    assert r.returncode == 0, r.stderr
    return r.stdout.strip()


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class IndexCli(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(ARGS.work, ignore_errors=True)
        cls.tree = os.path.join(ARGS.work, "plans")
        made = os.path.join(ARGS.work, "made")
        os.makedirs(made)
        for cmd in ([ARGS.drawings, made], [ARGS.gen_sample, made, "--name", "SAMPLE", "--seed", "5"]):
            r = run(*cmd)
            assert r.returncode == 0, r.stderr
        layout = {
            "north": ["LOT7.PL1", "LOT7.PL2"],
            "north/1994": ["SAMPLE.PL1", "SAMPLE.PL2", "SAMPLE.CRD"],
            "south/old disk": ["POINTS.PL1", "POINTS.CRD", "BROKEN.PL1"],
        }
        for folder, names in layout.items():
            os.makedirs(os.path.join(cls.tree, folder))
            for n in names:
                shutil.copy(os.path.join(made, n), os.path.join(cls.tree, folder, n))

    def path(self, rel):
        return os.path.join(self.tree, rel)

    def test_index_search_and_near(self):
        db = os.path.join(ARGS.work, "archive.db")
        r = convert("--index", db, self.tree)
        self.assertEqual(r.returncode, 3, r.stderr)   # BROKEN cannot be built
        self.assertEqual(r.stdout, f"index: 4 drawings (3 added, 0 updated, 0 unchanged, 0 removed, 1 failed) in {db}\n")
        self.assertIn(self.path("south/old disk/BROKEN.PL1") + ": ", r.stderr)

        self.assertEqual(int(sql(db, "PRAGMA application_id")), APPLICATION_ID)
        self.assertEqual(sql(db, "PRAGMA user_version"), "1")
        self.assertEqual(sql(db, "PRAGMA integrity_check"), "ok")
        sql(db, "INSERT INTO text_search(text_search) VALUES ('integrity-check')")
        self.assertEqual(sql(db, "SELECT rtreecheck('drawing_extents')"), "ok")
        rows = sql(db, "SELECT path, pl1_sha256, coalesce(pl2_sha256, ''), coalesce(crd_sha256, '') FROM drawings")
        self.assertEqual(len(rows.splitlines()), 4)
        for row in rows.splitlines():
            path, pl1, pl2, crd = row.split("|")
            self.assertTrue(path.startswith(self.tree + "/"), path)
            self.assertEqual(pl1, sha256(path))
            stem = path[:-4]
            self.assertEqual(pl2, sha256(stem + ".PL2") if os.path.exists(stem + ".PL2") else "")
            folder_crd = [n for n in os.listdir(os.path.dirname(path)) if n.endswith(".CRD")]
            self.assertEqual(crd, sha256(os.path.join(os.path.dirname(path), folder_crd[0])) if folder_crd else "")
        for (name,) in [r.split("|") for r in sql(db, "SELECT path FROM point_files").splitlines()]:
            self.assertTrue(name.startswith(self.tree + "/"), name)
        self.assertEqual(sql(db, "SELECT count(*) FROM drawing_points p JOIN drawings d ON d.id = p.drawing "
                                 "WHERE d.stem = 'POINTS'"), "3")

        r = convert("--search", db, "LOT 7")
        self.assertEqual(r.returncode, 0, r.stderr)
        lines = r.stdout.splitlines()
        for line in lines:
            self.assertRegex(line, r"^[^\t]+\t[^\t]+\t-?\d+\.\d\d\t-?\d+\.\d\d$")
        self.assertIn(f"{self.path('north/LOT7.PL1')}\tLOT 7\t512343.25\t687653.50", lines)
        self.assertIn("N 45\u00b030'15\" E", convert("--search", db, "45").stdout)
        for lettering in ('"ACME SURVEYING"', '"JANE ROE"', '"COUNTY"'):   # the title block figure's lettering
            r = convert("--search", db, lettering)
            self.assertIn(self.path("north/1994/SAMPLE.PL1") + "\t", r.stdout, lettering)

        r = convert("--near", db, "687653.5", "512343.25", "0")
        self.assertEqual((r.returncode, r.stdout.splitlines()[0]), (0, self.path("north/LOT7.PL1")), r.stderr)

        # Files are named by absolute paths: the same folder given another way is the same index.
        r = convert("--index", db, "plans/", cwd=ARGS.work)
        self.assertIn("(0 added, 0 updated, 3 unchanged, 0 removed, 1 failed)", r.stdout)

    def test_refuses_what_is_not_ours_and_takes_queries_as_text(self):
        db = os.path.join(ARGS.work, "refusing.db")
        self.assertEqual(convert("--index", db, self.tree).returncode, 3)
        foreign = os.path.join(ARGS.work, "foreign.db")
        sql(foreign, "CREATE TABLE drawings(path TEXT); INSERT INTO drawings VALUES ('theirs')")
        notes = os.path.join(ARGS.work, "notes.txt")
        with open(notes, "w") as f:
            f.write("not a database\n" * 100)
        for target in (foreign, notes):
            before = sha256(target)
            for args in (["--search", target, "LOT"], ["--near", target, "0", "0", "1"], ["--index", target, self.tree]):
                r = convert(*args)
                self.assertEqual(r.returncode, 2, args)
                self.assertRegex(r.stderr, re.escape(target) + r": not an archive index \(")
            self.assertEqual(sha256(target), before)

        r = convert("--search", db, "x'); DROP TABLE drawings; --")
        self.assertEqual(r.returncode, 2)
        self.assertIn("not a valid query", r.stderr)
        self.assertEqual(convert("--search", db, "\"x'); DROP TABLE drawings; --\"").stdout, "")
        self.assertEqual(sql(db, "SELECT count(*) FROM drawings"), "4")
        r = convert("--search", os.path.join(ARGS.work, "missing.db"), "LOT")
        self.assertEqual(r.returncode, 2)
        self.assertIn("no such archive index", r.stderr)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--convert", required=True)
    parser.add_argument("--drawings", required=True)
    parser.add_argument("--gen-sample", required=True)
    parser.add_argument("--work", required=True)
    ARGS, rest = parser.parse_known_args()
    ARGS.work = os.path.abspath(ARGS.work)
    unittest.main(argv=[os.path.basename(__file__)] + rest)
