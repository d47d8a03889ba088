#!/usr/bin/python3
"""draftlens-convert --parcels, --legal and --landxml on the survey-test-plat drawing
(tests/survey/plat.h) and on the sample site plan. The LandXML is checked against the
LandXML 1.2 schema with xmllint and read back with xml.etree, which works out every
curve's radius, central angle and length again from its start, centre and end."""
import argparse
import csv
import glob
import math
import os
import shutil
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ET

ARGS = None
NS = {"x": "http://www.landxml.org/schema/LandXML-1.2"}
LOT3 = 15000 - 7812.5 * (2 * math.asin(0.6) - 0.96)


def run(*args):
    return subprocess.run([str(a) for a in args], capture_output=True, text=True, errors="replace")


def north_east(text):
    n, e = (float(v) for v in text.split()[:2])
    return n, e


class ParcelsCli(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(ARGS.work, ignore_errors=True)
        cls.inp = os.path.join(ARGS.work, "in")
        cls.out = os.path.join(ARGS.work, "out")
        os.makedirs(cls.inp)
        os.makedirs(cls.out)
        for cmd in ([ARGS.plat, cls.inp], [ARGS.gen_sample, cls.inp]):
            r = run(*cmd)
            assert r.returncode == 0, r.stderr

    def f(self, stem):
        return sorted(glob.glob(os.path.join(self.inp, stem + ".*")))

    def o(self, name):
        return os.path.join(self.out, name)

    def rows(self, path):
        with open(path, newline="") as fh:
            return list(csv.DictReader(fh))

    def test_parcels_csv_of_the_plat(self):
        out = self.o("plat.csv")
        r = run(ARGS.convert, "--parcels", "-o", out, *self.f("PLAT"))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("PLAT: 1 outline on LOTS is not closed: gap of 0.50 ft near N 1300.00 E 1099.75", r.stderr)
        got = [(row["name"], float(row["area sf"]), int(row["courses"])) for row in self.rows(out)]
        want = [("LOT 1", 16500, 4), ("LOT 2", 15000, 4), ("LOT 3", LOT3, 4), ("10' UTILITY ESMT", 2000, 4)]
        self.assertEqual([g[0] for g in got], [w[0] for w in want])
        for g, w in zip(got, want):
            self.assertAlmostEqual(g[1], w[1], delta=0.005, msg=g[0])
            self.assertEqual(g[2], w[2])
        # --tolerance reaches across the gap and closes lot 4.
        r = run(ARGS.convert, "--parcels", "--tolerance", "0.6", "-o", out, *self.f("PLAT"))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("LOT 4", [row["name"] for row in self.rows(out)])

    def test_sample_lots_are_parcels_of_their_labelled_area(self):
        out = self.o("sample.csv")
        r = run(ARGS.convert, "--parcels", "-o", out, *self.f("SITEPLAN"))
        self.assertEqual(r.returncode, 0, r.stderr)
        rows = self.rows(out)
        self.assertEqual(sorted(row["name"] for row in rows), [f"LOT {n}" for n in range(1, 9)])
        self.assertEqual({row["area sf"] for row in rows}, {"15000.00"})

    def test_nothing_closed_writes_nothing(self):
        out = self.o("none.csv")
        for args in (["--layers", "TEXT"], ["--layers", "LOTS"]):
            with self.subTest(args):
                r = run(ARGS.convert, "--parcels", *args, "-o", out, *self.f("PLAT"))
                self.assertEqual(r.returncode, 3, r.stderr)
                self.assertIn("no closed outline", r.stderr)
                self.assertFalse(os.path.exists(out))
                self.assertEqual(glob.glob(os.path.join(self.out, ".none.csv*")), [])
        # An empty drawing and one of junk bytes hold nothing: said so, whatever is asked.
        for stem, data in (("EMPTY", b""), ("JUNK", bytes(range(256)) * 40)):
            files = [os.path.join(self.inp, stem + ext) for ext in (".PL1", ".PL2")]
            for path in files:
                with open(path, "wb") as fh:
                    fh.write(data)
            for mode, name in ((["--parcels"], "none.csv"), (["--legal", "LOT 1"], "none.txt"), (["--landxml"], "none.xml")):
                with self.subTest(stem=stem, mode=mode[0]):
                    r = run(ARGS.convert, *mode, "-o", self.o(name), *files)
                    self.assertEqual(r.returncode, 3, r.stderr)
                    self.assertIn(stem + ": not written \u2014 the drawing holds nothing to draw", r.stderr)
                    self.assertFalse(os.path.exists(self.o(name)))
        for args, message in ((["--layers", "ROADS"], 'no layer "ROADS"'), (["--tolerance", "-1"], "--tolerance takes feet")):
            with self.subTest(args):
                r = run(ARGS.convert, "--parcels", *args, "-o", out, *self.f("PLAT"))
                self.assertEqual(r.returncode, 2)
                self.assertIn(message, r.stderr)

    def test_legal_description(self):
        r = run(ARGS.convert, "--legal", "lot 3", *self.f("PLAT"))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(r.stdout.startswith("Beginning at the north-west corner of Lot 3, at N 1150.00 E 1200.00; thence due E"))
        self.assertTrue(r.stdout.endswith("containing 12,445 square feet (0.2857 acres), more or less.\n"))
        out = self.o("lot1.txt")
        r = run(ARGS.convert, "--legal", "LOT 1", "--begin", "2", "--counterclockwise", "-o", out, *self.f("PLAT"))
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(out) as fh:
            self.assertTrue(fh.read().startswith("Beginning at the north-east corner of Lot 1, at N 1150.00 E 1100.00; thence due W"))
        for args, status in ((["--legal", "LOT 9"], 3), (["--legal", "LOT 1", "--begin", "5"], 2), (["--begin", "2", "--parcels"], 2)):
            with self.subTest(args):
                self.assertEqual(run(ARGS.convert, *args, "-o", self.o("x.txt"), *self.f("PLAT")).returncode, status)

    def landxml(self, name, *args):
        out = self.o(name)
        r = run(ARGS.convert, "--landxml", *args, "-o", out, *self.f("PLAT"))
        self.assertEqual(r.returncode, 0, r.stderr)
        if os.path.exists(ARGS.schema):
            v = run("xmllint", "--noout", "--schema", ARGS.schema, out)
            self.assertEqual(v.returncode, 0, v.stderr)
        else:
            print(f"schema {ARGS.schema} is absent: LandXML not validated", file=sys.stderr)
        return ET.parse(out).getroot()

    def test_landxml_reads_back(self):
        root = self.landxml("plat.xml")
        imperial = root.find("x:Units/x:Imperial", NS)
        self.assertEqual(imperial.get("linearUnit"), "foot")
        self.assertIsNone(root.find("x:CoordinateSystem", NS))
        points = {p.get("name"): (p.get("desc"), north_east(p.text)) for p in root.iterfind("x:CgPoints/x:CgPoint", NS)}
        self.assertEqual(points["103"], ("IP & CAP", (1150.0, 1300.0)))
        parcels = {p.get("name"): p for p in root.iterfind("x:Parcels/x:Parcel", NS)}
        self.assertEqual(set(parcels), {"LOT 1", "LOT 2", "LOT 3", "10' UTILITY ESMT"})
        self.assertAlmostEqual(float(parcels["LOT 3"].get("area")), LOT3, delta=0.001)
        curves = root.findall(".//x:Curve", NS)
        self.assertEqual(len(curves), 1)
        for c in curves:
            s, ctr, e = (north_east(c.find(f"x:{t}", NS).text) for t in ("Start", "Center", "End"))
            r1, r2 = math.dist(s, ctr), math.dist(e, ctr)
            a1 = math.atan2(s[0] - ctr[0], s[1] - ctr[1])
            a2 = math.atan2(e[0] - ctr[0], e[1] - ctr[1])
            ccw = (a2 - a1) % (2 * math.pi)
            delta = ccw if c.get("rot") == "ccw" else 2 * math.pi - ccw
            self.assertAlmostEqual(r1, float(c.get("radius")), delta=0.001)
            self.assertAlmostEqual(r2, float(c.get("radius")), delta=0.001)
            self.assertAlmostEqual(math.degrees(delta), float(c.get("delta")), delta=1e-4)
            self.assertAlmostEqual(r1 * delta, float(c.get("length")), delta=0.001)
            self.assertAlmostEqual(r1, 125, delta=0.001)
            self.assertAlmostEqual(r1 * delta, 125 * 2 * math.asin(0.6), delta=0.001)
        # Lot 3's corners are surveyed points; the curve's ends refer to them.
        refs = [el.get("pntRef") for el in parcels["LOT 3"].iter() if el.tag.endswith(("Start", "End"))]
        self.assertEqual(sorted(set(refs)), ["101", "102", "103", "104"])

    def test_landxml_units_from_the_coordinate_system(self):
        root = self.landxml("plat_ftus.xml", "--crs", "EPSG:2229")
        self.assertEqual(root.find("x:Units/x:Imperial", NS).get("linearUnit"), "USSurveyFoot")
        self.assertEqual(root.find("x:CoordinateSystem", NS).get("epsgCode"), "2229")


if __name__ == "__main__":
    p = argparse.ArgumentParser()
    p.add_argument("--convert", required=True)
    p.add_argument("--plat", required=True)
    p.add_argument("--gen-sample", required=True)
    p.add_argument("--schema", required=True)
    p.add_argument("--work", required=True)
    ARGS, rest = p.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
