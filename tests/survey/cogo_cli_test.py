#!/usr/bin/python3
"""draftlens-convert --cogo on the points of the survey-test-plat CRD file (points 101 to
104 at the corners of a 100 x 150 ft lot): a record traverse round the lot adjusted by
the compass rule, worked again here from the courses, as CSV and its points as PNEZD; the
inverse of points by number as text; entries that cannot be read and options that do not
go together end with exit status 2 and write nothing."""
import argparse
import csv
import math
import os
import shutil
import subprocess
import sys
import unittest

ARGS = None
COURSES = [("E", 90, 100.02), ("N", 0, 149.97), ("W", 270 + 10 / 3600, 100.01), ("S", 180 + 10 / 3600, 150.00)]
ENTRY = "101; due E 100.02; N 0 00 00 E 149.97; N 89°59'50\" W 100.01; S 0-00-10 W 150.00"


def run(*args):
    return subprocess.run([str(a) for a in args], capture_output=True, text=True, errors="replace")


def compass_rule(start, courses):
    """The adjusted corners: each course's latitude and departure corrected by its share,
    by length, of the misclosure."""
    lat = [d * math.cos(math.radians(az)) for _, az, d in courses]
    dep = [d * math.sin(math.radians(az)) for _, az, d in courses]
    total = sum(d for _, _, d in courses)
    n, e = start
    corners = []
    for la, de, (_, _, d) in zip(lat, dep, courses):
        n += la - sum(lat) * d / total
        e += de - sum(dep) * d / total
        corners.append((n, e))
    return corners, -sum(lat), -sum(dep), total


class CogoCli(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(ARGS.work, ignore_errors=True)
        os.makedirs(ARGS.work)
        r = run(ARGS.plat, ARGS.work)
        assert r.returncode == 0, r.stderr
        cls.crd = os.path.join(ARGS.work, "PLAT.CRD")

    def o(self, name):
        return os.path.join(ARGS.work, name)

    def test_adjusted_traverse_as_csv_and_pnezd(self):
        out, pnezd = self.o("lot3.csv"), self.o("lot3-points.csv")
        r = run(ARGS.convert, "--cogo", ENTRY, "--adjust", "--pnezd", pnezd, "-o", out, self.crd)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(out, newline="", encoding="utf-8") as fh:
            rows = list(csv.reader(fh))
        header = rows[0]
        courses = [dict(zip(header, row)) for row in rows[1:] if len(row) == len(header)]
        summary = {row[0]: (row[1], row[2]) for row in rows[1:] if len(row) == 3}
        corners, mis_n, mis_e, total = compass_rule((1000, 1200), COURSES)
        self.assertEqual(courses[0]["point"], "101")
        for i, (n, e) in enumerate(corners):
            got = courses[i + 1]
            self.assertAlmostEqual(float(got["N"]), n, delta=0.0006)
            self.assertAlmostEqual(float(got["E"]), e, delta=0.0006)
        self.assertEqual([c["point"] for c in courses], ["101", "105", "106", "107", "101"])
        self.assertEqual(summary["misclosure"], ("%.3f" % math.hypot(mis_n, mis_e), "ft"))
        self.assertEqual(summary["misclosure latitude"], ("%.3f" % mis_n, "ft"))
        self.assertEqual(summary["misclosure departure"], ("%.3f" % mis_e, "ft"))
        self.assertEqual(summary["precision"], ("1:{:,}".format(round(total / math.hypot(mis_n, mis_e))), ""))
        self.assertEqual(summary["length"], ("500.00", "ft"))
        # PNEZD: the start as the CRD file has it, then the three new corners.
        with open(pnezd, encoding="utf-8") as fh:
            lines = fh.read().splitlines()
        self.assertEqual(lines[0], "101,1000.0000,1200.0000,10.0000,IP")
        self.assertEqual([l.split(",")[0] for l in lines], ["101", "105", "106", "107"])
        for line, (n, e) in zip(lines[1:], corners):
            self.assertAlmostEqual(float(line.split(",")[1]), n, delta=0.00006)
            self.assertAlmostEqual(float(line.split(",")[2]), e, delta=0.00006)

    def test_inverse_of_point_numbers_as_text(self):
        r = run(ARGS.convert, "--cogo", "101 102 103 104 101", self.crd)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(r.stdout.startswith("inverse and closure\nfrom  to   bearing"), r.stdout)
        self.assertIn("\n101   102  due E    100.00", r.stdout)
        self.assertIn("\narea: 15000 sf\nacres: 0.3444 ac\n", r.stdout)
        out = self.o("inverse.txt")
        r = run(ARGS.convert, "--cogo", "101 103", "-o", out, self.crd)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(out, encoding="utf-8") as fh:
            self.assertIn("101   103  N 33°41'24\" E  180.28", fh.read())

    def test_what_cannot_be_done_exits_2_and_writes_nothing(self):
        out = self.o("bad.csv")
        cases = [
            (["--cogo", "101; N 45 E 100; N 86 58 W", "-o", out, self.crd],
             'course 2 could not be read: "N 86 58 W" — no distance'),
            (["--cogo", "101 999", "-o", out, self.crd], "no point 999 among the CRD points"),
            (["--cogo", ENTRY, "--pnezd", out, self.crd], "--pnezd writes the adjusted points: give --adjust"),
            (["--cogo", ENTRY, "-o", self.o("bad.pdf"), self.crd], "--cogo writes OUT.csv or OUT.txt"),
            (["--cogo", "101", "103", self.crd], "--cogo takes one CRD file"),
            (["--adjust", "-o", out, self.crd], "--adjust and --pnezd go with --cogo"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                r = run(ARGS.convert, *args)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertIn(message, r.stderr)
                self.assertFalse(os.path.exists(out))


if __name__ == "__main__":
    p = argparse.ArgumentParser()
    p.add_argument("--convert", required=True)
    p.add_argument("--plat", required=True)
    p.add_argument("--work", required=True)
    ARGS, rest = p.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)
