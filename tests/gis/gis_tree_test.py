#!/usr/bin/python3
"""draftlens-convert --gis -r: a folder tree converted by the DXF tree run's machinery into
one GIS file per drawing, with the coordinate system, the transformation and its stated
accuracy in the manifest. The tree holds the Georgia East fixture twice (one with its
NAME.prj, one given --crs), the sample drawing in local coordinates (outside the zone:
failed) and a junk PL1; what is written is read back by fiona."""
import argparse
import csv
import os
import shutil
import subprocess
import sys
import unittest

import fiona
import pyproj

ARGS = None
GEORGIA_EAST = "EPSG:2239"


def run(*args):
    return subprocess.run([str(a) for a in args], capture_output=True, text=True, errors="replace")


def rows_of(out):
    with open(os.path.join(out, "manifest.csv"), newline="") as fh:
        return {r["path"]: r for r in csv.DictReader(fh)}


class GisTree(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(ARGS.work, ignore_errors=True)
        cls.src = os.path.join(ARGS.work, "src")
        for folder, cmd in (("east", ARGS.drawing), ("east/prj", ARGS.drawing), ("local", ARGS.gen_sample)):
            os.makedirs(os.path.join(cls.src, folder))
            r = run(cmd, os.path.join(cls.src, folder))
            assert r.returncode == 0, r.stderr
        with open(os.path.join(cls.src, "east/prj/GAWAY.prj"), "w") as fh:
            fh.write(pyproj.CRS(GEORGIA_EAST).to_wkt("WKT1_ESRI"))
        with open(os.path.join(cls.src, "JUNK.PL1"), "wb") as fh:
            fh.write(b"junk")

    def tree(self, name, *args):
        out = os.path.join(ARGS.work, name)
        return out, run(ARGS.convert, "--gis", "-r", *args, "-o", out, self.src)

    def test_one_output_per_drawing_and_the_manifest_columns(self):
        out, r = self.tree("nad83", "--crs", GEORGIA_EAST, "--to", "EPSG:4269", "-j", "2")
        self.assertEqual(r.returncode, 3, r.stderr)   # the junk and the local drawing failed
        self.assertIn("tree: 4 drawings", r.stdout)
        rows = rows_of(out)
        self.assertEqual(list(rows), ["JUNK.PL1", "east/GAWAY.PL1", "east/prj/GAWAY.PL1", "local/SITEPLAN.PL1"])
        for path in ("east/GAWAY.PL1", "east/prj/GAWAY.PL1"):
            row = rows[path]
            self.assertEqual((row["status"], row["options"]), ("ok", "gis gpkg to=EPSG:4269"), row)
            self.assertEqual(row["crs"], "EPSG:2239 (NAD83 / Georgia East (ftUS))")
            self.assertIn("Georgia East", row["operation"])   # within NAD83: the inverse projection, exact
            self.assertEqual(row["accuracy"], "0")
            gpkg = os.path.join(out, path[:-4] + ".gpkg")
            with fiona.open(gpkg, layer="points") as src:
                self.assertEqual(src.crs.to_epsg(), 4269)
                lon, lat = next(iter(src))["geometry"]["coordinates"]
                self.assertAlmostEqual(lon, -82.0, delta=0.01)
                self.assertAlmostEqual(lat, 31.5, delta=0.01)
        self.assertEqual(rows["JUNK.PL1"]["status"], "failed")
        self.assertIn("nothing to draw", rows["JUNK.PL1"]["issue"])
        local = rows["local/SITEPLAN.PL1"]
        self.assertEqual(local["status"], "failed")
        self.assertIn("does not lie where EPSG:2239", local["issue"])
        self.assertFalse(os.path.exists(os.path.join(out, "local/SITEPLAN.gpkg")))
        self.assertEqual([f for _, _, fs in os.walk(out) for f in fs if f.startswith(".")], [])

        # Unchanged inputs and options: passed over; another target converts again.
        _, again = self.tree("nad83", "--crs", GEORGIA_EAST, "--to", "EPSG:4269")
        self.assertIn("; 2 unchanged", again.stdout)
        _, other = self.tree("nad83", "--crs", GEORGIA_EAST)
        self.assertIn("; 0 unchanged", other.stdout)
        self.assertEqual(rows_of(out)["east/GAWAY.PL1"]["operation"], "")   # the drawing's own system

    def test_the_system_of_each_drawing_from_its_prj_and_other_formats(self):
        out, r = self.tree("prj", "--format", "geojson", "--accuracy", "4")
        self.assertEqual(r.returncode, 3, r.stderr)
        rows = rows_of(out)
        self.assertEqual(rows["east/prj/GAWAY.PL1"]["crs"], "NAD83 / Georgia East (ftUS)")
        self.assertEqual(rows["east/prj/GAWAY.PL1"]["status"], "ok")
        self.assertNotEqual(rows["east/prj/GAWAY.PL1"]["operation"], "")   # NAD83 to WGS 84
        self.assertGreater(float(rows["east/prj/GAWAY.PL1"]["accuracy"]), 0)
        # Without --crs or NAME.prj, GeoJSON (always WGS 84) is refused for that drawing.
        self.assertEqual(rows["east/GAWAY.PL1"]["status"], "failed")
        self.assertIn("coordinate system", rows["east/GAWAY.PL1"]["issue"])
        self.assertTrue(os.path.isfile(os.path.join(out, "east/prj/GAWAY.geojson")))

        out, r = self.tree("shp", "--crs", GEORGIA_EAST, "--format", "shp")
        self.assertEqual(rows_of(out)["east/GAWAY.PL1"]["status"], "ok", r.stderr)
        with fiona.open(os.path.join(out, "east/GAWAY/lines.shp")) as src:
            self.assertEqual(len(src), 4)

    def test_an_older_manifest_is_read_and_bad_options_are_refused(self):
        out = os.path.join(ARGS.work, "older")
        os.makedirs(os.path.join(out, "east/.draftlens-gis-Ab12cD"))   # left by a killed run
        os.makedirs(os.path.join(out, "east/.draftlens-gis-mine"))     # not of this program's making
        with open(os.path.join(out, "manifest.csv"), "w") as fh:
            fh.write("path,status,entities,issue,pl1_size,pl1_sha256,pl2_size,pl2_sha256,crd_size,crd_sha256,"
                     "skipped,cut,options\nJUNK.PL1,failed,0,,4," + "a" * 64 + ",,,,,0,no,\n")
        _, r = self.tree("older", "--crs", GEORGIA_EAST)
        self.assertEqual(r.returncode, 3, r.stderr)
        self.assertEqual(len(rows_of(out)), 4)
        self.assertEqual(sorted(os.listdir(os.path.join(out, "east"))), [".draftlens-gis-mine", "GAWAY.gpkg", "prj"])
        for args, says in ((["--format", "dxf"], "--format"), (["--control", "x.csv"], "--control"),
                           (["--crs", "EPSG:32617"], None)):
            _, r = self.tree("bad", *args)
            if says:
                self.assertEqual(r.returncode, 2)
                self.assertIn(says, r.stderr)
            else:   # a system in metres is refused for every drawing, as --gis refuses it
                self.assertEqual(rows_of(os.path.join(ARGS.work, "bad"))["east/GAWAY.PL1"]["status"], "failed")


if __name__ == "__main__":
    p = argparse.ArgumentParser()
    p.add_argument("--convert", required=True)
    p.add_argument("--gen-sample", required=True)
    p.add_argument("--drawing", required=True)
    p.add_argument("--work", required=True)
    ARGS, rest = p.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
