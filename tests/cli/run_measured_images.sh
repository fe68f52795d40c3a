#!/bin/sh
# qor run --dest measured with pictures and a watermark, end to end: the
# "image_write" chunks of each picture join to exactly its file; pdfimages
# lists each picture at its pixel size (the JPEG as JPEG data) and the
# watermark on every page; a picture taller than the room left begins a
# page; the --png pages show the watermark; a file that is no image is
# reported and the rest of the document is written.
set -eu
qor="$1"
images="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

python3 - "$work/rows.csv" <<'PY'
import sys
with open(sys.argv[1], 'w') as f:
    f.write('Item,Count\n')
    for i in range(1, 131):
        f.write(f'Item {i},{i * 7}\n')
PY

"$qor" run "$work/rows.csv" --dest measured --out "$work/out" --generic --png \
  --event-log "$work/events" --image "$images/logo.png" --image "$images/photo.jpg" \
  --image "$images/tall.png" --watermark "$images/mark.png" >"$work/stdout" 2>"$work/stderr" ||
  { echo "run failed:"; cat "$work/stderr"; exit 1; }
[ ! -s "$work/stderr" ] || { echo "unexpected messages:"; cat "$work/stderr"; exit 1; }

# The hexadecimal chunks of each picture join to exactly its bytes, in
# chunks of at most 128 characters.
python3 - "$work/events" "$images" <<'PY'
import re, sys, os
events, folder = sys.argv[1], sys.argv[2]
got, current, hexes = {}, None, []
for line in open(events):
    m = re.match(r'(new_image_start|watermark) (start|finish) .*?287="([^"]*)"', line)
    if m and m.group(2) == 'start':
        current, hexes = m.group(3), []
    elif m and m.group(2) == 'finish':
        got[os.path.basename(current)] = bytes.fromhex(''.join(hexes))
        current = None
    elif line.startswith('image_write one 296="'):
        chunk = line.split('"')[1]
        assert len(chunk) <= 128 and len(chunk) % 2 == 0, chunk
        hexes.append(chunk)
for name in ('logo.png', 'photo.jpg', 'tall.png', 'mark.png'):
    assert got.get(name) == open(os.path.join(folder, name), 'rb').read(), name
PY

pages=$(pdfinfo "$work/out/rows.pdf" | sed -n 's/^Pages: *//p')
[ "$pages" -ge 3 ] || { echo "expected several pages, got $pages"; exit 1; }
pdfimages -list "$work/out/rows.pdf" >"$work/list"
python3 - "$work/list" "$pages" <<'PY'
import sys
rows = [l.split() for l in open(sys.argv[1]).read().splitlines()[2:]]
pages = int(sys.argv[2])
# page num type width height color comp bpc enc ...
marks = sorted(int(r[0]) for r in rows if (r[3], r[4]) == ('300', '300'))
assert marks == list(range(1, pages + 1)), (marks, pages)
def only(w, h):
    found = [r for r in rows if (r[3], r[4]) == (w, h)]
    assert len(found) == 1, (w, h, rows)
    return found[0]
logo, photo, tall = only('120', '48'), only('80', '40'), only('60', '900')
assert photo[8] == 'jpeg', photo
assert logo[8] == 'image' and tall[8] == 'image', (logo, tall)
# The pictures follow the table, in order; the tall one does not fit
# below the others and begins the last page.
assert int(logo[0]) == int(photo[0]) < int(tall[0]) == pages, (logo, photo, tall, pages)
PY
pdftotext -layout "$work/out/rows.pdf" - | grep -Eq "Item +910" || { echo "table text missing"; exit 1; }

# Every page image shows the watermark's grey at the page's centre.
python3 - "$work/out" "$pages" <<'PY'
import sys, struct, zlib
folder, pages = sys.argv[1], int(sys.argv[2])
def pixel(path, px, py):
    data = open(path, 'rb').read()
    assert data[:8] == b'\x89PNG\r\n\x1a\n'
    at, idat, w = 8, b'', 0
    while at < len(data):
        n, kind = struct.unpack('>I4s', data[at:at + 8])
        body = data[at + 8:at + 8 + n]
        if kind == b'IHDR':
            w, h, depth, colour = struct.unpack('>IIBB', body[:10])
            bpp = {2: 3, 6: 4}[colour]
        elif kind == b'IDAT':
            idat += body
        at += 12 + n
    raw, stride, prev, rows = zlib.decompress(idat), w * bpp, None, []
    for y in range(py + 1):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i] if prev else 0
            c = prev[i - bpp] if prev and i >= bpp else 0
            if f == 1: line[i] = (line[i] + a) & 255
            elif f == 2: line[i] = (line[i] + b) & 255
            elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c; pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        prev = line
    return tuple(prev[px * bpp:px * bpp + 3])
for page in range(1, pages + 1):
    colour = pixel(f'{folder}/rows-{page:03d}.png', 408, 528)
    assert colour == (220, 220, 220), (page, colour)
PY

# A file that is no image is reported; the document is still written.
"$qor" run "$work/rows.csv" --dest measured --out "$work/bad" --generic \
  --image "$images/notimage.png" --image "$images/logo.png" >"$work/stdout" 2>"$work/stderr" ||
  { echo "run with a bad picture failed:"; cat "$work/stderr"; exit 1; }
grep -q "990-741" "$work/stderr" || { echo "no message for the bad picture:"; cat "$work/stderr"; exit 1; }
pdfimages -list "$work/bad/rows.pdf" | grep -Eq ' 120 +48 ' || { echo "the good picture is missing"; exit 1; }
echo "pictures, watermark and page images as expected"
