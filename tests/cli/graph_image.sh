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
. "$(dirname "$0")/image_maps.sh"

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
# Interpolations and a donut as the chart elements write them: needles, steps
# in each placement, steps without risers, and a pie with a hole; each
# replaces the interpolation the plot's own element holds.
interpolate() { # NAME ATTRIBUTES
  sed -e 's|<Interpolation [^>]*/>||' -e "s|<Charts>|<Charts><Interpolation $2/>|" \
    "$work/plot.xml" >"$work/$1.xml"
  "$qor" graph-image "$work/$1.xml" --out "$work/$1" --width 600 --height 400 --format svg \
    --map "$work/$1.map" >/dev/null
}
interpolate needles 'kind="None" Needle="true"'
interpolate stepleft 'kind="Step" StepPlacement="Left" Join="true"'
interpolate stepcenter 'kind="Step" StepPlacement="Center" Join="true"'
interpolate stepright 'kind="Step" StepPlacement="Right" Join="true"'
interpolate levels 'kind="Step" StepPlacement="Left" Join="false"'
sed 's|<Charts>|<Charts><Pie StartAngle="0" HoleSize="0.5"/>|' "$work/pie.xml" >"$work/donut.xml"
for format in svg png; do
  "$qor" graph-image "$work/donut.xml" --out "$work/donut" --kind 6 --format "$format" \
    --map "$work/donut.map" >/dev/null
done
xmllint --noout "$work/bars7201.SVG" "$work/bars7203.SVG" "$work/pie.SVG" "$work"/step*.SVG \
  "$work/needles.SVG" "$work/levels.SVG" "$work/donut.SVG"
image_maps_check "$work"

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

# Plot interpolations: the 11 points stay circles and areas; the lines are
# polylines of the points' colour.
ns = "{http://www.w3.org/2000/svg}"
def marks(name):
    svg = ET.parse("%s/%s.SVG" % (work, name)).getroot()
    dots = [(float(c.get("cx")), float(c.get("cy")), c.get("fill")) for c in svg.iter(ns + "circle")]
    check(len(dots) == 11 and len(areas("%s/%s.map" % (work, name))) == 11, name + " points")
    colour = dots[0][2]
    lines = []
    for l in svg.iter(ns + "polyline"):
        if l.get("stroke") != colour:
            continue
        n = [float(v) for v in l.get("points").replace(",", " ").split()]
        lines.append(list(zip(n[0::2], n[1::2])))
    return [(x, y) for x, y, _ in dots], lines

def near(a, b):
    return abs(a - b) <= 0.011

dots, lines = marks("needles")
check(len(lines) == 11, "needles: %d lines" % len(lines))
bases = set()
for (x, y), line in zip(dots, lines):
    check(len(line) == 2 and near(line[0][0], x) and near(line[1][0], x), "needle %s" % line)
    check(near(line[1][1], y), "needle ends at %s, point at %s" % (line[1], (x, y)))
    bases.add(round(line[0][1], 2))
check(len(bases) == 1, "needles stand on %s" % bases)

# Steps: one line of level and vertical pieces; each point's level runs from
# where the placement puts its step to where the next one begins.
def level_spans(xs, place):
    spans = []
    for i, x in enumerate(xs):
        if place == "left":
            lo, hi = x, xs[i + 1] if i + 1 < len(xs) else x
        elif place == "right":
            lo, hi = xs[i - 1] if i > 0 else x, x
        else:
            lo = (xs[i - 1] + x) / 2 if i > 0 else x
            hi = (x + xs[i + 1]) / 2 if i + 1 < len(xs) else x
        spans.append((lo, hi))
    return spans

def segments(line):
    return list(zip(line, line[1:]))

for place in ("left", "center", "right"):
    dots, lines = marks("step" + place)
    check(len(lines) == 1, "%s: %d lines" % (place, len(lines)))
    pieces = segments(lines[0])
    check(all(near(a[0], b[0]) or near(a[1], b[1]) for a, b in pieces), place + " slopes")
    for (x, y), (lo, hi) in zip(dots, level_spans([x for x, _ in dots], place)):
        if hi - lo < 0.02:
            continue
        check(any(near(a[1], y) and near(b[1], y) and near(a[0], lo) and near(b[0], hi)
                  for a, b in pieces), "%s: no level at %s from %s to %s" % (place, y, lo, hi))
dots, lines = marks("levels")
check(len(lines) == 10 and all(len(l) == 2 and near(l[0][1], l[1][1]) for l in lines),
      "levels without risers: %s" % lines)
for (x, y), line in zip(dots, lines):
    check(near(line[0][0], x) and near(line[0][1], y), "level %s for %s" % (line, (x, y)))

# The donut: three ring slices around an empty middle, each an area.
got = areas(work + "/donut.map")
check([a["shape"] for a in got] == ["poly"] * 3, "donut areas %s" % got)
svg = ET.parse(work + "/donut.SVG").getroot()
rings = []
for path in svg.iter(ns + "path"):
    n = [float(v) for v in path.get("d").strip("MZ ").replace("L", " ").replace(",", " ").split()]
    rings.append(list(zip(n[0::2], n[1::2])))
check(len(rings) == 3, "donut paths %d" % len(rings))
every = [p for r in rings for p in r]
cx = (min(x for x, _ in every) + max(x for x, _ in every)) / 2
cy = (min(y for _, y in every) + max(y for _, y in every)) / 2
radius = max(((x - cx) ** 2 + (y - cy) ** 2) ** 0.5 for x, y in every)
for r in rings:
    d = sorted(round(((x - cx) ** 2 + (y - cy) ** 2) ** 0.5 / radius, 1) for x, y in r)
    check(set(d) == {0.5, 1.0}, "a donut slice's corners at %s of the radius" % set(d))
im = Image.open(work + "/donut.PNG").convert("RGB")
check(im.getpixel((round(cx), round(cy))) == (255, 255, 255), "the donut's middle is drawn")
check(im.getpixel((round(cx), round(cy - radius * 0.75))) != (255, 255, 255), "no ring")
PY

# A plot whose days lie so far out that a tick step of theirs is smaller
# than the numbers' own precision: drawn, with its 11 points, in bounded time.
"$py" - "$work/plot.xml" "$work/far.xml" <<'PY'
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
day = [0]
def far(m):
    day[0] += 1
    return m.group(1) + 'value="%d"' % (10 ** 17 + 16 * (day[0] % 2))
open(sys.argv[2], "w", encoding="utf-8").write(
    re.sub(r'(<DataModelValues>\s*<DataModelValue )value="\d+"', far, text))
assert day[0] == 11, day
PY
timeout 60 "$qor" graph-image "$work/far.xml" --out "$work/far" --format svg --map "$work/far.map" \
  >/dev/null
test "$(grep -c '<area shape="circle"' "$work/far.map")" = 11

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
