#!/bin/sh
# Graph images end to end: descriptions that qor graph describe wrote (a bar
# chart of five products with links, a plot of 11 linked days, a pie) drawn
# by qor graph-image through a graph image object, the host's renderer and
# the image module. The PNG and GIF decode at the asked size, the SVG passes
# xmllint with one rect per bar, heights in proportion to the values and its
# texts intact, the map has one area per bar, point or slice inside the
# image; bad descriptions, sizes and paths give a message naming the file, a
# failure status and no file.
set -eu
qor="$1"
cases="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The system python has the image reader (python3-pil).
py=/usr/bin/python3

# The bars' rows, with a text outside ASCII and one holding "&".
"$py" - "$work/bars_rows.csv" <<'PY'
import sys
rows = [("Chairs", "200.50", "https://example.org/p?c=chairs&x=1"),
        ("Desks & Tables", "150.00", "https://example.org/p?c=desks"), ("Lamps", "75.25", ""),
        ("Stra\u00dfe", "12.00", "https://example.org/p?c=strasse"),
        ("Chairs", "100.00", "https://example.org/p?c=chairs&x=1"),
        ("Tubs", "60.00", "https://example.org/p?c=tubs")]
with open(sys.argv[1], "w", encoding="utf-8") as f:
    f.write("Product,Sales,__FREQ__,HTML_URL\n")
    for product, sales, link in rows:
        f.write("%s,%s,1,%s\n" % (product, sales, link))
PY
"$qor" graph-convert "$cases/bars.req" --store "$work/sbars" --generic >/dev/null
"$qor" graph-convert "$cases/plot.req" --store "$work/splot" --generic >/dev/null
"$qor" graph-convert "$cases/pie.req" --store "$work/spie" --generic >/dev/null
"$qor" graph describe GRAPH --store "$work/sbars" --data "$work/bars_rows.csv" --out "$work/d" \
  --generic >/dev/null
mv "$work/d/GRAPH.xml" "$work/bars.xml"
"$qor" graph describe CURVE --store "$work/splot" --data "$cases/plot_rows.csv" --out "$work/d" \
  --generic >/dev/null
mv "$work/d/CURVE.xml" "$work/plot.xml"
"$qor" graph describe GRAPH --store "$work/spie" --data "$cases/pie_rows.csv" --out "$work/d" \
  --generic >/dev/null
mv "$work/d/GRAPH.xml" "$work/pie.xml"

# Both renderers, every format.
for device in 7201 7203; do
  "$qor" graph-image "$work/bars.xml" --out "$work/bars$device" --device-class "$device" \
    --width 500 --height 320 --map "$work/bars$device.map" >"$work/out"
  grep -qx "render: 0" "$work/out"
  grep -qx "wrote: $work/bars$device.PNG" "$work/out"
  "$qor" graph-image "$work/bars.xml" --out "$work/bars$device" --device-class "$device" \
    --format svg --map "$work/bars$device.svg.map" >/dev/null
  "$qor" graph-image "$work/bars.xml" --out "$work/bars$device" --device-class "$device" \
    --format gif --width 300 --height 200 >/dev/null
done
"$qor" graph-image "$work/plot.xml" --out "$work/plot" --width 600 --height 400 \
  --map "$work/plot.map" >/dev/null
"$qor" graph-image "$work/pie.xml" --out "$work/pie" --kind 6 --format svg --map "$work/pie.map" \
  >/dev/null
xmllint --noout "$work/bars7201.SVG" "$work/bars7203.SVG" "$work/pie.SVG"
for map in "$work"/*.map; do
  { echo "<map xmlns=\"http://www.w3.org/1999/xhtml\" name=\"m\">"; cat "$map"; echo "</map>"; } \
    >"$map.xhtml"
  xmllint --noout "$map.xhtml"
done

"$py" - "$work" <<'PY'
import re, sys
import xml.etree.ElementTree as ET
from PIL import Image
work = sys.argv[1]
def check(cond, message):
    if not cond:
        print(message); sys.exit(1)

bars = [("Chairs", 300.5, "https://example.org/p?c=chairs&x=1"),
        ("Desks & Tables", 150.0, "https://example.org/p?c=desks"),
        ("Lamps", 75.25, None),
        ("Stra\u00dfe", 12.0, "https://example.org/p?c=strasse"),
        ("Tubs", 60.0, "https://example.org/p?c=tubs")]

def areas(path):
    root = ET.parse(path + ".xhtml").getroot()
    return [a.attrib for a in root]

def proportional(heights, values, tolerance, what):
    unit = heights[0] / values[0]
    for h, v in zip(heights, values):
        check(abs(h - v * unit) <= tolerance, "%s: height %s for %s (unit %s)" % (what, h, v, unit))

for device in ("7201", "7203"):
    im = Image.open("%s/bars%s.PNG" % (work, device))
    im.load()
    check(im.format == "PNG" and im.size == (500, 320), "png %s %s" % (im.format, im.size))
    gif = Image.open("%s/bars%s.GIF" % (work, device))
    gif.load()
    check(gif.format == "GIF" and gif.size == (300, 200), "gif %s %s" % (gif.format, gif.size))
    got = areas("%s/bars%s.map" % (work, device))
    check(len(got) == 5, "%d areas" % len(got))
    heights = []
    for a, (name, value, link) in zip(got, bars):
        check(a["shape"] == "rect", a["shape"])
        x0, y0, x1, y1 = map(int, a["coords"].split(","))
        check(0 <= x0 < x1 <= 500 and 0 <= y0 < y1 <= 320, "outside: %s" % a["coords"])
        check(a["alt"] == a["title"] and a["alt"].startswith(name + ": "), a["alt"])
        check(float(a["alt"].split(": ")[1]) == value, a["alt"])
        check(a.get("href") == link, "%s %s" % (a.get("href"), link))
        heights.append(y1 - y0)
    proportional(heights, [v for _, v, _ in bars], 1.5, "map")
    # The SVG: one rect per bar, in order, standing on one line.
    svg = ET.parse("%s/bars%s.SVG" % (work, device)).getroot()
    ns = "{http://www.w3.org/2000/svg}"
    rects = list(svg.iter(ns + "rect"))
    check(len(rects) == 5, "%d rects" % len(rects))
    bottoms = {round(float(r.get("y")) + float(r.get("height")), 2) for r in rects}
    check(len(bottoms) == 1, "bars do not stand on one line: %s" % bottoms)
    proportional([float(r.get("height")) for r in rects], [v for _, v, _ in bars], 1.0, "svg")
    titles = [r.find(ns + "title").text for r in rects]
    check(titles[1] == "Desks & Tables: 150" and titles[3] == "Stra\u00dfe: 12", titles)
    texts = [t.text for t in svg.iter(ns + "text")]
    check("Stra\u00dfe" in texts and "Desks & Tables" in texts, texts)

got = areas(work + "/plot.map")
check(len(got) == 11 and all(a["shape"] == "circle" for a in got), "plot areas %d" % len(got))
for day, a in enumerate(got, 1):
    x, y, r = map(int, a["coords"].split(","))
    check(0 <= x <= 600 and 0 <= y <= 400, a["coords"])
    check(a["alt"].startswith("%d: " % day), a["alt"])
    check((a.get("href") is None) == (day % 3 == 0), "%d %s" % (day, a.get("href")))
xs = [int(a["coords"].split(",")[0]) for a in got]
check(xs == sorted(xs), "points not in day order: %s" % xs)
im = Image.open(work + "/plot.PNG"); im.load()
check(im.size == (600, 400), "plot size %s" % (im.size,))

got = areas(work + "/pie.map")
check([a["shape"] for a in got] == ["poly"] * 3, "pie areas %s" % got)
check([a["alt"].split(":")[0] for a in got] == ["Chairs", "Desks & Tables", "Lamps"], "slices")
svg = ET.parse(work + "/pie.SVG").getroot()
check(len(list(svg.iter("{http://www.w3.org/2000/svg}path"))) == 3, "pie paths")
check(len(list(svg.iter("{http://www.w3.org/2000/svg}rect"))) == 0, "rects in a pie")
PY

# Bad input: a message naming the file, a failure status, no file.
printf '<GraphRADIdedud><Graph' >"$work/broken.xml"
printf '<?xml version="1.0"?><Other/>' >"$work/nograph.xml"
sed 's/VariableID="[^"]*"/VariableID="none"/' "$work/bars.xml" >"$work/norole.xml"
sed 's/Width="640px"/Width="0px"/' "$work/bars.xml" >"$work/zero.xml"
for bad in broken nograph norole zero; do
  if "$qor" graph-image "$work/$bad.xml" --out "$work/bad$bad" --map "$work/bad$bad.map" \
    >"$work/out" 2>"$work/err"; then
    echo "$bad was drawn"; exit 1
  fi
  grep -q "990-1280: The graph description $work/$bad.xml" "$work/err" || { cat "$work/err"; exit 1; }
done
for size in "0 480" "-5 480" "640 10001" "12345 480"; do
  set -- $size
  if "$qor" graph-image "$work/bars.xml" --out "$work/badsize" --width "$1" --height "$2" \
    >"$work/out" 2>"$work/err"; then
    echo "size $size was drawn"; exit 1
  fi
  grep -q "990-1282: The graph description $work/bars.xml asks for an image of" "$work/err" ||
    { cat "$work/err"; exit 1; }
done
grep -q "of \*\*\*\* by  480 pixels" "$work/err" || { cat "$work/err"; exit 1; }
quoted="$work/a\"b"
if "$qor" graph-image "$work/bars.xml" --out "$work/quoted" --map "$quoted.map" >"$work/out" \
  2>"$work/err"; then
  echo "a quoted map path was used"; exit 1
fi
grep -q "990-1281: The file name $quoted.map holds a double quote" "$work/err" ||
  { cat "$work/err"; exit 1; }
if ls "$work" | grep -q "^bad\|^quoted\|^a\""; then
  echo "files left behind:"; ls "$work"; exit 1
fi
echo ok
