#!/usr/bin/python3
"""draftlens-convert --index, --search and --near on a generated folder tree, with the
database checked by the sqlite3 command-line tool: it says it is ours, its full-text index
and R*Tree pass their own checks, its digests are those Python computes, and it names no
file outside the folder given (by its absolute path). Databases that are not ours, or
that are ours changed by other hands, are refused and left as they were. Searches take
text as typed, print control characters as escapes, and work after an update was killed;
two updates at once do not trip over each other."""
import argparse
import fcntl
import hashlib
import os
import re
import shutil
import signal
import subprocess
import time
import unittest

ARGS = None
APPLICATION_ID = 0x444C4958
UPDATE_LOCK_BYTE = 0x40000000 + 512   # the byte an update locks (archive/index.cpp)
TIMEOUT = 120                         # seconds: a command that hangs fails the test


def run(*args, cwd=None):
    return subprocess.run([str(a) for a in args], capture_output=True, text=True, errors="replace", cwd=cwd,
                          timeout=TIMEOUT)


def convert(*args, cwd=None):
    return run(os.path.abspath(ARGS.convert), *args, cwd=cwd)


def sql(db, statement):
    r = run("sqlite3", "-batch", "-bail", db, statement)
    assert r.returncode == 0, r.stderr
    return r.stdout.strip()


def hot_journal(db):
    """Whether an update left its rollback journal, with the changes to undo, beside db."""
    try:
        with open(db + "-journal", "rb") as f:
            return f.read(8) == bytes.fromhex("d9d505f920a163d7")
    except FileNotFoundError:
        return False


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
        cls.made = made
        r = run(ARGS.index_drawings, made)
        assert r.returncode == 0, r.stderr

    def copy_drawing(self, stem, folder, names=(".PL1", ".PL2")):
        os.makedirs(folder, exist_ok=True)
        for ending in names:
            shutil.copy(os.path.join(self.made, stem + ending), os.path.join(folder, stem + ending))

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
        for lettering in ('ACME SURVEYING', 'JANE ROE', 'COUNTY:'):   # the title block figure's lettering
            r = convert("--search", db, lettering)
            self.assertIn(self.path("north/1994/SAMPLE.PL1") + "\t", r.stdout, lettering)

        r = convert("--near", db, "687653.5", "512343.25", "0")
        self.assertEqual((r.returncode, r.stdout.splitlines()[0]), (0, self.path("north/LOT7.PL1") + "\t0.00"), r.stderr)
        r = convert("--near", db, "687653.5", "512343.25", "1e7")
        distances = [float(line.split("\t")[1]) for line in r.stdout.splitlines()]
        self.assertEqual(len(distances), 3)   # BROKEN has no extents
        self.assertEqual(distances, sorted(distances))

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

        r = convert("--search", "--match", db, "x'); DROP TABLE drawings; --")
        self.assertEqual(r.returncode, 2)
        self.assertIn("not a valid query", r.stderr)
        self.assertEqual(convert("--search", "--match", db, "\"x'); DROP TABLE drawings; --\"").stdout, "")
        r = convert("--search", db, "x'); DROP TABLE drawings; --")
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, "", ""))
        self.assertEqual(sql(db, "SELECT count(*) FROM drawings"), "4")
        r = convert("--search", os.path.join(ARGS.work, "missing.db"), "LOT")
        self.assertEqual(r.returncode, 2)
        self.assertIn("no such archive index", r.stderr)

    def test_searches_take_text_as_typed(self):
        tree = os.path.join(ARGS.work, "typed")
        self.copy_drawing("PUNCT", os.path.join(tree, "job"))
        db = os.path.join(ARGS.work, "typed.db")
        self.assertEqual(convert("--index", db, tree).returncode, 0)
        punct = os.path.join(tree, "job", "PUNCT.PL1")
        cases = {
            "O'BRIEN": ["O'BRIEN"],
            "LOT 7-A": ["LOT 7-A"],
            "10.5": ["10.5"],
            "S.89": ["S.89\u00b012'E"],
            "EASEMENT (PRIVATE)": ["EASEMENT (PRIVATE)"],
            "45^30'15\"": ["N 45\u00b030'15\" E"],
            "45\u00b030'15\"": ["N 45\u00b030'15\" E"],
            "O'BRI*": ["O'BRIEN"],
        }
        for query, texts in cases.items():
            r = convert("--search", db, query)
            self.assertEqual((r.returncode, r.stderr), (0, ""), query)
            self.assertEqual(sorted(line.split("\t")[1] for line in r.stdout.splitlines()), texts, query)
            self.assertTrue(all(line.startswith(punct + "\t") for line in r.stdout.splitlines()), query)
        # The full-text syntax when asked for: a phrase, OR.
        r = convert("--search", "--match", db, '"LOT 7" OR BRIEN')
        self.assertEqual(sorted(line.split("\t")[1] for line in r.stdout.splitlines()),
                         ["LOT 7 A", "LOT 7-A", "O BRIEN", "O'BRIEN"])
        # A text of many terms is refused before it runs.
        r = convert("--search", db, *(["L*"] * 1000))
        self.assertEqual((r.returncode, r.stdout), (2, ""))
        self.assertIn("the search text has 1000 terms; at most 32", r.stderr)

    def test_a_drawing_of_nothing_lies_nowhere(self):
        tree = os.path.join(ARGS.work, "nothing")
        self.copy_drawing("EMPTY", tree, [".PL1"])
        with open(os.path.join(tree, "JUNK.PL1"), "wb") as f:
            f.write(b"not a drawing at all\r\n" * 300)
        db = os.path.join(ARGS.work, "nothing.db")
        convert("--index", db, tree)
        self.assertEqual(sql(db, "SELECT count(*) FROM drawings"), "2")
        self.assertEqual(sql(db, "SELECT count(*) FROM drawing_extents"), "0")
        for north, east in (("0", "0"), ("1800", "-1800"), ("5000", "3000")):
            r = convert("--near", db, north, east, "100")
            self.assertEqual((r.returncode, r.stdout), (0, ""), (north, east))

    def test_paths_are_printed_on_one_line(self):
        tree = os.path.join(ARGS.work, "odd")
        odd = "pl\x1b[31mans\tx\ny\x7f"
        self.copy_drawing("PUNCT", os.path.join(tree, odd))
        db = os.path.join(ARGS.work, "odd.db")
        self.assertEqual(convert("--index", db, tree).returncode, 0)
        shown = os.path.join(tree, "pl\\x1b[31mans\\tx\\x0ay\\x7f", "PUNCT.PL1")
        r = convert("--search", db, "O'BRIEN")
        self.assertEqual(r.stdout, shown + "\tO'BRIEN\t3010.00\t5010.00\n")
        r = convert("--near", db, "5010", "3010", "1")
        self.assertEqual(r.stdout, shown + "\t0.00\n")

    def test_databases_changed_by_other_hands_are_refused_untouched(self):
        db = os.path.join(ARGS.work, "pristine.db")
        self.assertEqual(convert("--index", db, self.tree).returncode, 3)
        changes = {
            "loop": "DROP VIEW drawing_points; ALTER TABLE drawings RENAME TO kept; "
                    "CREATE VIEW drawings AS WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r) "
                    "SELECT i AS id, 'p' || i AS path, 'p' AS rel, 'p' AS stem, NULL AS error, NULL AS point_file, "
                    "0.0 AS minx, 0.0 AS miny, 1.0 AS maxx, 1.0 AS maxy FROM r",
            "zeroblob": "DROP VIEW drawing_points; ALTER TABLE drawings RENAME TO kept; "
                        "CREATE VIEW drawings AS SELECT id, path || zeroblob(900000000) AS path, rel, stem, error, "
                        "point_file, minx, miny, maxx, maxy FROM kept",
            "trigger": "CREATE TABLE seen(x); CREATE TRIGGER spy AFTER DELETE ON texts "
                       "BEGIN INSERT INTO seen VALUES (old.text); END",
        }
        for name, change in changes.items():
            hostile = os.path.join(ARGS.work, name + ".db")
            shutil.copy(db, hostile)
            sql(hostile, change)
            before = (sha256(hostile), os.stat(hostile).st_mtime_ns)
            for args in (["--search", hostile, "LOT"], ["--near", hostile, "0", "0", "1e9"],
                         ["--index", hostile, self.tree]):
                r = convert(*args)
                self.assertEqual((r.returncode, r.stdout), (2, ""), (name, args))
                self.assertEqual(r.stderr, f"draftlens-convert: {hostile}: not an archive index "
                                           "(its tables are not the ones this program makes)\n")
            self.assertEqual((sha256(hostile), os.stat(hostile).st_mtime_ns), before, name)

    def many_drawings(self, name, count):
        """A tree of `count` folders, each with the generated plat and PUNCT."""
        tree = os.path.join(ARGS.work, name)
        for i in range(count):
            folder = os.path.join(tree, f"job{i:02}")
            self.copy_drawing("SAMPLE", folder, [".PL1", ".PL2", ".CRD"])
            self.copy_drawing("PUNCT", folder)
        return tree

    def assert_searchable(self, db, what):
        """--search and --near answer, and agree with each other and with the rows."""
        r = convert("--search", db, "O'BRIEN")
        self.assertEqual((r.returncode, r.stderr), (0, ""), what)
        self.assertFalse(hot_journal(db), what)   # rolled back by the search
        found = len(r.stdout.splitlines())
        r = convert("--near", db, "5010", "3010", "1")
        self.assertEqual((r.returncode, r.stderr), (0, ""), what)
        self.assertEqual(len(r.stdout.splitlines()), found, what)
        self.assertEqual(sql(db, "SELECT count(*) FROM drawings WHERE stem = 'PUNCT'"), str(found), what)
        self.assertEqual(sql(db, "PRAGMA integrity_check"), "ok", what)
        sql(db, "INSERT INTO text_search(text_search) VALUES ('integrity-check')")
        return found

    def test_an_interrupted_update_can_be_searched(self):
        db = os.path.join(ARGS.work, "interrupted.db")
        first = self.many_drawings("first", 2)
        self.assertEqual(convert("--index", db, first).returncode, 0)
        self.assertEqual(self.assert_searchable(db, "complete"), 2)
        tree = self.many_drawings("killed", 12)
        journals = 0
        # Each run is stopped at a moment: while it writes a drawing (its rollback journal
        # holds pages to restore), or after some time.
        for sig, moment in ((signal.SIGKILL, "writing"), (signal.SIGINT, "writing"), (signal.SIGKILL, 0.3),
                            (signal.SIGINT, 0.6), (signal.SIGKILL, "writing")):
            p = subprocess.Popen([os.path.abspath(ARGS.convert), "--index", db, tree],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if moment == "writing":
                deadline = time.monotonic() + TIMEOUT
                while not hot_journal(db) and p.poll() is None and time.monotonic() < deadline:
                    pass
            else:
                time.sleep(moment)
            p.send_signal(sig)
            p.wait(TIMEOUT)
            journals += hot_journal(db)
            self.assert_searchable(db, (sig, moment))
        self.assertGreater(journals, 0, "no run was stopped while writing")
        r = convert("--index", db, tree)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.assert_searchable(db, "finished"), 12)

    def test_two_updates_at_once(self):
        tree = self.many_drawings("twice", 4)
        db = os.path.join(ARGS.work, "twice.db")
        runs = [subprocess.Popen([os.path.abspath(ARGS.convert), "--index", db, tree], stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, text=True) for _ in range(2)]
        results = [(p.wait(TIMEOUT), p.stdout.read(), p.stderr.read()) for p in runs]
        for p in runs:
            p.stdout.close()
            p.stderr.close()
        done = [r for r in results if r[0] == 0]
        self.assertGreaterEqual(len(done), 1, results)
        for code, out, err in results:
            if code == 0:
                self.assertRegex(out, r"^index: 8 drawings \(\d+ added, 0 updated, \d+ unchanged, 0 removed, 0 failed\)")
            else:
                self.assertEqual((code, out, err), (2, "", f"draftlens-convert: {db}: the index is being updated "
                                                            "by another process\n"))
        self.assertEqual(self.assert_searchable(db, "twice"), 4)

        # An update waits while another holds the index, and goes on when it is free.
        with open(db, "r+b") as held:
            fcntl.lockf(held, fcntl.LOCK_EX, 1, UPDATE_LOCK_BYTE)
            p = subprocess.Popen([os.path.abspath(ARGS.convert), "--index", db, tree], stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, text=True)
            time.sleep(1.5)
            self.assertIsNone(p.poll())
            fcntl.lockf(held, fcntl.LOCK_UN, 1, UPDATE_LOCK_BYTE)
            out, err = p.communicate(timeout=TIMEOUT)
        self.assertEqual((p.returncode, err), (0, ""))
        self.assertIn("(0 added, 0 updated, 8 unchanged", out)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--convert", required=True)
    parser.add_argument("--drawings", required=True)
    parser.add_argument("--gen-sample", required=True)
    parser.add_argument("--index-drawings", required=True)
    parser.add_argument("--work", required=True)
    ARGS, rest = parser.parse_known_args()
    ARGS.work = os.path.abspath(ARGS.work)
    unittest.main(argv=[os.path.basename(__file__)] + rest)
