#!/bin/sh
# Graph images of the kinds drawn as marks of their own, end to end through
# qor graph-image: area bars and tiles on descriptions that qor graph
# describe wrote of the examples' area bar and tile charts, a KPI bullet and
# slider, and a map of regions whose outlines travel as "MapWKB" pieces
# (hand-written: describe takes map geometry only from a converter's map
# data). The PNGs decode at the asked size, the SVGs pass xmllint, the maps
# hold one area per bar segment, tile, gauge value or region outline with
# sizes in proportion to the values; a region whose geometry does not read
# is refused with a message naming the file, and leaves no file.
set -eu
qor="$1"
examples="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
py=/usr/bin/python3
. "$(dirname "$0")/image_maps.sh"

(cd "$examples" && "$qor" graph-convert widecol.req --store "$work/sarea" --generic >/dev/null)
(cd "$examples" && "$qor" graph-convert tiles.req --store "$work/stile" --generic >/dev/null)
"$qor" graph describe GRAPH --store "$work/sarea" --data "$examples/areas.csv" --out "$work/d" \
  --generic >/dev/null
mv "$work/d/GRAPH.xml" "$work/area.xml"
"$qor" graph describe GRAPH --store "$work/stile" --data "$examples/tiles.csv" --out "$work/d" \
  --generic >/dev/null
mv "$work/d/GRAPH.xml" "$work/tile.xml"

# The KPI and the map, written as the description writers write them.
"$py" - "$work" <<'PY'
import struct, sys
work = sys.argv[1]
head = ('<?xml version="1.0" encoding="UTF-8"?>\n<GraphRADIdedud>%s<GraphView><GraphSection>'
        '<GraphBody><Graph graphid="G" Width="640px" Height="480px">%s</Graph></GraphBody>'
        '</GraphSection></GraphView></GraphRADIdedud>\n')
def kpi(kind, actual, orientation="Horizontal"):
    return head % ("", '<GraphTitle textvalue="Satisfaction &amp; loyalty"/><ChartAreas><ChartArea>'
        '<Charts><KPI KPIType="%s" TargetValue="85" ActualValue="%s" RenderType="enhanced" '
        'BoundaryInHigherSegment="true" ActualLabel="Score" orientation="%s"><RangeValues>'
        '<RangeValue value="0                               "/><RangeValue value="50"/>'
        '<RangeValue value="80"/><RangeValue value="100"/></RangeValues><RangeColors>'
        '<RangeColor value="CXFF 0 0"/><RangeColor value="CXFFFF 0"/>'
        '<RangeColor value="CX 080 0"/></RangeColors><ValueText TextVisible="true"/>'
        '<actualLabelText TextVisible="true"/><RangeText TextVisible="false"/>'
        '<TargetText TextVisible="false"/></KPI></Charts></ChartArea></ChartAreas>' %
        (kind, actual, orientation))
open(work + "/bullet.xml", "w").write(kpi("bullet", "72.5"))
open(work + "/slider.xml", "w").write(kpi("slider", "40"))
open(work + "/dial.xml", "w").write(kpi("dial", "40"))
open(work + "/standing.xml", "w").write(kpi("bullet", "30", "Vertical"))

# A multi-polygon of the given polygons (each a list of rings of points),
# every ring closed, as the description writer lays it out.
def geometry(polygons):
    b = bytes([1, 0, 6, 0]) + struct.pack("<I", len(polygons))
    for rings in polygons:
        b += bytes([1, 0, 3, 0]) + struct.pack("<I", len(rings))
        for ring in rings:
            ring = ring + [ring[0]]
            b += struct.pack("<II", len(ring), 0)
            for x, y in ring:
                b += struct.pack("<dd", x, y)
    return b
def pieces(b):
    digits = b.hex().upper()
    return "".join('<MapWKB value="%s"/>' % digits[i:i + 80] for i in range(0, len(digits), 80))
square = lambda x, y, s: [(x, y), (x + s, y), (x + s, y + s), (x, y + s)]
regions = [("Northmoor", geometry([[square(0, 10, 10)]]), "1240", "northmoor.html"),
           ("Eastfen & Isle", geometry([[square(10, 0, 10)], [square(22, 2, 2)]]), "860",
            "east.html?a=1&b=2"),
           ("Westreach", geometry([[square(0, 0, 10)]]), None, None)]
rows = ""
for name, geo, people, page in regions:
    rows += "<DataModelValues><DataModelValue>%s</DataModelValue>" % pieces(geo)
    rows += '<DataModelValue value="%s"/>' % name.replace("&", "&amp;")
    rows += ('<DataModelValue value="%s"/>' % people) if people else \
        '<DataModelValue missing="."/>'
    rows += ('<DataModelValue value="%s"/>' % page.replace("&", "&amp;")) if page else \
        '<DataModelValue missing="."/>'
    rows += "</DataModelValues>"
data = ('<GraphData><IQGraphData id="Data0"><EmbeddedData><Variables>'
        '<Variable id="A" name="_MAP_AREA_" kind="MapWKB"/><Variable id="L" name="REGION" '
        'kind="String"/><Variable id="P" name="POPULATION" label="People" kind="Numeric"/>'
        '<Variable id="U" name="_URL_" kind="String"/></Variables><ValuesList>%s</ValuesList>'
        '</EmbeddedData></IQGraphData></GraphData>' % rows)
body = ('<ChartDataList><ChartData id="ChartData0" DataID="Data0"><Roles>'
        '<Role kind="Spatial" VariableID="A"/><Role kind="Label" VariableID="L"/>'
        '<Role kind="Choro" VariableID="P" Statistic="Sum"/><Role kind="URL" VariableID="U"/>'
        '</Roles></ChartData></ChartDataList><ChartAreas><ChartArea><Charts>'
        '<MapChart id="Chart0"/></Charts></ChartArea></ChartAreas>')
open(work + "/map.xml", "w").write(head % (data, body))
# Geometry that does not read: a ring counting more points than there are.
bad = geometry([[square(0, 0, 10)]])
bad = bad[:16] + struct.pack("<I", 999) + bad[20:]
open(work + "/badmap.xml", "w").write((head % (data, body)).replace(pieces(geometry([[square(0, 0, 10)]])), pieces(bad)))
PY

"$qor" graph-image "$work/area.xml" --out "$work/area" --kind 12 --format svg \
  --map "$work/area.map" >/dev/null
"$qor" graph-image "$work/area.xml" --out "$work/area" --kind 12 --width 500 --height 300 \
  >/dev/null
# Lying area bars, as the chart element writes them: no kind needed.
sed 's|<Charts>|<Charts><AreaBar id="Chart0" Orientation="Horizontal"/>|' "$work/area.xml" \
  >"$work/lying.xml"
"$qor" graph-image "$work/lying.xml" --out "$work/lying" --format svg --map "$work/lying.map" \
  >/dev/null
"$qor" graph-image "$work/tile.xml" --out "$work/tile" --kind 14 --format svg \
  --map "$work/tile.map" >/dev/null
"$qor" graph-image "$work/tile.xml" --out "$work/tile" --kind 14 --format gif --width 400 \
  --height 300 >/dev/null
for name in bullet slider dial standing map; do
  "$qor" graph-image "$work/$name.xml" --out "$work/$name" --format svg --map "$work/$name.map" \
    >/dev/null
  "$qor" graph-image "$work/$name.xml" --out "$work/$name" --width 600 --height 400 >/dev/null
done
xmllint --noout "$work"/*.SVG
image_maps_check "$work"

"$py" - "$work" <<'PY'
import sys
import xml.etree.ElementTree as ET
from PIL import Image
work = sys.argv[1]
ns = "{http://www.w3.org/2000/svg}"
def check(cond, message):
    if not cond:
        print(message); sys.exit(1)
def areas(name):
    return [a.attrib for a in ET.parse("%s/%s.map.xhtml" % (work, name)).getroot()]
def svg(name):
    return ET.parse("%s/%s.SVG" % (work, name)).getroot()
def corners(coords):
    n = list(map(int, coords.split(",")))
    xs, ys = n[0::2], n[1::2]
    return min(xs), min(ys), max(xs), max(ys)

for name, size, fmt in (("area", (500, 300), "PNG"), ("tile", (400, 300), "GIF"),
                        ("bullet", (600, 400), "PNG"), ("map", (600, 400), "PNG")):
    im = Image.open("%s/%s.%s" % (work, name, fmt)); im.load()
    check(im.format == fmt and im.size == size, "%s: %s %s" % (name, im.format, im.size))

# Area bars: a bar per region as wide as its population, its sectors'
# incomes stacked in it; neighbours touch.
width = {"North": 200, "South": 250, "East": 150, "West": 90}
income = {("North", "Farming"): 35.5, ("North", "Industry"): 41, ("South", "Farming"): 28.25,
          ("South", "Services"): 52, ("East", "Industry"): 39, ("West", "Services"): 44.5}
def area_bars(name, lying):
    got = areas(name)
    check(len(got) == 6 and all(a["shape"] == "rect" for a in got), "area bars: %s" % got)
    spans, unit_h = {}, None
    for a in got:
        x0, y0, x1, y1 = map(int, a["coords"].split(","))
        if lying:
            x0, y0, x1, y1 = y0, x0, y1, x1
        region, rest = a["alt"].split(", ")
        sector, value = rest.split(": ")
        check(float(value) == income[(region, sector)], a["alt"])
        spans.setdefault(region, set()).add((x0, x1))
        unit_h = unit_h or (y1 - y0) / float(value)
        check(abs((y1 - y0) - float(value) * unit_h) <= 1.5, "length of %s" % a["alt"])
    check(all(len(s) == 1 for s in spans.values()), "pieces of a bar differ in width: %s" % spans)
    order = [spans[r].pop() for r in ("North", "South", "East", "West")]
    unit_w = (order[0][1] - order[0][0]) / 200
    for (x0, x1), region in zip(order, ("North", "South", "East", "West")):
        check(abs((x1 - x0) - width[region] * unit_w) <= 1.5, "width of %s: %s" % (region, x1 - x0))
    check(all(a[1] == b[0] for a, b in zip(order, order[1:])), "bars apart: %s" % order)
area_bars("area", False)
area_bars("lying", True)
rects = list(svg("area").iter(ns + "rect"))
check(len(rects) == 6, "area bar rects %d" % len(rects))

# Tiles: areas in proportion to the sales, the regions side by side.
sales = {"East, Chairs": 120.5, "East, Tables": 80, "West, Chairs": 95.25, "West, Tables": 150,
         "North, Lamps": 42}
got = areas("tile")
check(len(got) == 5 and all(a["shape"] == "poly" for a in got), "tiles: %s" % got)
sizes = {}
for a in got:
    name, value = a["alt"].split(": ")
    check(float(value) == sales[name], a["alt"])
    x0, y0, x1, y1 = corners(a["coords"])
    sizes[name] = (x1 - x0 + 2) * (y1 - y0 + 2)  # the gap of a pixel on each side
unit = sum(sizes.values()) / sum(sales.values())
for name, area in sizes.items():
    check(abs(area - sales[name] * unit) <= 0.03 * sales[name] * unit, "tile %s: %s" % (name, area))
fills = {p.find(ns + "title").text: p.get("fill") for p in svg("tile").iter(ns + "path")
         if p.find(ns + "title") is not None}
check(len(set(fills.values())) == 5, "tile colours %s" % fills)
check(len(list(svg("tile").iter(ns + "rect"))) == 0, "rects in a tile chart")

# KPI: the bullet's value bar reaches 72.5 on the scale of its ranges 0 to
# 100, the slider's marker stands at 40; the dial is not drawn as one.
got = areas("bullet")
check(len(got) == 1 and got[0]["shape"] == "rect" and got[0]["alt"] == "Score: 72.5", got)
x0, y0, x1, y1 = map(int, got[0]["coords"].split(","))
bands = [p for p in svg("bullet").iter(ns + "polygon") if p.get("fill") in
         ("#FF0000", "#FFFF00", "#008000")]
check([p.get("fill") for p in bands] == ["#FF0000", "#FFFF00", "#008000"], "ranges %s" % bands)
xs = [float(v.split(",")[0]) for p in bands for v in p.get("points").split()]
lo, hi = min(xs), max(xs)
check(abs(x0 - lo) <= 1 and abs((x1 - lo) / (hi - lo) - 0.725) < 0.01, "bullet %s" % got[0])
texts = [t.text for t in svg("bullet").iter(ns + "text")]
check("Satisfaction & loyalty" in texts, texts)
got = areas("slider")
check(len(got) == 1 and got[0]["shape"] == "circle" and got[0]["alt"] == "Score: 40", got)
x = int(got[0]["coords"].split(",")[0])
check(abs((x - lo) / (hi - lo) - 0.4) < 0.01, "slider at %s" % x)
# Standing: the bar rises from the bottom of the ranges to 30 of 100.
got = areas("standing")
check(len(got) == 1 and got[0]["alt"] == "Score: 30", got)
x0, y0, x1, y1 = map(int, got[0]["coords"].split(","))
bands = [p for p in svg("standing").iter(ns + "polygon") if p.get("fill") in
         ("#FF0000", "#FFFF00", "#008000")]
ys = [float(v.split(",")[1]) for p in bands for v in p.get("points").split()]
top, bottom = min(ys), max(ys)
check(abs(y1 - bottom) <= 1 and abs((bottom - y0) / (bottom - top) - 0.3) < 0.01, "standing %s" % got)
check("Score 30" in [t.text for t in svg("standing").iter(ns + "text")], "standing label")
check(areas("dial") == [] and "KPI" in [t.text for t in svg("dial").iter(ns + "text")], "dial")

# The map: one area per outline, squares that stay square, the island as
# a second area of its region, links and names escaped, the region without
# a value grey.
got = areas("map")
check([a["alt"] for a in got] == ["Northmoor: 1240", "Eastfen & Isle: 860", "Eastfen & Isle: 860",
                                  "Westreach"], [a["alt"] for a in got])
check([a.get("href") for a in got] == ["northmoor.html", "east.html?a=1&b=2",
                                       "east.html?a=1&b=2", None], got)
boxes = [corners(a["coords"]) for a in got]
for x0, y0, x1, y1 in boxes:
    check(0 <= x0 < x1 <= 640 and 0 <= y0 < y1 <= 480, "outside: %s" % (boxes,))
side = boxes[0][2] - boxes[0][0]
for (x0, y0, x1, y1), s in zip(boxes, (10, 10, 2, 10)):
    check(abs((x1 - x0) - side * s / 10) <= 1 and abs((y1 - y0) - side * s / 10) <= 1,
          "not square: %s" % (boxes,))
north, east, isle, west = boxes
check(abs(north[3] - west[1]) <= 1 and abs(north[0] - west[0]) <= 1, "north above west")
check(abs(east[0] - west[2]) <= 1 and abs(east[3] - west[3]) <= 1, "east beside west")
paths = [p for p in svg("map").iter(ns + "path") if p.find(ns + "title") is not None]
check(len(paths) == 4 and paths[3].get("fill") == "#DDDDDD" and paths[0].get("fill") !=
      paths[1].get("fill"), [p.get("fill") for p in paths])
PY

# Geometry that does not read: a message naming the file, a failure, no file.
if "$qor" graph-image "$work/badmap.xml" --out "$work/badmap" --map "$work/badmap.map" \
  >"$work/out" 2>"$work/err"; then
  echo "bad geometry was drawn"; exit 1
fi
grep -q "990-1280: The graph description $work/badmap.xml" "$work/err" || { cat "$work/err"; exit 1; }
if ls "$work" | grep -q "^badmap\.[A-Z]\|^badmap\.map"; then
  echo "files left behind:"; ls "$work"; exit 1
fi
echo ok
