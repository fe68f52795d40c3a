#!/bin/sh
# The image files of graph images open in real readers: the PNG decodes to
# the size the image event gives, the SVG and the gzip-compressed SVG pass
# xmllint.
set -eu
qor="$1"
data="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$qor" compile "$data/trace.tpl" --store "$work/store" --generic >/dev/null
cd "$data/trace"
"$qor" events tagsets.trace --store "$work/store" --script graphs.events --out "$work/out" \
  --generic --owner >/dev/null
python3 - "$work/out/graph.png" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n", "no PNG signature"
at, idat, size = 8, b"", None
while at < len(data):
    n, kind = struct.unpack(">I4s", data[at:at + 8])
    body = data[at + 8:at + 8 + n]
    crc = struct.unpack(">I", data[at + 8 + n:at + 12 + n])[0]
    assert zlib.crc32(kind + body) & 0xffffffff == crc, "bad CRC"
    if kind == b"IHDR":
        size = struct.unpack(">II", body[:8])
    if kind == b"IDAT":
        idat += body
    at += 12 + n
w, h = size
assert (w, h) == (400, 300), size
assert len(zlib.decompress(idat)) == h * (1 + 3 * w), "rows do not decode"
PY
xmllint --noout "$work/out/graph.svg"
gunzip -c "$work/out/graph.svgz" | xmllint --noout -
