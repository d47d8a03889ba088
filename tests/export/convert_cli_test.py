#!/usr/bin/python3
"""The draftlens-convert command line, run on drawings written by the fixture writer and
by the sample generator: archives, folders, single files, the verifier, exit statuses,
and that a failed run leaves an existing output untouched. Every DXF and ZIP it writes is
read back by read_back.py (ezdxf; zipfile and unzip -t)."""
import argparse
import glob
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import unittest
import zipfile

ARGS = None


def run(*args):
    return subprocess.run([str(a) for a in args], capture_output=True, text=True, errors="replace")


def convert(*args):
    return run(ARGS.convert, *args)


def without_times(archive):
    """The ZIP archive with the DOS time and date of every local header and central
    directory record set to zero."""
    b = bytearray(archive)
    end = len(b) - 22
    count, = struct.unpack_from("<H", b, end + 10)
    at, = struct.unpack_from("<I", b, end + 16)
    for _ in range(count):
        name_length, = struct.unpack_from("<H", b, at + 28)
        local, = struct.unpack_from("<I", b, at + 42)
        b[at + 12:at + 16] = bytes(4)
        b[local + 10:local + 14] = bytes(4)
        at += 46 + name_length
    return bytes(b)


class ConvertCli(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(ARGS.work, ignore_errors=True)
        cls.inp = os.path.join(ARGS.work, "in")
        cls.out = os.path.join(ARGS.work, "out")
        os.makedirs(cls.inp)
        os.makedirs(cls.out)
        for cmd in ([ARGS.drawings, cls.inp], [ARGS.gen_sample, cls.inp, "--name", "SAMPLE", "--seed", "3"]):
            r = run(*cmd)
            assert r.returncode == 0, r.stderr

    def f(self, *names):
        return [os.path.join(self.inp, n) for n in names]

    def o(self, name):
        return os.path.join(self.out, name)

    def assertReadsBack(self, mode, path):
        r = run(sys.executable, ARGS.read_back, mode, path)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)

    def assertNoTemporaryFiles(self, folder):
        self.assertEqual(glob.glob(os.path.join(folder, ".*")), [])

    def test_archive_of_several_drawings(self):
        out = self.o("all.zip")
        r = convert("-o", out, *self.f("SAMPLE.PL1", "SAMPLE.PL2", "SAMPLE.CRD", "LOT7.PL1", "LOT7.PL2",
                                       "POINTS.PL1", "POINTS.CRD"))
        # The last CRD file named serves every drawing of a batch: SAMPLE's lines between
        # its own points are lost, and the closing line says so.
        self.assertEqual(r.returncode, 1, r.stderr)
        size = os.path.getsize(out)
        tenths = (20 * size + 1048576) // 2097152   # MB with one decimal, halves up
        mb = f"{tenths // 10}.{tenths % 10}"
        self.assertEqual(r.stdout, f"batch: 3 DXF \u2192 {out} ({mb} MB), incomplete: "
                                   "SAMPLE (6 records need points the PL2 and CRD files do not give)\n")
        self.assertEqual(r.stderr, "")   # no progress lines: stderr is not a terminal
        self.assertReadsBack("zip", out)
        with zipfile.ZipFile(out) as z:
            self.assertEqual(z.namelist(), ["LOT7.dxf", "POINTS.dxf", "SAMPLE.dxf"])
            # The CRD file's points resolve the point references of POINTS.
            self.assertEqual(z.read("POINTS.dxf").decode().count("0\nLINE\n"), 2)
        self.assertNoTemporaryFiles(self.out)

    def test_failures_are_listed_in_stem_order(self):
        out = self.o("failed.zip")
        r = convert("-o", out, *self.f("TINY.PL1", "LOT7.PL1", "LOT7.PL2", "BROKEN.PL1"))
        self.assertEqual(r.returncode, 3, r.stderr)
        self.assertRegex(r.stdout, r"^batch: 2 DXF \u2192 .*failed\.zip \(0\.0 MB\), failed: BROKEN, "
                                   r"TINY \(verify: bad number 10=1e-7 line \d+\)\n$")
        self.assertReadsBack("zip", out)
        with zipfile.ZipFile(out) as z:
            self.assertEqual(z.namelist(), ["LOT7.dxf", "TINY.dxf"])

    def test_verification_issue_alone_gives_status_1(self):
        r = convert("-o", self.o("tiny.zip"), *self.f("TINY.PL1"))
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn(", failed: TINY (verify: bad number 10=1e-7 line ", r.stdout)

    def test_folder_of_dxf_files(self):
        folder = self.o("folder")   # made by the converter
        r = convert("-o", folder + "/", *self.f("LOT7.PL1", "LOT7.PL2", "SAMPLE.PL1", "SAMPLE.PL2", "SAMPLE.CRD"))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(r.stdout.startswith(f"batch: 2 DXF \u2192 {folder}/ ("), r.stdout)
        self.assertEqual(sorted(os.listdir(folder)), ["LOT7.dxf", "SAMPLE.dxf"])
        for name in ("LOT7.dxf", "SAMPLE.dxf"):
            self.assertReadsBack("dxf", os.path.join(folder, name))

    def test_workers_give_the_same_outputs(self):
        # A batch with a drawing that fails and one that does not verify, on one worker
        # and on four: the same archive byte for byte (but for its time stamp), the same
        # DXF files in the folder, which are the archive's entries, and the same report.
        files = self.f("SAMPLE.PL1", "SAMPLE.PL2", "SAMPLE.CRD", "TINY.PL1", "LOT7.PL1", "LOT7.PL2",
                       "BROKEN.PL1", "POINTS.PL1", "DAMAGED.PL1", "DAMAGED.PL2")
        runs = []
        for j in ("1", "4"):
            out, folder = self.o(f"j{j}.zip"), self.o(f"j{j}") + "/"
            r, rf = convert("-j", j, "-o", out, *files), convert("-j", j, "-o", folder, *files)
            self.assertEqual((r.returncode, rf.returncode), (3, 3), r.stderr + rf.stderr)
            with open(out, "rb") as f:
                archive = without_times(f.read())
            dxf = {}
            for name in sorted(os.listdir(folder)):
                with open(folder + name, "rb") as f:
                    dxf[name] = f.read()
            runs.append((archive, dxf, r.stdout.replace(out, "OUT"), rf.stdout.replace(folder, "OUT")))
        self.assertEqual(runs[0], runs[1])
        archive, dxf, report, folderReport = runs[0]
        self.assertEqual(list(dxf), ["DAMAGED.dxf", "LOT7.dxf", "POINTS.dxf", "SAMPLE.dxf", "TINY.dxf"])
        self.assertRegex(report, r"^batch: 5 DXF \u2192 OUT \(\d+\.\d MB\), failed: BROKEN, "
                                 r"TINY \(verify: bad number 10=1e-7 line \d+\), incomplete: DAMAGED \(\d+ "
                                 r"entities with values no reader can place left out of the DXF\)\n$")
        self.assertEqual(folderReport.split(" (")[0], "batch: 5 DXF \u2192 OUT")
        with zipfile.ZipFile(self.o("j4.zip")) as z:
            self.assertEqual(z.namelist(), list(dxf))
            for name, data in dxf.items():
                self.assertEqual(z.read(name), data)
        self.assertReadsBack("zip", self.o("j4.zip"))
        self.assertNoTemporaryFiles(self.o("j4"))

    def test_single_dxf(self):
        out = self.o("lot7.dxf")
        r = convert("-o", out, *self.f("LOT7.PL1", "LOT7.PL2"))
        self.assertEqual(r.returncode, 0, r.stderr)
        kb = (2 * os.path.getsize(out) + 1024) // 2048
        self.assertEqual(r.stdout, f"{out} exported, verified OK ({kb} KB)\n")
        self.assertReadsBack("dxf", out)
        self.assertEqual(convert("--check", out).returncode, 0)

        r = convert("-o", self.o("two.dxf"), *self.f("LOT7.PL1", "TINY.PL1"))
        self.assertEqual(r.returncode, 2)
        self.assertFalse(os.path.exists(self.o("two.dxf")))

        r = convert("-o", self.o("tiny.dxf"), *self.f("TINY.PL1"))
        self.assertEqual(r.returncode, 1)
        self.assertRegex(r.stdout, r"tiny\.dxf: WARNING bad number 10=1e-7 at line \d+ \u2014 please report\n$")

    def test_damaged_angles_give_files_cad_programs_read(self):
        # Arcs and turns of some 10^17 to 10^21 degrees, and arcs whose angles are not
        # numbers: the archive and the single file verify, and ezdxf bounds every entity.
        # Those no reader can place are left out, and the closing line says so.
        for out in (self.o("damaged.zip"), self.o("damaged.dxf")):
            r = convert("-o", out, *self.f("DAMAGED.PL1", "DAMAGED.PL2"))
            self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
            self.assertRegex(r.stdout, r"incomplete: (DAMAGED \()?\d+ entit(y|ies) with values no reader can place "
                                       r"left out of the DXF")
            self.assertReadsBack("zip" if out.endswith(".zip") else "dxf", out)
        self.assertEqual(convert("--check", self.o("damaged.dxf")).returncode, 0)

    def test_empty_and_damaged_drawings_are_never_called_verified_ok(self):
        with open(self.o("EMPTY.PL1"), "wb"):
            pass
        with open(self.o("JUNK.PL1"), "wb") as f:
            f.write(b"This is a letter, not a drawing.\r\n" * 100)
        points = self.f("POINTS.PL1")   # without its CRD file, its two lines have no ends
        cases = [
            ([self.o("EMPTY.PL1")], "empty.dxf", "written, but the drawing holds nothing to draw ("),
            ([self.o("JUNK.PL1")], "junk.dxf",
             "written, but the drawing holds nothing to draw; the PL1 file stops short ("),
            (points, "points.dxf", "written, but the drawing holds nothing to draw; "
                                   "2 records need points the PL2 and CRD files do not give ("),
        ]
        for inputs, name, said in cases:
            out = self.o(name)
            r = convert("-o", out, *inputs)
            self.assertEqual(r.returncode, 1, name + r.stdout + r.stderr)
            self.assertTrue(r.stdout.startswith(f"{out} {said}"), r.stdout)
            self.assertNotIn("verified OK", r.stdout)
            self.assertReadsBack("dxf", out)   # written all the same

        r = convert("-o", self.o("mixed.zip"), *self.f("LOT7.PL1", "LOT7.PL2"), self.o("EMPTY.PL1"), *points)
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertTrue(r.stdout.rstrip().endswith(
            ", incomplete: EMPTY (nothing to draw), "
            "POINTS (nothing to draw; 2 records need points the PL2 and CRD files do not give)"), r.stdout)

    def test_check_prints_every_issue(self):
        bad = self.o("crlf.dxf")
        with open(bad, "wb") as f:
            f.write(b"0\r\nSECTION\r\n10\r\n1e-7\x1b[2J\r\n")
        r = convert("--check", bad)
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stdout, "2: non-ascii value\n4: non-ascii value\n4: bad number 10=1e-7\\x1b[2J\\r\n"
                                   "4: unbalanced structure\n4: missing EOF\n")
        self.assertEqual(convert("--check", self.o("missing.dxf")).returncode, 2)

    def test_failed_runs_leave_existing_outputs_alone(self):
        for name in ("keep.zip", "keep.dxf"):
            path = self.o(name)
            with open(path, "wb") as f:
                f.write(b"the old file")
            r = convert("-o", path, *self.f("BROKEN.PL1"))
            self.assertEqual(r.returncode, 3, r.stdout + r.stderr)
            with open(path, "rb") as f:
                self.assertEqual(f.read(), b"the old file")
        self.assertIn("batch: nothing converted", convert("-o", self.o("keep.zip"), *self.f("BROKEN.PL1")).stderr)

        r = convert("-o", self.o("no/such/folder/x.zip"), *self.f("LOT7.PL1"))
        self.assertEqual(r.returncode, 2)
        self.assertIn("cannot write", r.stderr)
        self.assertNoTemporaryFiles(self.out)

    def test_usage_errors(self):
        r = convert("-o", self.o("none.zip"), *self.f("POINTS.CRD", "LOT7.PL2"))
        self.assertEqual((r.returncode, r.stderr), (2, "batch: no PL1 files among selection\n"))
        self.assertEqual(convert("-o", self.o("x.zip"), self.f("NOPE.PL1")[0]).returncode, 2)
        self.assertEqual(convert("--check", "-o", "x.zip", *self.f("LOT7.PL1")).returncode, 2)
        self.assertEqual(convert("-o").returncode, 2)
        self.assertFalse(os.path.exists(self.o("none.zip")))
        for args, message in ((["-j", "0", "-o", self.o("x.zip")], "-j takes a number of workers from 1 to 256"),
                              (["-j", "2", "--summary"], "-j goes with -r and the conversions to DXF"),
                              (["-j", "2", "--points", "-o", self.o("p.csv")], "-j goes with -r"),
                              (["--force", "-o", self.o("x.zip")], "--force goes with -r")):
            r = convert(*args, *self.f("LOT7.PL1"))
            self.assertEqual(r.returncode, 2, args)
            self.assertIn(message, r.stderr)
        self.assertFalse(os.path.exists(self.o("x.zip")))

    def test_points_as_pnezd(self):
        out = self.o("points.csv")
        r = convert("--points", "-o", out, *self.f("POINTS.CRD", "SAMPLE.CRD"))   # the last file holds
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(out, "rb") as f:
            data = f.read()
        lines = data.decode("ascii").split("\n")
        self.assertEqual(lines[-1], "")                   # LF after every line, no CR
        self.assertNotIn(b"\r", data)
        rows = [line.split(",", 4) for line in lines[:-1]]
        self.assertIn(f"{len(rows)} points from SAMPLE.CRD", r.stdout)
        numbers = [int(row[0]) for row in rows]
        self.assertEqual(numbers, sorted(set(numbers)))   # ascending, each number once
        for row in rows:
            for value in row[1:4]:
                self.assertRegex(value, r"^-?\d+\.\d{4}$")

        empty = self.o("empty.CRD")
        with open(empty, "wb") as f:
            f.write(bytes(64))
        r = convert("--points", "-o", out, empty)
        self.assertEqual(r.returncode, 0)
        self.assertIn("empty.CRD: no point accepted", r.stderr)
        self.assertEqual(os.path.getsize(out), 0)
        for bad in (self.f("NOPE.CRD"), self.f("LOT7.PL1")):
            r = convert("--points", "-o", out, *bad)
            self.assertEqual(r.returncode, 2, r.stderr)
            self.assertTrue(r.stderr.startswith("draftlens-convert: "), r.stderr)

    def test_toggles_add_stitch_lines_and_the_sheet_frame(self):
        files = self.f("SAMPLE.PL1", "SAMPLE.PL2", "SAMPLE.CRD")
        summary = json.loads(convert("--summary", *files).stdout)

        def lines(*toggles):
            out = self.o("toggles.dxf")
            r = convert(*toggles, "-o", out, *files)
            self.assertIn(r.returncode, (0, 1), r.stderr)
            with open(out) as f:
                text = f.read()
            return text.count("0\nLINE\n"), text.count("0\nLINE\n8\nSHEET\n")

        plain, plainSheet = lines()
        stitched, _ = lines("--stitch")
        self.assertEqual(stitched - plain, summary["stitches"])
        if summary["sheet"]:
            total, sheet = lines("--sheet")
            self.assertEqual((total - plain, sheet - plainSheet), (4, 4))


def main():
    global ARGS
    p = argparse.ArgumentParser()
    for a in ("--convert", "--drawings", "--gen-sample", "--read-back", "--work"):
        p.add_argument(a, required=True)
    ARGS, rest = p.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
