#!/usr/bin/python3
"""draftlens-convert --plot and draftlens-thumbnail, read back by independent readers: poppler's pdfinfo (page
size, title, pages) and pdftotext (the searchable texts and where they lie), PNG headers
and pixels read with zlib, SVG parsed as XML. The scale is checked with a ruler: two
labels whose world distance the DXF export states must lie that many inches apart on the
paper."""
import argparse
import math
import os
import re
import shutil
import struct
import subprocess
import unittest
import xml.etree.ElementTree as ET
import zlib

ARGS = None
PT = 72.0   # PDF units per inch


def run(*args):
    return subprocess.run([str(a) for a in args], capture_output=True, text=True, errors="replace")


def convert(*args):
    return run(ARGS.convert, *args)


def pdfinfo(path, page=1):
    r = run("pdfinfo", "-f", page, "-l", page, path)
    assert r.returncode == 0, r.stderr
    return {re.sub(r"\s+", " ", k): v for k, v in re.findall(r"^([^:]+):\s*(.*)$", r.stdout, re.M)}


def pdf_lines(path, page=1):
    """Each text line of a page: its words joined, and the line's box in points."""
    r = run("pdftotext", "-f", page, "-l", page, "-bbox-layout", path, "-")
    assert r.returncode == 0, r.stderr
    root = ET.fromstring(re.sub(r'\sxmlns="[^"]+"', "", r.stdout, count=1))
    lines = []
    for line in root.iter("line"):
        text = " ".join(w.text for w in line.iter("word"))
        lines.append((text, float(line.get("xMin")), float(line.get("yMax"))))
    return lines


def png_facts(path):
    """Width, height, pixels per metre, and the share of dark pixels (RGB, 8 bits)."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, chunks = 8, {}
    while pos < len(data):
        size, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunks.setdefault(kind, b"")
        chunks[kind] += data[pos + 8:pos + 8 + size]
        pos += 12 + size
    w, h, depth, colour = struct.unpack(">IIBB", chunks[b"IHDR"][:10])
    ppm = struct.unpack(">I", chunks[b"pHYs"][:4])[0]
    raw = zlib.decompress(chunks[b"IDAT"])
    channels = {2: 3, 6: 4}[colour]
    stride = 1 + w * channels
    dark = 0
    prev = bytearray(w * channels)
    for y in range(h):   # undo the PNG row filters to read the pixels
        f, row = raw[y * stride], bytearray(raw[y * stride + 1:(y + 1) * stride])
        for i in range(len(row)):
            a = row[i - channels] if i >= channels else 0
            b, c = prev[i], prev[i - channels] if i >= channels else 0
            if f == 1: row[i] = (row[i] + a) & 255
            elif f == 2: row[i] = (row[i] + b) & 255
            elif f == 3: row[i] = (row[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        dark += sum(1 for x in range(0, len(row), channels) if row[x] < 128)
        prev = row
    return w, h, ppm, dark / (w * h)


def dxf_text_positions(path):
    """World insertion points of the DXF's texts, by their strings."""
    r = run(ARGS.python, "-c",
            "import ezdxf,sys\n"
            "for e in ezdxf.readfile(sys.argv[1]).modelspace().query('TEXT'):\n"
            "    print(e.dxf.text, e.dxf.insert.x, e.dxf.insert.y, sep='\\t')\n", path)
    assert r.returncode == 0, r.stderr
    out = {}
    for line in r.stdout.splitlines():
        text, x, y = line.split("\t")
        out.setdefault(text, (float(x), float(y)))
    return out


class PlotCli(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(ARGS.work, ignore_errors=True)
        cls.inp = os.path.join(ARGS.work, "in")
        cls.out = os.path.join(ARGS.work, "out")
        os.makedirs(cls.inp)
        os.makedirs(cls.out)
        r = run(ARGS.drawings, cls.inp)
        assert r.returncode == 0, r.stderr
        for name in ("BIGSHEET.PL1", "CORNERS.PL1"):
            r = run(ARGS.fixture, name, os.path.join(cls.inp, name))
            assert r.returncode == 0, r.stderr
        open(os.path.join(cls.inp, "EMPTY.PL1"), "wb").close()
        cls.sample = [os.path.join(ARGS.samples, "SITEPLAN." + e) for e in ("PL1", "PL2", "CRD")]

    def f(self, *names):
        return [os.path.join(self.inp, n) for n in names]

    def o(self, name):
        return os.path.join(self.out, name)

    def test_sample_on_arch_d_at_its_sheet_scale_measures_true(self):
        pdf = self.o("siteplan.pdf")
        r = convert("--plot", "--paper", "ARCH-D", "--scale", "40", "--sheet", "-o", pdf, *self.sample)
        self.assertEqual(r.returncode, 0, r.stderr)
        info = pdfinfo(pdf)
        self.assertEqual(info["Title"], "SITEPLAN")
        self.assertEqual(info["Pages"], "1")
        self.assertRegex(info["Page 1 size"], r"^2592 x 1728 pts")   # 36 x 24 inches exactly
        # The default scale with the sheet shown is the drawing's own: the same page.
        same = self.o("default.pdf")
        self.assertEqual(convert("--plot", "--paper", "ARCH-D", "--sheet", "-o", same, *self.sample).returncode, 0)
        self.assertEqual(pdf_lines(same), pdf_lines(pdf))

        dxf = self.o("siteplan.dxf")
        self.assertEqual(convert("--sheet", "-o", dxf, *self.sample).returncode, 0)
        world = dxf_text_positions(dxf)
        paper = {text: (x, y) for text, x, y in pdf_lines(pdf)}
        for a, b in (("LOT 1", "LOT 8"), ("LOT 2", "LOT 7"), ("LOT 4", "OAK HOLLOW DRIVE")):
            with self.subTest(pair=(a, b)):
                self.assertIn(a, paper)
                self.assertIn(b, paper)
                feet = math.dist(world[a], world[b])
                inches = math.dist(paper[a], paper[b]) / PT
                self.assertAlmostEqual(inches / (feet / 40), 1, delta=0.002)
                # North is up on the paper: the northern label lies higher on the page.
                self.assertEqual(world[a][1] > world[b][1] + 1, paper[a][1] < paper[b][1] - 1)

    def test_the_survey_fills_the_page_without_its_unplaced_sheet(self):
        # The sheet's content lies near the origin in sheet units, the survey thousands of
        # feet away; without --sheet the page frames the survey alone.
        pdf = self.o("fitted.pdf")
        r = convert("--plot", "--paper", "letter", "--scale", "fit", "-o", pdf, *self.sample)
        self.assertEqual(r.returncode, 0, r.stderr)
        lines = pdf_lines(pdf)
        words = " ".join(t for t, _, _ in lines)
        for lot in range(1, 9):
            self.assertIn(f"LOT {lot}", words)
        self.assertNotIn("FINAL PLAT", words)   # the sheet's title is off this page
        xs = [x for t, x, _ in lines]
        ys = [y for t, _, y in lines]
        self.assertGreater((max(xs) - min(xs)) / (11 * PT), 0.6)   # letter, landscape
        self.assertGreater((max(ys) - min(ys)) / (8.5 * PT), 0.6)
        # At a stated scale the page is centred on the survey, not on the empty ground
        # between it and the sheet.
        at40 = self.o("at40.pdf")
        r = convert("--plot", "--paper", "ARCH-D", "--scale", "40", "-o", at40, *self.sample)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("LOT 5", " ".join(t for t, _, _ in pdf_lines(at40)))

    def test_the_placed_sheet_plots_whole(self):
        # Fitted, the title block and the plat's title are on the page with the frame.
        pdf = self.o("sheet-fit.pdf")
        r = convert("--plot", "--paper", "ARCH-D", "--scale", "fit", "--sheet", "-o", pdf, *self.sample)
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        words = " ".join(t for t, _, _ in pdf_lines(pdf))
        for text in ("FINAL PLAT - OAK HOLLOW SUBDIVISION", "SHEET 1 OF 1", "LOT 3"):
            self.assertIn(text, words)

    def test_texts_are_searchable_and_every_drawing_gets_a_page(self):
        pdf = self.o("two.pdf")
        r = convert("--plot", "--paper", "letter", "-o", pdf, *self.sample, *self.f("LOT7.PL1", "LOT7.PL2"))
        self.assertEqual(r.returncode, 0, r.stderr)
        info = pdfinfo(pdf)
        self.assertEqual(info["Pages"], "2")
        self.assertEqual(info["Title"], "LOT7, SITEPLAN")   # stem order
        page2 = " ".join(t for t, _, _ in pdf_lines(pdf, 2))
        for words in ("LOT 7", "OAK HOLLOW DRIVE", "MILL CREEK"):
            self.assertIn(words, page2)
        self.assertRegex(pdfinfo(pdf, 2)["Page 2 size"], r"^792 x 612 pts")   # letter, landscape for the wide plan

    def test_a_drawing_that_fails_is_listed_and_the_others_plotted(self):
        pdf = self.o("partly.pdf")
        r = convert("--plot", "-o", pdf, *self.f("BROKEN.PL1", "LOT7.PL1", "LOT7.PL2"))
        self.assertEqual(r.returncode, 3, r.stderr)
        self.assertIn("BROKEN: not plotted", r.stderr)
        self.assertEqual(pdfinfo(pdf)["Pages"], "1")

    def test_a_drawing_that_lost_records_is_plotted_and_called_incomplete(self):
        # The sample's PL1 cut off after some records: what stands is plotted, stderr says
        # what was lost, and the exit status is the one a DXF of it would give.
        with open(self.sample[0], "rb") as f:
            head = f.read(6000)
        cut = os.path.join(self.inp, "CUT.PL1")
        with open(cut, "wb") as f:
            f.write(head)
        shutil.copyfile(self.sample[1], os.path.join(self.inp, "CUT.PL2"))
        pdf = self.o("cut.pdf")
        r = convert("--plot", "-o", pdf, cut, os.path.join(self.inp, "CUT.PL2"))
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn("CUT: incomplete \u2014 ", r.stderr)
        self.assertIn("the PL1 file stops short", r.stderr)
        self.assertEqual(pdfinfo(pdf)["Pages"], "1")

    def test_drawings_at_fault_are_listed_and_the_others_plotted(self):
        cases = [
            ("BIGSHEET.PL1", "BIGSHEET: the paper sheet is larger than 200 inches a side"),
            ("EMPTY.PL1", "EMPTY: not plotted — the drawing holds nothing to draw"),
        ]
        for name, message in cases:
            with self.subTest(name=name):
                pdf = self.o("batch-" + name + ".pdf")
                r = convert("--plot", "-o", pdf, *self.f(name, "LOT7.PL1", "LOT7.PL2"))
                self.assertEqual(r.returncode, 3, r.stderr)
                self.assertIn(message, r.stderr)
                self.assertEqual(pdfinfo(pdf)["Pages"], "1")
                alone = self.o("alone-" + name + ".pdf")
                r = convert("--plot", "-o", alone, *self.f(name))
                self.assertEqual(r.returncode, 3, r.stderr)
                self.assertIn("no drawing could be plotted", r.stderr)
                self.assertFalse(os.path.exists(alone))

    def test_empty_tiles_are_left_out_and_named(self):
        pdf = self.o("corners.pdf")
        r = convert("--plot", "--paper", "letter", "--scale", "20", "--tile", "-o", pdf, *self.f("CORNERS.PL1"))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("CORNERS: 2 empty sheets left out: row 1, column 1; row 2, column 2", r.stderr)
        self.assertEqual(pdfinfo(pdf)["Pages"], "2")
        labels = [" ".join(t for t, _, _ in pdf_lines(pdf, p)) for p in (1, 2)]
        self.assertIn("row 1, column 2", labels[0])
        self.assertIn("row 2, column 1", labels[1])

    def test_a_page_that_nothing_falls_on_is_not_written(self):
        pdf = self.o("speck.pdf")
        # At a ten-thousandth of a foot to the inch the page shows a speck of the plan's
        # middle, between its lines; the note gives the scale with the digits it needs.
        r = convert("--plot", "--paper", "letter", "--scale", "0.0001", "-o", pdf, *self.f("CORNERS.PL1"))
        self.assertEqual(r.returncode, 3, r.stderr)
        self.assertIn("CORNERS: needs more than 1000 sheets of letter at 1\" = 0.0001'", r.stderr)
        self.assertIn("CORNERS: nothing of the drawing falls on letter at 1\" = 0.0001'", r.stderr)
        self.assertFalse(os.path.exists(pdf))

    def test_images_that_do_not_fit_suggest_what_works(self):
        png = self.o("big.png")
        r = convert("--plot", "--paper", "letter", "--scale", "40", "--dpi", "10", "-o", png, *self.sample)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("of letter at 1\" = 40' (a larger paper or --scale fit puts it on one page; PDF with --tile "
                      "splits it)", r.stderr)

    def test_pen_widths_weigh_boundaries_over_contours(self):
        def widths(svg):
            root = ET.parse(svg).getroot()
            return {round(float(e.get("stroke-width")), 2) for e in root.iter() if e.get("stroke-width")}

        svg = self.o("pens.svg")
        r = convert("--plot", "--paper", "letter", "-o", svg, *self.sample)
        self.assertEqual(r.returncode, 0, r.stderr)
        px = lambda mm: round(mm / 25.4 * 96, 2)   # an SVG user unit is a CSS pixel
        seen = widths(svg)
        for mm in (0.13, 0.35, 0.50):   # contours (pen 1), lot lines (pen 2), the boundary (pen 3)
            self.assertIn(px(mm), seen)
        table = self.o("pens.txt")
        with open(table, "w") as f:
            f.write("# heavier boundary\n3 1.2\n\n1 0.25  # contours\n")
        r = convert("--plot", "--paper", "letter", "--pen-widths", table, "-o", svg, *self.sample)
        self.assertEqual(r.returncode, 0, r.stderr)
        seen = widths(svg)
        self.assertIn(px(1.2), seen)
        self.assertIn(px(0.25), seen)
        self.assertNotIn(px(0.50), seen)
        with open(table, "w") as f:
            f.write("3 1.2\n1 0.05\n")
        r = convert("--plot", "--pen-widths", table, "-o", svg, *self.sample)
        self.assertEqual(r.returncode, 2)
        self.assertIn("line 2: width \"0.05\" is not a number of mm from 0.13 to 10", r.stderr)

    def test_tiles_when_the_drawing_does_not_fit(self):
        one = self.o("one.pdf")
        r = convert("--plot", "--paper", "ARCH-D", "--scale", "25", "--sheet", "-o", one, *self.sample)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("SITEPLAN: needs 2 × 2 sheets of ARCH-D at 1\" = 25' (--tile splits it)", r.stderr)
        self.assertEqual(pdfinfo(one)["Pages"], "1")
        tiled = self.o("tiled.pdf")
        r = convert("--plot", "--paper", "ARCH-D", "--scale", "25", "--sheet", "--tile", "-o", tiled, *self.sample)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(pdfinfo(tiled)["Pages"], "4")
        labels = [" ".join(t for t, _, _ in pdf_lines(tiled, p)) for p in range(1, 5)]
        for page, (row, col) in enumerate(((1, 1), (1, 2), (2, 1), (2, 2))):
            self.assertIn(f"row {row}, column {col}", labels[page])

    def test_png_has_the_papers_pixels_at_the_resolution(self):
        png = self.o("lot7.png")
        r = convert("--plot", "--paper", "letter", "--landscape", "--dpi", "60", "-o", png,
                    *self.f("LOT7.PL1", "LOT7.PL2"))
        self.assertEqual(r.returncode, 0, r.stderr)
        w, h, ppm, dark = png_facts(png)
        self.assertEqual((w, h), (660, 510))   # 11 x 8.5 inches at 60 dpi
        self.assertEqual(ppm, round(60 / 0.0254))
        self.assertGreater(dark, 0.001)        # the drawing is there, on white
        self.assertLess(dark, 0.2)

    def test_svg_parses_with_the_papers_size_and_its_texts(self):
        svg = self.o("siteplan.svg")
        r = convert("--plot", "--paper", "ARCH-D", "--sheet", "-o", svg, *self.sample)
        self.assertEqual(r.returncode, 0, r.stderr)
        root = ET.parse(svg).getroot()
        self.assertEqual((root.get("width"), root.get("height")), ("914.4mm", "609.6mm"))
        self.assertEqual(root.get("viewBox"), "0 0 3456 2304")
        ns = {"s": "http://www.w3.org/2000/svg"}
        texts = {t.text.strip() for t in root.iterfind(".//s:text", ns) if t.text}
        self.assertIn("LOT 7", texts)
        self.assertGreater(len(root.findall(".//s:polyline", ns)) + len(root.findall(".//s:path", ns)), 0)

    def test_one_file_per_drawing_in_a_folder(self):
        folder = self.o("images") + "/"
        r = convert("--plot", "--format", "png", "--dpi", "20", "-o", folder, *self.sample,
                    *self.f("LOT7.PL1", "LOT7.PL2"))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(sorted(os.listdir(folder)), ["LOT7.png", "SITEPLAN.png"])
        # A file that cannot be written stops the run; the message says what was written.
        blocked = self.o("blocked") + "/"
        os.makedirs(blocked + "SITEPLAN.png")   # a folder where the second image goes
        r = convert("--plot", "--format", "png", "--dpi", "20", "-o", blocked, *self.sample,
                    *self.f("LOT7.PL1", "LOT7.PL2"))
        self.assertEqual(r.returncode, 2, r.stderr)
        self.assertIn("LOT7.png", r.stdout)
        self.assertIn("stopped at " + blocked + "SITEPLAN.png: 1 file was written before it (listed above)", r.stderr)

    def test_thumbnails_for_file_managers(self):
        png = self.o("thumb.png")
        r = run(ARGS.thumbnail, "-s", "128", self.sample[0], png)   # finds the PL2 and CRD beside it
        self.assertEqual(r.returncode, 0, r.stderr)
        w, h, _, dark = png_facts(png)
        self.assertEqual(w, 128)           # the long side
        self.assertTrue(60 < h < 128, h)
        self.assertGreater(dark, 0.01)
        r = run(ARGS.thumbnail, "-s", "64", *self.f("BROKEN.PL1"), self.o("broken.png"))
        self.assertEqual(r.returncode, 1)
        self.assertFalse(os.path.exists(self.o("broken.png")))
        for args in (["-s", "0", self.sample[0], png], ["-s", "64", self.o("none.PL1"), png], [self.sample[0], png]):
            self.assertEqual(run(ARGS.thumbnail, *args).returncode, 2, args)

    def test_thumbnails_find_their_files_by_name_and_refuse_what_is_no_drawing(self):
        folder = os.path.join(ARGS.work, "thumbs")
        os.makedirs(folder)
        put = lambda name, data: open(os.path.join(folder, name), "wb").write(data)
        read = lambda path: open(path, "rb").read()
        put("plan.pl1", read(self.sample[0]))   # the endings in any letter case, as a folder pairs them
        put("plan.Pl2", read(self.sample[1]))
        put("TWIN.PL1", read(self.sample[0]))
        put("TWIN.pl1", read(self.sample[0]))
        put("EMPTY.PL1", b"")
        put("JUNK.PL1", bytes(range(256)) * 40)
        with open(os.path.join(folder, "HUGE.PL1"), "wb") as f:
            f.truncate(1 << 30)   # a gigabyte that takes no room: it must be refused unread
        png = os.path.join(folder, "out.png")
        r = run(ARGS.thumbnail, "-s", "96", os.path.join(folder, "plan.pl1"), png)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertGreater(png_facts(png)[3], 0.01)
        os.remove(png)
        cases = [
            ("TWIN.PL1", 2, "TWIN.pl1 beside it has the same name in other letter case"),
            ("EMPTY.PL1", 1, "not a drawing"),
            ("JUNK.PL1", 1, "JUNK.PL1: "),
            ("HUGE.PL1", 2, "1024 MB is more than a drawing file holds"),
        ]
        for name, status, message in cases:
            with self.subTest(name=name):
                r = run(ARGS.thumbnail, "-s", "96", os.path.join(folder, name), png)
                self.assertEqual(r.returncode, status, r.stderr)
                self.assertIn(message, r.stderr)
                self.assertFalse(os.path.exists(png))
        self.assertEqual([n for n in os.listdir(folder) if n.startswith(".")], [])   # no temporary files left

    def test_lettering_that_costs_more_than_its_file_is_drawn_within_a_budget(self):
        # 2,600 texts that all point at one 255-character string: the preview and a plot
        # finish, and the SVG holds no more lettering than the budget allows.
        stem = os.path.join(self.inp, "GLYPHS")
        for ext in ("PL1", "PL2"):
            r = run(ARGS.fixture, "GLYPHS." + ext, stem + "." + ext)
            self.assertEqual(r.returncode, 0, r.stderr)
        png = self.o("glyphs.png")
        r = run(ARGS.thumbnail, "-s", "256", stem + ".PL1", png)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertGreater(png_facts(png)[3], 0.05)   # lettering is drawn, up to the budget
        svg = self.o("glyphs.svg")
        r = convert("--plot", "--paper", "letter", "-o", svg, stem + ".PL1", stem + ".PL2")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertLess(os.path.getsize(svg), 64 << 20)   # unbudgeted, this plot wrote 500 MB
        ET.parse(svg)

    def test_paper_draws_figures_whole_and_finds_their_lettering(self):
        pdf = self.o("letter-fit.pdf")
        r = convert("--plot", "--paper", "letter", "--scale", "fit", "-o", pdf, *self.sample)
        self.assertEqual(r.returncode, 0, r.stderr)
        words = run("pdftotext", pdf, "-").stdout
        for placeholder in ("TREE00", "AR2"):   # the screen's names for symbols too small to see
            self.assertNotIn(placeholder, words)
        sheet_pdf, svg = self.o("sheet.pdf"), self.o("sheet.svg")
        for out in (sheet_pdf, svg):
            r = convert("--plot", "--paper", "ARCH-D", "--sheet", "-o", out, *self.sample)
            self.assertEqual(r.returncode, 0, r.stderr)
        words = run("pdftotext", sheet_pdf, "-").stdout
        ns = {"s": "http://www.w3.org/2000/svg"}
        svg_texts = " ".join(t.text for t in ET.parse(svg).getroot().iterfind(".//s:text", ns) if t.text)
        for lettering in ("ACME SURVEYING", "JANE ROE", "COUNTY:"):   # a title block's, and the notes'
            with self.subTest(lettering=lettering):
                self.assertIn(lettering, words)
                self.assertIn(lettering, svg_texts)
        self.assertNotIn("TREE00", svg_texts)

    def test_bad_requests_write_nothing_and_keep_an_old_file(self):
        keep = self.o("keep.pdf")
        with open(keep, "wb") as f:
            f.write(b"old")
        cases = [
            (["--paper", "ARCH-F"], "unknown paper \"ARCH-F\"; known: sheet, ANSI-A"),
            (["--scale", "0"], "--scale takes feet per inch"),
            (["--scale", "-40"], "--scale takes feet per inch"),
            (["--scale", "sheet"], "SITEPLAN: scale \"sheet\" needs a placed title sheet"),
            (["--margin", "-1"], "--margin takes inches"),
            (["--tile", "--format", "png"], "--format writes one file per drawing"),
            (["--landscape", "--portrait"], "give only one of --landscape and --portrait"),
            (["--dpi", "300"], "--dpi applies to PNG output"),
            (["--pen-widths", os.path.join(ARGS.work, "none.txt")], "--pen-widths: "),
        ]
        for extra, message in cases:
            with self.subTest(extra=extra):
                r = convert("--plot", *extra, "-o", keep, *self.sample)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertIn(message, r.stderr)
                with open(keep, "rb") as f:
                    self.assertEqual(f.read(), b"old")
        r = convert("--plot", "--tile", "-o", self.o("x.png"), *self.sample)
        self.assertEqual((r.returncode, "--tile needs PDF output" in r.stderr), (2, True))
        r = convert("--plot", "--dpi", "0.0001", "-o", self.o("x.png"), *self.sample)
        self.assertEqual((r.returncode, "--dpi takes a resolution from 1 to 2400" in r.stderr), (2, True))
        r = convert("--plot", "-o", os.path.join(self.out, "missing", "x.pdf"), *self.sample)
        self.assertEqual(r.returncode, 2, r.stderr)
        self.assertIn("missing", r.stderr)
        r = convert("--plot", "-o", self.o("x.txt"), *self.sample)
        self.assertEqual(r.returncode, 2)
        self.assertEqual([n for n in os.listdir(self.out) if n.startswith(".")], [])   # no temporary files left


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--convert", required=True)
    parser.add_argument("--drawings", required=True)
    parser.add_argument("--samples", required=True)
    parser.add_argument("--thumbnail", required=True)
    parser.add_argument("--fixture", required=True)
    parser.add_argument("--python", default="/usr/bin/python3")
    parser.add_argument("--work", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[os.path.basename(__file__)] + rest)
