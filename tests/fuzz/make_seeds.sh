#!/usr/bin/env bash
# Packs generated drawing files into seed inputs for each fuzz target.
#   make_seeds.sh FILES_DIR OUT_DIR      (writes OUT_DIR/TARGET/...)
set -euo pipefail
files=$1
out=$2
mkdir -p "$out/fuzz_model" "$out/fuzz_crd"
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
