#!/usr/bin/python3
"""draftlens-convert --gis, run on a small survey drawn in state plane coordinates (the
gis-test-drawing fixture, NAD83 Georgia East in US survey feet) and on the sample drawing
in local coordinates. What it writes is read back by independent readers: fiona and
sqlite3 for the files, pyproj for every position."""
import argparse
import glob
import json
import math
import os
import shutil
import sqlite3
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ET

import fiona
import pyproj

ARGS = None
US_FOOT = 1200 / 3937
GEORGIA_EAST = "EPSG:2239"


def run(*args, env=None):
    return subprocess.run([str(a) for a in args], capture_output=True, text=True, errors="replace", env=env)


def lonlat(crs, e, n):
    """Where pyproj puts a point of the system in NAD83 longitude and latitude."""
    return pyproj.Transformer.from_crs(crs, "EPSG:4269", always_xy=True).transform(e, n)


def international_foot_twin(code):
    """The same zone (defined in metres) in international feet: what a user who confuses
    the two feet gets. As WKT, the way a .prj file holds it."""
    proj = pyproj.CRS(code).to_proj4().replace("+units=us-ft", "+units=ft")
    return pyproj.CRS(proj).to_wkt()


class GisCli(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(ARGS.work, ignore_errors=True)
        cls.inp = os.path.join(ARGS.work, "in")
        cls.out = os.path.join(ARGS.work, "out")
        os.makedirs(cls.inp)
        os.makedirs(cls.out)
        for cmd in ([ARGS.drawing, cls.inp], [ARGS.gen_sample, cls.inp]):
            r = run(*cmd)
            assert r.returncode == 0, r.stderr
        # A PROJ that holds no grid files, whatever this machine has installed.
        cls.bare_proj = os.path.join(ARGS.work, "proj")
        os.makedirs(cls.bare_proj)
        os.symlink(os.path.join(pyproj.datadir.get_data_dir(), "proj.db"), os.path.join(cls.bare_proj, "proj.db"))

    def f(self, stem):
        return sorted(glob.glob(os.path.join(self.inp, stem + ".*")))

    def o(self, name):
        return os.path.join(self.out, name)

    def gis(self, out, *args, stem="GAWAY", env=None):
        return run(ARGS.convert, "--gis", *args, "-o", out, *self.f(stem), env=env)

    def assertNothingWritten(self, out):
        self.assertFalse(os.path.exists(out), out)
        self.assertEqual(glob.glob(os.path.join(os.path.dirname(out), ".draftlens-gis-*")), [])

    def points_of(self, path, layer="points"):
        with fiona.open(path, layer=layer) as src:
            return [(p["properties"], p["geometry"]["coordinates"]) for p in src]

    def test_coordinate_systems_against_pyproj(self):
        twin = international_foot_twin(GEORGIA_EAST)
        at = {}
        for name, crs, prj in (("us", GEORGIA_EAST, None), ("intl", twin, twin)):
            out = self.o(f"crs_{name}.gpkg")
            with self.subTest(name):
                prj_path = os.path.join(self.inp, "GAWAY.prj")
                args = ["--to", "EPSG:4269"]
                if prj:   # the system read from GAWAY.prj beside the drawing
                    with open(prj_path, "w") as fh:
                        fh.write(prj)
                else:
                    args += ["--crs", crs]
                try:
                    r = self.gis(out, *args)
                finally:
                    if os.path.exists(prj_path):
                        os.remove(prj_path)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertIn("verified", r.stdout)
                pts = self.points_of(out)
                self.assertEqual(len(pts), 4)
                with fiona.open(out, layer="curves") as src:   # no circle in degrees: densified
                    self.assertEqual(src.schema["geometry"], "LineString")
                for props, (lon, lat) in pts:
                    # GIS order: longitude first, the zone lies in Georgia.
                    self.assertTrue(-83 < lon < -81 and 30 < lat < 33, (lon, lat))
                    want = lonlat(crs, props["e"], props["n"])
                    self.assertAlmostEqual(lon, want[0], places=9)
                    self.assertAlmostEqual(lat, want[1], places=9)
                at[name] = pts[0]
        # The two feet differ by 2 ppm: taken as international feet, the same numbers lie
        # 2 ppm nearer the zone's origin of coordinates, here a foot and more away.
        props, (lon_us, lat_us) = at["us"]
        _, (lon_intl, lat_intl) = at["intl"]
        geod = pyproj.Geod(ellps="GRS80")
        _, _, metres = geod.inv(lon_us, lat_us, lon_intl, lat_intl)
        feet = metres / US_FOOT
        expected = 2e-6 * math.hypot(props["e"], props["n"])
        self.assertAlmostEqual(feet, expected, delta=0.05 * expected)
        self.assertGreater(feet, 1.0)

    def test_geopackage_read_back_by_sqlite_and_fiona(self):
        out = self.o("drawing_crs.gpkg")
        r = self.gis(out, "--crs", GEORGIA_EAST)
        self.assertEqual(r.returncode, 0, r.stderr)
        db = sqlite3.connect(out)
        srs = dict(db.execute("SELECT table_name, srs_id FROM gpkg_geometry_columns"))
        self.assertEqual(srs, {k: 2239 for k in ("lines", "curves", "texts", "symbols", "points")})
        self.assertEqual(db.execute("SELECT geometry_type_name FROM gpkg_geometry_columns WHERE table_name='curves'")
                         .fetchone()[0], "CIRCULARSTRING")
        self.assertEqual(db.execute("SELECT count(*) FROM lines").fetchone()[0], 4)
        self.assertEqual(db.execute("SELECT drawing, layer, layer_name, pen FROM lines LIMIT 1").fetchone(),
                         ("GAWAY", 1, "BOUNDARY", 3))
        self.assertEqual(db.execute("SELECT text, font FROM texts").fetchall(), [("A", "simplex")])
        self.assertEqual(db.execute("SELECT number, elevation, description FROM points WHERE number=1").fetchone(),
                         (1, 250.5, "MON FOUND"))
        db.close()
        # Several drawings share the layers, told apart by their drawing field.
        both = self.o("both.gpkg")
        r = run(ARGS.convert, "--gis", "-o", both, *self.f("GAWAY"), *self.f("SITEPLAN"))
        self.assertEqual(r.returncode, 0, r.stderr)
        db = sqlite3.connect(both)
        self.assertEqual(db.execute("SELECT DISTINCT drawing FROM lines ORDER BY 1").fetchall(),
                         [("GAWAY",), ("SITEPLAN",)])
        db.close()
        # In the drawing's own system the vertices are the drawing's numbers.
        with fiona.open(out, layer="lines") as src:
            first = next(iter(src))["geometry"]["coordinates"]
        self.assertEqual(list(map(tuple, first)), [(708000.25, 546000.5), (708300.25, 546000.5)])

    def test_geojson_is_wgs84_longitude_first_and_kml_and_shapefiles_read_back(self):
        out = self.o("site.geojson")
        r = self.gis(out, "--crs", GEORGIA_EAST)
        self.assertEqual(r.returncode, 2)   # NAD83 to WGS 84 is stated to 4 m
        self.assertIn("--accuracy 4", r.stderr)
        self.assertNothingWritten(out)
        r = self.gis(out, "--crs", GEORGIA_EAST, "--accuracy", "4")
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(out) as fh:
            doc = json.load(fh)
        self.assertNotIn("crs", doc)   # RFC 7946: WGS 84 is implied
        points = [f for f in doc["features"] if f["properties"]["kind"] == "points"]
        self.assertEqual(len(points), 4)
        to_wgs84 = pyproj.Transformer.from_crs(GEORGIA_EAST, "EPSG:4326", always_xy=True)
        for p in points:
            lon, lat = p["geometry"]["coordinates"]
            want = to_wgs84.transform(p["properties"]["e"], p["properties"]["n"])
            self.assertAlmostEqual(lon, want[0], places=8)
            self.assertAlmostEqual(lat, want[1], places=8)
        # KML, read as XML: a folder per layer, longitude first.
        out = self.o("site.kml")
        r = self.gis(out, "--crs", GEORGIA_EAST, "--accuracy", "4")
        self.assertEqual(r.returncode, 0, r.stderr)
        kml = "{http://www.opengis.net/kml/2.2}"
        folders = {f.find(kml + "name").text: f for f in ET.parse(out).getroot().iter(kml + "Folder")}
        self.assertEqual(sorted(folders), ["curves", "lines", "points", "symbols", "texts"])
        marks = folders["points"].findall(kml + "Placemark")
        self.assertEqual(len(marks), 4)
        lon, lat = map(float, marks[0].find(f"{kml}Point/{kml}coordinates").text.split(",")[:2])
        want = [tuple(p["geometry"]["coordinates"]) for p in points]
        self.assertAlmostEqual(lon, want[0][0], places=8)
        self.assertAlmostEqual(lat, want[0][1], places=8)
        # A folder of Shapefiles in the drawing's system.
        out = self.o("shapes/")
        r = self.gis(out, "--crs", GEORGIA_EAST)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(sorted(glob.glob(os.path.join(out, "*.shp"))),
                         [os.path.join(out, k + ".shp") for k in ("curves", "lines", "points", "symbols", "texts")])
        with fiona.open(os.path.join(out, "points.shp")) as src:
            self.assertEqual(pyproj.CRS(src.crs_wkt), pyproj.CRS(GEORGIA_EAST))
            self.assertEqual(sorted(tuple(p["geometry"]["coordinates"]) for p in src)[0], (708000.25, 546000.5))

    def test_control_points_georeference_the_local_sample(self):
        # Four CRD points of the sample taken to California zone 3 (US feet) by a known
        # similarity: a state plane far beyond what the drawing's own numbers can hold.
        crd = {}
        pnezd = self.o("site.csv")
        r = run(ARGS.convert, "--points", "-o", pnezd, os.path.join(self.inp, "SITEPLAN.CRD"))
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(pnezd) as fh:
            rows = fh.read().splitlines()
        for line in rows:
            p, n, e = line.split(",")[:3]
            crd[int(p)] = (float(n), float(e))
        numbers = sorted(crd)[:2] + sorted(crd)[-2:]
        scale, turn, shift = 1.00003, math.radians(0.75), (6_100_000.0, 2_100_000.0)
        a, b = scale * math.cos(turn), scale * math.sin(turn)
        grid = lambda n, e: (b * e + a * n + shift[1], a * e - b * n + shift[0])
        control = self.o("control.csv")
        with open(control, "w") as fh:
            fh.write("LOCAL,GRID_N,GRID_E\n# corners of the subdivision\n")
            for p in numbers:
                fh.write("%d,%.4f,%.4f\n" % ((p,) + grid(*crd[p])))
        out = self.o("local.gpkg")
        r = self.gis(out, "--crs", "EPSG:2227", "--to", "EPSG:4269", "--control", control, stem="SITEPLAN")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertAlmostEqual(float(r.stderr.split("scale factor ")[1].split(",")[0]), scale, places=6)
        self.assertIn("rotation 0\u00b045'00.0\"", r.stderr)
        self.assertIn("RMS 0.000", r.stderr)
        for props, (lon, lat) in self.points_of(out)[:5]:
            want = lonlat("EPSG:2227", *reversed(grid(props["n"], props["e"])))
            self.assertAlmostEqual(lon, want[0], places=8)   # a millimetre: the control file has 4 decimals
            self.assertAlmostEqual(lat, want[1], places=8)

        # Without control points the local numbers lie nowhere near the zone.
        out = self.o("nowhere.gpkg")
        r = self.gis(out, "--crs", "EPSG:2227", stem="SITEPLAN")
        self.assertEqual(r.returncode, 2)
        self.assertIn("local (assumed) coordinates", r.stderr)
        self.assertIn("--control", r.stderr)
        self.assertNothingWritten(out)

        # A blunder of two feet in one control point, and a single point, are refused.
        with open(control) as fh:
            lines = fh.read().splitlines()
        p, n, e = lines[-1].split(",")
        cases = {"blunder": lines[:-1] + [f"{p},{float(n) + 2:.4f},{e}"], "one point": lines[:3]}
        for name, rows in cases.items():
            with self.subTest(name):
                with open(control, "w") as fh:
                    fh.write("\n".join(rows) + "\n")
                r = self.gis(out, "--crs", "EPSG:2227", "--control", control, stem="SITEPLAN")
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertIn("residual" if name == "blunder" else "at least two", r.stderr)
                self.assertNothingWritten(out)

    def test_empty_and_junk_drawings_write_nothing(self):
        for stem, data in (("EMPTYGIS", b""), ("JUNKGIS", b"This is a letter, not a drawing.\r\n" * 40)):
            with self.subTest(stem):
                with open(os.path.join(self.inp, stem + ".PL1"), "wb") as f:
                    f.write(data)
                out = self.o(stem + ".gpkg")
                r = self.gis(out, stem=stem)
                self.assertEqual(r.returncode, 3, r.stderr)
                self.assertIn(stem + ": not written \u2014 the drawing holds nothing to draw", r.stderr)
                self.assertNothingWritten(out)

    def test_a_drawing_that_lost_records_is_written_and_called_incomplete(self):
        # The sample's PL1 cut off after some records: what stands is written and read back,
        # stderr says what was lost, and the exit status is the one its DXF would give.
        with open(self.f("SITEPLAN")[1], "rb") as f:   # SITEPLAN.PL1
            head = f.read(6000)
        with open(os.path.join(self.inp, "CUTGIS.PL1"), "wb") as f:
            f.write(head)
        shutil.copyfile(self.f("SITEPLAN")[2], os.path.join(self.inp, "CUTGIS.PL2"))
        out = self.o("cut.gpkg")
        r = self.gis(out, stem="CUTGIS")
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn("CUTGIS: incomplete \u2014 ", r.stderr)
        self.assertIn("the PL1 file stops short", r.stderr)
        self.assertIn("; verified", r.stdout)
        self.assertTrue(os.path.exists(out))

    def test_refusals_leave_nothing(self):
        env = dict(os.environ, PROJ_DATA=self.bare_proj, PROJ_LIB=self.bare_proj)
        cases = [
            ("unknown system", ["--crs", "EPSG:999999"], None, "is not a coordinate system PROJ knows"),
            ("metre system", ["--crs", "EPSG:26917"], None, "in metres"),
            ("degrees", ["--crs", "EPSG:4269"], None, "in degrees"),
            ("NAD27 without its grid", ["--crs", "EPSG:26766", "--to", "EPSG:4269"], env, "us_noaa_conus.tif"),
            ("GeoJSON without a system", [], None, "needs the drawing's coordinate system"),
            ("unwritable output", ["--crs", GEORGIA_EAST], None, "cannot write"),
        ]
        for name, args, case_env, message in cases:
            with self.subTest(name):
                out = self.o("refused.geojson" if name.startswith("GeoJSON") else "refused.gpkg")
                if name == "unwritable output":
                    out = self.o("missing/folder/refused.gpkg")
                r = self.gis(out, *args, env=case_env)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertIn(message, r.stderr)
                self.assertEqual(r.stdout, "")
                self.assertNothingWritten(out)
        self.assertIn(self.bare_proj, self.gis(self.o("x.gpkg"), "--crs", "EPSG:26766", "--to", "EPSG:4269",
                                               env=env).stderr)

    def test_an_existing_output_is_replaced_whole(self):
        out = self.o("replace.gpkg")
        with open(out, "w") as fh:
            fh.write("old")
        r = self.gis(out, "--crs", "EPSG:26917")
        self.assertEqual(r.returncode, 2)
        with open(out) as fh:
            self.assertEqual(fh.read(), "old")
        r = self.gis(out, "--crs", GEORGIA_EAST)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(len(self.points_of(out)), 4)

    def plot(self, out, *args):
        return run(ARGS.convert, "--plot", "--paper", "letter", "--scale", "100", *args, "-o", out, *self.f("GAWAY"))

    def test_a_plot_in_a_coordinate_system_is_a_georeferenced_pdf(self):
        """GDAL's PDF reader takes the system and a geotransform from the page's viewport.
        On letter paper standing landscape (11 x 8.5 in) at 1" = 100', the boundary's box,
        E 708000.25 to 708300.25 and N 546000.5 to 546201.25, lies centred on the page: its
        corners fall on known page positions, which must read back as their coordinates."""
        centre = (708150.25, 546100.875)
        corners = [(708000.25, 546000.5), (708300.25, 546201.25)]
        prj_path = os.path.join(self.inp, "GAWAY.prj")
        for name, args, prj in (("--crs", ["--crs", GEORGIA_EAST], None),
                                ("GAWAY.prj", [], pyproj.CRS(GEORGIA_EAST).to_wkt())):
            with self.subTest(name):
                out = self.o(f"georef_{len(args)}.pdf")
                if prj:
                    with open(prj_path, "w") as fh:
                        fh.write(prj)
                try:
                    r = self.plot(out, *args)
                finally:
                    if os.path.exists(prj_path):
                        os.remove(prj_path)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertIn("1 page", r.stdout)
                self.assertIn("; georeferenced in ", r.stdout)
                info = run("gdalinfo", "-json", out)
                self.assertEqual(info.returncode, 0, info.stderr)
                info = json.loads(info.stdout)
                self.assertEqual(pyproj.CRS(info["coordinateSystem"]["wkt"]).to_epsg(), 2239)
                gt = info["geoTransform"]
                dpi = info["size"][0] / 11.0
                for e, n in corners:
                    x = (5.5 + (e - centre[0]) / 100) * dpi     # pixels from the left edge
                    y = (4.25 - (n - centre[1]) / 100) * dpi    # pixels down from the top edge
                    self.assertAlmostEqual(gt[0] + x * gt[1] + y * gt[2], e, delta=0.01)
                    self.assertAlmostEqual(gt[3] + x * gt[4] + y * gt[5], n, delta=0.01)
        # Without a system the PDF is as it was painted: no viewport, no update appended.
        out = self.o("plain.pdf")
        r = self.plot(out)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertNotIn("georeferenced", r.stdout)
        with open(out, "rb") as fh:
            plain = fh.read()
        self.assertNotIn(b"/VP", plain)
        self.assertEqual(plain.count(b"startxref"), 1)

    def test_a_plot_refuses_a_system_it_cannot_place(self):
        for args, out, message in (
                (["--crs", "EPSG:26917"], "m.pdf", "US survey feet or international feet"),
                (["--crs", "EPSG:2227"], "zone.pdf", "--control"),   # California zone 3: the wrong zone
                (["--crs", GEORGIA_EAST], "image.png", "--crs georeferences PDF plots"),
                (["--crs", GEORGIA_EAST, "--to", "EPSG:4269"], "to.pdf", "go with --gis")):
            with self.subTest(args=args):
                r = self.plot(self.o(out), *args)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertIn(message, r.stderr)
                self.assertFalse(os.path.exists(self.o(out)))


if __name__ == "__main__":
    p = argparse.ArgumentParser()
    p.add_argument("--convert", required=True)
    p.add_argument("--gen-sample", required=True)
    p.add_argument("--drawing", required=True)
    p.add_argument("--work", required=True)
    ARGS, rest = p.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
