#!/usr/bin/python3
"""draftlens-convert --gis into a PostGIS database: a PostgreSQL server of its own is
started in a temporary folder, listening only on a Unix socket there, and stopped
afterwards whatever happens. What the program writes is read back with psql."""
import argparse
import glob
import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import unittest

ARGS = None
PG_BIN = "/usr/lib/postgresql/15/bin"
POSTGIS = "/usr/share/postgresql/15/extension/postgis.control"
PASSWORD = "never-shown-0451"
LAYERS = ("lines", "curves", "texts", "symbols", "points")


def run(*args, **kw):
    return subprocess.run([str(a) for a in args], capture_output=True, text=True, errors="replace", **kw)


class Server:
    """PostgreSQL refuses to run as root: as root, the server runs as the postgres user."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="dl-pg-")
        self.as_user = []
        if os.geteuid() == 0:
            pg = pwd.getpwnam("postgres")
            os.chown(self.dir, pg.pw_uid, pg.pw_gid)
            self.as_user = ["runuser", "-u", "postgres", "--"]
        self.data = os.path.join(self.dir, "data")
        self.started = False

    def pg(self, tool, *args):
        r = run(*self.as_user, os.path.join(PG_BIN, tool), *args)
        assert r.returncode == 0, f"{tool}: {r.stdout}{r.stderr}"

    def start(self):
        self.pg("initdb", "-D", self.data, "-A", "trust", "-U", "postgres")
        self.started = True
        self.pg("pg_ctl", "-D", self.data, "-w", "-l", os.path.join(self.dir, "log"), "-o",
                f"-c listen_addresses='' -c unix_socket_directories='{self.dir}'", "start")

    def stop(self):
        if self.started:
            run(*self.as_user, os.path.join(PG_BIN, "pg_ctl"), "-D", self.data, "-m", "immediate", "stop")
        shutil.rmtree(self.dir, ignore_errors=True)

    def sql(self, query, db="gis"):
        r = run(os.path.join(PG_BIN, "psql"), "-X", "-At", "-v", "ON_ERROR_STOP=1", "-h", self.dir, "-U", "postgres",
                "-d", db, "-c", query)
        assert r.returncode == 0, r.stderr
        return r.stdout.strip()


class PostGis(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Server()
        try:
            cls.server.start()
            cls.server.sql("CREATE DATABASE gis", db="postgres")
            cls.server.sql("CREATE EXTENSION postgis")
        except BaseException:
            cls.server.stop()
            raise
        cls.inp = os.path.join(cls.server.dir, "in")
        os.makedirs(cls.inp)
        r = run(ARGS.drawing, cls.inp)
        assert r.returncode == 0, r.stderr
        # The same survey under a second name: a drawing of its own in the database.
        for path in glob.glob(os.path.join(cls.inp, "GAWAY.*")):
            shutil.copy(path, path.replace("GAWAY", "NEXTDOOR"))

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def connection(self):
        return f"PG:dbname=gis host={self.server.dir} user=postgres password={PASSWORD}"

    def gis(self, stem, *args):
        files = sorted(glob.glob(os.path.join(self.inp, stem + ".*")))
        r = run(ARGS.convert, "--gis", "--crs", "EPSG:2239", *args, "-o", self.connection(), *files)
        self.assertNotIn(PASSWORD, r.stdout + r.stderr)
        return r

    def counts(self, drawing):
        return {t: int(self.server.sql(f"SELECT count(*) FROM {t} WHERE drawing = '{drawing}'")) for t in LAYERS}

    def test_a_drawing_written_again_replaces_its_rows(self):
        want = {"lines": 4, "curves": 1, "texts": 1, "symbols": 1, "points": 4}
        r = self.gis("NEXTDOOR")
        self.assertEqual(r.returncode, 0, r.stderr)
        for attempt in (1, 2):
            with self.subTest(run=attempt):
                r = self.gis("GAWAY")
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertIn("(PostGIS, EPSG:2239", r.stdout)
                self.assertIn("password=***", r.stdout)
                self.assertTrue(r.stdout.strip().endswith("; verified"), r.stdout)
                self.assertEqual(self.counts("GAWAY"), want)
                self.assertEqual(self.counts("NEXTDOOR"), want)   # another drawing's rows stay
        self.assertEqual(self.server.sql("SELECT ST_AsText(geom) FROM points WHERE drawing = 'GAWAY' AND number = 3"),
                         "POINT(708300.25 546201.25)")
        self.assertEqual(self.server.sql("SELECT ST_SRID(geom) || ' ' || GeometryType(geom) FROM curves LIMIT 1"),
                         "2239 CIRCULARSTRING")

    def test_what_the_database_cannot_take_is_refused_and_named_without_password(self):
        self.assertEqual(self.gis("GAWAY").returncode, 0)
        before = self.counts("GAWAY")
        cases = (
            # The tables are in the drawing's system; longitudes and latitudes do not go in.
            (["--to", "EPSG:4269"], "is in NAD83 / Georgia East (ftUS), not in NAD83"),
        )
        for args, message in cases:
            with self.subTest(args=args):
                r = self.gis("GAWAY", *args)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertIn(message, r.stderr)
                self.assertEqual(self.counts("GAWAY"), before)
        files = sorted(glob.glob(os.path.join(self.inp, "GAWAY.*")))
        r = run(ARGS.convert, "--gis", "--crs", "EPSG:2239", "-o",
                f"PG:dbname=absent host={self.server.dir} user=postgres password='{PASSWORD} x'", *files)
        self.assertEqual(r.returncode, 2)
        self.assertIn("cannot open PG:dbname=absent", r.stderr)
        self.assertIn("password=***", r.stderr)
        self.assertNotIn(PASSWORD, r.stdout + r.stderr)


if __name__ == "__main__":
    p = argparse.ArgumentParser()
    p.add_argument("--convert", required=True)
    p.add_argument("--drawing", required=True)
    ARGS, rest = p.parse_known_args()
    if not (os.path.exists(os.path.join(PG_BIN, "initdb")) and os.path.exists(POSTGIS)):
        print("SKIP: PostgreSQL 15 with PostGIS 3 is not installed (postgresql-15-postgis-3)")
        sys.exit(77)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
