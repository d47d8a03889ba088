#!/usr/bin/env bash
# Packs generated drawing files into seed inputs for each fuzz target.
#   make_seeds.sh FILES_DIR OUT_DIR [CONVERTER]     (writes OUT_DIR/TARGET/...)
# With the command-line converter given, the drawings' DXF texts seed the verifier.
set -euo pipefail
files=$1
out=$2
convert=${3:-}
mkdir -p "$out/fuzz_model" "$out/fuzz_crd" "$out/fuzz_dxf_check" "$out/fuzz_zip" "$out/fuzz_base64" \
         "$out/fuzz_file_names" "$out/fuzz_paint" "$out/fuzz_manifest" \
         "$out/fuzz_plot_layout"
pack() {  # flags pl1 pl2 crd -> stdout, in the fuzz_model input layout
  /usr/bin/python3 - "$@" <<'PY'
import struct, sys
flags, pl1, pl2, crd = sys.argv[1:5]
read = lambda p: open(p, 'rb').read() if p != '-' else b''
a, b, c = read(pl1), read(pl2), read(crd)
sys.stdout.buffer.write(bytes([int(flags)]) + struct.pack('<I', len(a)) + a + struct.pack('<I', len(b)) + b + c)
PY
}
for pl1 in "$files"/*.PL1 "$files"/*.pl1; do
  [ -e "$pl1" ] || continue
  stem=${pl1%.*}
  pl2=-; crd=-
  [ -e "$stem.PL2" ] && pl2=$stem.PL2
  [ -e "$stem.CRD" ] && crd=$stem.CRD
  name=$(basename "$stem")
  pack 3 "$pl1" "$pl2" "$crd" > "$out/fuzz_model/$name-all"
  pack 0 "$pl1" - - > "$out/fuzz_model/$name-alone"
done
for crd in "$files"/*.CRD; do
  [ -e "$crd" ] && cp "$crd" "$out/fuzz_crd/"
done

# The verifier: each drawing's DXF text, and one cut off in the middle.
if [ -n "$convert" ]; then
  for pl1 in "$files"/*.PL1; do
    [ -e "$pl1" ] || continue
    name=$(basename "${pl1%.*}")
    tmp=$(mktemp -d)
    if "$convert" -o "$tmp/out.zip" "${pl1%.*}".* >/dev/null 2>&1 && unzip -qq -o "$tmp/out.zip" -d "$tmp" 2>/dev/null; then
      for dxf in "$tmp"/*.dxf; do
        [ -e "$dxf" ] || continue
        head -c 200000 "$dxf" > "$out/fuzz_dxf_check/$name.dxf"
        head -c 777 "$dxf" > "$out/fuzz_dxf_check/$name-cut.dxf"
      done
    fi
    rm -rf "$tmp"
  done
fi

# The manifest of a folder conversion of the seed files, whole and cut off in a row.
if [ -n "$convert" ]; then
  tmp=$(mktemp -d)
  if "$convert" -r -o "$tmp/out" "$files" >/dev/null 2>&1 || [ -e "$tmp/out/manifest.csv" ]; then
    cp "$tmp/out/manifest.csv" "$out/fuzz_manifest/manifest.csv"
    head -c 300 "$tmp/out/manifest.csv" > "$out/fuzz_manifest/manifest-cut.csv"
  fi
  rm -rf "$tmp"
fi

# The ZIP writer, base64 and the file-name rule get seeds built from the same files.
/usr/bin/python3 - "$files" "$out" <<'PY'
import base64, os, struct, sys
files, out = sys.argv[1:3]
def put(target, name, data):
    with open(os.path.join(out, target, name), 'wb') as f:
        f.write(data)
def item(name, data):
    n = name.encode()[:255]
    return bytes([len(n)]) + n + struct.pack('<I', len(data)) + data
small = sorted(f for f in os.listdir(files) if os.path.getsize(os.path.join(files, f)) <= 65536)
for f in small:
    data = open(os.path.join(files, f), 'rb').read()
    put('fuzz_zip', f, item(f + '.dxf', data) + item('', b'') + item('Gr\u00fcn.dxf', data[:100]))
    b = base64.b64encode(data[:3000])
    put('fuzz_base64', f, b)
    put('fuzz_base64', f + '-nopad', b.rstrip(b'='))
    put('fuzz_base64', f + '-wrapped', base64.encodebytes(data[:300]))
for k, text in enumerate([b'', b'QQ==', b'QUI=', b'QUJD', b'QR==', b'Q===', b'QQ=A', b'Q Q==', b'QQ']):
    put('fuzz_base64', 'short-%d' % k, text)
for k, name in enumerate(['A.PL1', 'b.pl2', 'C.CRD', 'x.Idx', 'y.cgi', '.PL1', '..', 'A.PL10', 'A.PL1.bak',
                          'notes.txt', 'LOT.7.crd', 'a.b.c.Pl2', '\u00e9t\u00e9.PL1']):
    put('fuzz_file_names', 'name-%d' % k, name.encode())

# Plot layouts: choices, then the content, scale, margin, sheets, a paper name, a scale
# text and a pen table (tests/fuzz/fuzz_plot_layout.cpp).
for k, (choices, nums, texts) in enumerate([
        (0x00, [12000, 8000, 900, 600, 0, 40, 0.25, 36, 24], [b'letter', b'fit', b'1 0.13\n3 0.50\n']),
        (0x49, [12000, 8000, 900, 600, 0.3, 20, 0.5, 36, 24, 0.2, 40, 36, 24, 11000, 7000], [b'ARCH-D', b'40', b'# pens\n2 0.35']),
        (0x8b, [0, 0, 1e-9, 1e9, 1e300, 1e-300, -1, 300, 24], [b'Sheet', b'sheet', b'9 0.1\n']),
        (0x21, [5, 5, 0, 0, float('nan'), 0.0001, 100, 0, 0], [b'A0', b'0.0001', b'1 10\n1 0.2\n'])]):
    put('fuzz_plot_layout', 'layout-%d' % k,
        bytes([choices]) + b''.join(struct.pack('<d', x) for x in nums) + b'\0'.join(texts))

# Painting reads its input as a script of view settings and entities; pseudo-random
# bytes from a fixed seed give it drawings of a few dozen entities from the start.
import random
rng = random.Random(7)
for k, n in enumerate([64, 256, 1024, 4096, 4096, 16384]):
    put('fuzz_paint', 'script-%d' % k, bytes(rng.getrandbits(8) for _ in range(n)))
PY
