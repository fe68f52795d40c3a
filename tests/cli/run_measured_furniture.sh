#!/bin/sh
# Page furniture of measured PDFs end to end: by-groups each on a page of
# their own with the date, the page number, the titles and footnotes on
# every page; left and right pieces of one title line at the margins;
# landscape pages; the event logs of a three-page job match their goldens
# under --generic; malformed option brackets stop the run with a message.
set -eu
qor="$1"
data="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$qor" run "$data/groups.csv" --dest measured --out "$work/out" --generic --by region \
  --event-log "$work/groups.events" \
  --title "[j=l]Left piece[j=r]Right piece" --title "Sales by region" \
  --footnote "First footnote" --footnote-line 2 "[italic]Second footnote" >/dev/null
cmp "$work/groups.events" "$data/groups.events" ||
  { diff "$data/groups.events" "$work/groups.events"; exit 1; }
pdf="$work/out/groups.pdf"
[ "$(pdfinfo "$pdf" | sed -n 's/^Pages: *//p')" -eq 3 ] || { echo "three pages expected"; exit 1; }
# The page numbers the page set-ups sent, and the markers: all of them on
# the first page, no change after.
[ "$(grep '^pagebreak start' "$work/groups.events" | sed 's/.*3889=\([0-9]*\) .*/\1/' | tr '\n' ' ')" = "1 2 3 " ] ||
  { echo "page numbers 1 2 3 expected"; grep '^pagebreak start' "$work/groups.events"; exit 1; }
grep -q '^pagebreak start 3889=1 .*287="PAGENO\*USEDATE\*USENUM\*"' "$work/groups.events" ||
  { echo "first page markers"; exit 1; }
[ "$(grep -c '^pagebreak start .*287=""' "$work/groups.events")" -eq 2 ] ||
  { echo "later pages carry no markers"; exit 1; }
for page in 1 2 3; do
  pdftotext -f "$page" -l "$page" "$pdf" "$work/page$page.txt"
  for text in "Left piece" "Right piece" "Sales by region" "First footnote" "Second footnote" \
    "Saturday, January 1, 2000"; do
    [ "$(grep -oF "$text" "$work/page$page.txt" | wc -l)" -eq 1 ] ||
      { echo "page $page: $text not once"; cat "$work/page$page.txt"; exit 1; }
  done
done
grep -q 'region=East' "$work/page1.txt" && grep -q 'region=West' "$work/page2.txt" &&
  grep -q 'region=North' "$work/page3.txt" || { echo "bylines"; exit 1; }
# Each page shows its own number in the header.
python3 - "$pdf" <<'PY'
import subprocess, sys
for page in (1, 2, 3):
    text = subprocess.run(['pdftotext', '-f', str(page), '-l', str(page), '-layout', sys.argv[1], '-'],
                          capture_output=True, text=True, check=True).stdout
    first = next(l for l in text.splitlines() if l.strip())
    assert first.split()[-1] == str(page), (page, first)
PY
# The left piece starts at the left margin, the right piece ends at the right one.
pdftotext -f 1 -l 1 -bbox "$pdf" "$work/bbox.html"
python3 - "$work/bbox.html" <<'PY'
import re, sys
words = re.findall(r'<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="[0-9.]+">([^<]*)</word>',
                   open(sys.argv[1]).read())
at = {w: (float(x0), float(y), float(x1)) for x0, y, x1, w in words}
left, right = at['Left'], at['piece']
assert abs(left[0] - 54) < 1, left                      # 0.75 inch margin
pieces = [(float(x0), float(y), float(x1)) for x0, y, x1, w in words if w == 'piece']
assert any(abs(x1 - (612 - 54)) < 1 for _, _, x1 in pieces), pieces
assert all(abs(y - left[1]) < 0.5 for _, y, _ in pieces), (left, pieces)
PY

# Landscape pages: 792 x 612 each, "LANDSCAPE*" with every page set-up.
"$qor" run "$data/groups.csv" --dest measured --out "$work/land" --generic --by region \
  --landscape --date off --page-numbers off --title "Wide" --event-log "$work/land.events" >/dev/null
[ "$(pdfinfo -f 1 -l 3 "$work/land/groups.pdf" | grep -c 'size: *792 x 612')" -eq 3 ] ||
  { echo "landscape pages"; pdfinfo -f 1 -l 3 "$work/land/groups.pdf"; exit 1; }
cmp "$work/land.events" "$data/groups-landscape.events" ||
  { diff "$data/groups-landscape.events" "$work/land.events"; exit 1; }
if pdftotext "$work/land/groups.pdf" - | grep -q 'January 1, 2000'; then
  echo "date shown with --date off"; exit 1
fi

# User text stands on the first page, below its titles.
"$qor" run "$data/groups.csv" --dest measured --out "$work/user" --by region --title "Head" \
  --text "Words of the user" >/dev/null
[ "$(pdfinfo "$work/user/groups.pdf" | sed -n 's/^Pages: *//p')" -eq 3 ] || { echo "user text page"; exit 1; }
pdftotext -f 1 -l 1 -layout "$work/user/groups.pdf" - | grep -A2 'Head' | grep -q 'Words of the user' ||
  { echo "user text not below the titles"; exit 1; }

# Start page off: the groups follow each other on one page.
"$qor" run "$data/groups.csv" --dest measured --out "$work/off" --by region --startpage off \
  --title "One page" >/dev/null
[ "$(pdfinfo "$work/off/groups.pdf" | sed -n 's/^Pages: *//p')" -eq 1 ] || { echo "start page off"; exit 1; }

# Malformed brackets: the line and the column are named and nothing is written.
for bad in "[j=x]A" "A [bold" "[colour=]A" "[height=abc]A" "[nosuch]A"; do
  if "$qor" run "$data/groups.csv" --dest measured --out "$work/bad" --title-line 3 "$bad" \
    2>"$work/err"; then
    echo "accepted: $bad"; exit 1
  fi
  grep -q 'ERROR 990-500: Title line 3, column [0-9]*:' "$work/err" || { cat "$work/err"; exit 1; }
done
[ ! -e "$work/bad/groups.pdf" ] || { echo "a PDF written for a bad title"; exit 1; }
