#!/bin/sh
# qor run --dest measured end to end: a small CSV becomes DIR/<data>.pdf,
# which pdfinfo reads as letter pages (a4 with --paper a4) and pdftotext
# reads back; --png writes 96 dpi page images; the event log matches the
# golden file under --generic; a missing CSV fails with its message.
set -eu
qor="$1"
data="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$qor" run "$data/sales.csv" --dest measured --out "$work/out" --generic --png \
  --event-log "$work/sales.events" --title "Quarterly Sales" --footnote "Figures in dollars" \
  >"$work/stdout"
grep -qx "$work/out/sales.pdf" "$work/stdout" || { echo "PDF not reported:"; cat "$work/stdout"; exit 1; }
grep -qx "$work/out/sales-001.png" "$work/stdout" || { echo "PNG not reported"; exit 1; }
cmp "$work/sales.events" "$data/sales.events" ||
  { diff "$data/sales.events" "$work/sales.events"; exit 1; }

pdfinfo "$work/out/sales.pdf" >"$work/info"
grep -Eq '^Page size: +612 x 792 pts' "$work/info" || { echo "not letter:"; cat "$work/info"; exit 1; }
grep -Eq '^Pages: +1$' "$work/info" || { echo "one page expected:"; cat "$work/info"; exit 1; }
pdftotext -layout "$work/out/sales.pdf" "$work/text"
for word in "Quarterly Sales" "Gizmos, large" "Straße \\ {x}" "1200.50" "Figures in dollars"; do
  grep -qF "$word" "$work/text" || { echo "missing $word:"; cat "$work/text"; exit 1; }
done
# Numbers stand right-aligned in their column: the right edges agree.
pdftotext -bbox "$work/out/sales.pdf" "$work/bbox.html"
python3 - "$work/bbox.html" <<'PY'
import re, sys
words = re.findall(r'xMax="([0-9.]+)"[^>]*>([0-9]+\.[0-9]+)</word>', open(sys.argv[1]).read())
edges = [float(x) for x, _ in words]
assert len(words) == 4 and max(edges) - min(edges) <= 0.1, words
PY
pdffonts "$work/out/sales.pdf" | grep -Eq 'Liberation[A-Za-z-]* +TrueType.* yes +yes' ||
  { echo "no embedded face"; pdffonts "$work/out/sales.pdf"; exit 1; }
python3 - "$work/out/sales-001.png" <<'PY'
import struct, sys
head = open(sys.argv[1], 'rb').read(24)
assert head[:8] == b'\x89PNG\r\n\x1a\n', head
w, h = struct.unpack('>II', head[16:24])
assert (w, h) == (816, 1056), (w, h)
PY

# Under --generic the PDF does not depend on the clock.
"$qor" run "$data/sales.csv" --dest measured --out "$work/again" --generic \
  --title "Quarterly Sales" --footnote "Figures in dollars" >/dev/null
cmp "$work/out/sales.pdf" "$work/again/sales.pdf" || { echo "two generic runs differ"; exit 1; }

# A4 paper.
"$qor" run "$data/sales.csv" --dest measured --out "$work/a4" --paper a4 >/dev/null
pdfinfo "$work/a4/sales.pdf" | grep -Eq '^Page size: +595.* x 841.* pts' ||
  { echo "not a4"; pdfinfo "$work/a4/sales.pdf"; exit 1; }

# Many rows run over several pages, with the head repeated.
python3 -c "
print('n,label')
for i in range(1, 151): print(f'{i},row {i}')" >"$work/long.csv"
"$qor" run "$work/long.csv" --dest measured --out "$work/long" >/dev/null
pages="$(pdfinfo "$work/long/long.pdf" | sed -n 's/^Pages: *//p')"
[ "$pages" -ge 3 ] || { echo "expected several pages, got $pages"; exit 1; }
pdftotext "$work/long/long.pdf" - | grep -c '^label$' >"$work/heads"
[ "$(cat "$work/heads")" -eq "$pages" ] || { echo "head not on every page"; exit 1; }
pdftotext "$work/long/long.pdf" - | grep -qx 'row 150' || { echo "last row lost"; exit 1; }

# Bad input: a missing CSV, an unknown paper, a tagset with the measured destination.
if "$qor" run "$work/none.csv" --dest measured --out "$work/x" 2>"$work/err"; then
  echo "missing CSV accepted"; exit 1
fi
grep -Eq '[0-9]+-[0-9]+' "$work/err" || { echo "no message for the missing CSV"; cat "$work/err"; exit 1; }
if "$qor" run "$data/sales.csv" --dest measured --out "$work/x" --paper legal 2>/dev/null; then
  echo "unknown paper accepted"; exit 1
fi
if "$qor" run "$data/sales.csv" --dest measured --out "$work/x" --tagset t 2>/dev/null; then
  echo "a tagset with the measured destination accepted"; exit 1
fi
