#!/usr/bin/python3
"""Reads back what the exporter wrote, with independent readers.

  read_back.py dxf FILE...   every file parses with ezdxf, its audit finds no errors, and
                             ezdxf can bound every entity of the model space within
                             finite, sane coordinates
  read_back.py zip FILE...   Python's zipfile finds every entry intact (testzip), unzip -t
                             agrees, and every .dxf entry passes the DXF check above

Exit status 0 when everything passes; otherwise the problems are printed and it is 1.
"""
import io
import math
import subprocess
import sys
import zipfile

import ezdxf
import ezdxf.bbox

# No drawing coordinate reaches this far (the readers reject points beyond a million
# feet); a box that does comes from values a CAD program cannot place.
ABSURD = 1e12


def dxf_problems(label, data):
    try:
        text = data.decode("ascii")
    except UnicodeDecodeError:
        return [f"{label}: not ASCII"]
    if "\r" in text:
        return [f"{label}: carriage return in the text"]
    try:
        doc = ezdxf.read(io.StringIO(text))
    except Exception as e:  # any reader failure is a finding
        return [f"{label}: ezdxf cannot read it: {e}"]
    auditor = doc.audit()
    problems = [f"{label}: audit error {err.code}: {err.message}" for err in auditor.errors]
    return problems + bound_problems(label, doc)


def bound_problems(label, doc):
    """Each entity of the model space on its own: ezdxf bounds it (an arc whose angles it
    cannot use gives no box or raises), and the box is finite and sane. An INSERT of an
    empty block and an ARC that starts where it ends have nothing to bound."""
    problems = []
    cache = ezdxf.bbox.Cache()
    for n, e in enumerate(doc.modelspace()):
        what = f"{label}: entity {n} ({e.dxftype()})"
        try:
            box = ezdxf.bbox.extents([e], cache=cache, fast=True)
        except Exception as ex:  # any failure to bound is a finding
            problems.append(f"{what}: ezdxf cannot bound it: {ex}")
            continue
        if not box.has_data:
            empty = e.dxftype() == "INSERT" or (
                e.dxftype() == "ARC" and e.dxf.start_angle == e.dxf.end_angle)
            if not empty:
                problems.append(f"{what}: ezdxf finds no box")
            continue
        corners = (*box.extmin, *box.extmax)
        if not all(math.isfinite(v) and abs(v) < ABSURD for v in corners):
            problems.append(f"{what}: box {box.extmin} to {box.extmax}")
    return problems


def zip_problems(path):
    problems = []
    with zipfile.ZipFile(path) as z:
        bad = z.testzip()
        if bad is not None:
            problems.append(f"{path}: zipfile finds {bad} damaged")
        for info in z.infolist():
            if info.compress_type != zipfile.ZIP_DEFLATED:
                problems.append(f"{path}: {info.filename} is not deflated")
            if info.filename.lower().endswith(".dxf"):
                problems += dxf_problems(f"{path}:{info.filename}", z.read(info))
    run = subprocess.run(["unzip", "-t", path], capture_output=True, text=True, errors="replace")
    if run.returncode != 0:
        problems.append(f"{path}: unzip -t fails: {run.stdout.strip()} {run.stderr.strip()}")
    return problems


def main(argv):
    if len(argv) < 3 or argv[1] not in ("dxf", "zip"):
        print(__doc__)
        return 2
    problems = []
    for path in argv[2:]:
        if argv[1] == "dxf":
            with open(path, "rb") as f:
                problems += dxf_problems(path, f.read())
        else:
            problems += zip_problems(path)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
