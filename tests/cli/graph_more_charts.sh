#!/bin/sh
# Box, high-low, area bar, contour, tile, map, surface and 3-D scatter
# charts through qor graph-template build and qor graph describe, and a
# tile chart converted by qor graph-convert from a request and a CSV: the
# files are well-formed XML (xmllint) and each chart element carries what
# its template says.
set -eu
qor="$1"
examples="$2"
cases="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$qor" graph-template build "$cases/more.gts" --store "$work/s" >/dev/null
"$qor" graph describe more --store "$work/s" --data "$cases/more.csv" --out "$work/o" \
  --generic >/dev/null 2>"$work/more.err"
test ! -s "$work/more.err" || { cat "$work/more.err"; exit 1; }
"$qor" graph-convert "$examples/tiles.req" --store "$work/t" >/dev/null
"$qor" graph describe graph --store "$work/t" --data "$examples/tiles.csv" --out "$work/to" \
  --generic >/dev/null
xmllint --noout "$work/o/more.xml" "$work/to/graph.xml"

python3 - "$work/o/more.xml" "$work/to/graph.xml" <<'PY'
import sys
import xml.etree.ElementTree as ET
def check(cond, message):
    if not cond:
        print(message); sys.exit(1)

charts = ET.parse(sys.argv[1]).getroot().find(".//Charts")
kids = list(charts)
check([k.tag for k in kids] == ["BoxPlot", "HighLoPlot", "AreaBar", "Contour", "Tile", "Tile",
                                "MapChart", "Surface", "Plot", "Plot"],
      "chart elements: %s" % [k.tag for k in kids])
check([k.get("id") for k in kids] == ["Chart%d" % i for i in range(10)], "chart ids")
box, hilo, area, contour, tile1, tile2, mapc, surface, sc1, sc2 = kids

def children(e):
    return [(c.tag, dict(c.attrib)) for c in e]

check(box.get("BoxChartType") == "Quantile" and box.get("BoundaryPercentile") == "0"
      and box.get("ExcludeData") is None, "box: %s" % box.attrib)
check(children(box) == [
    ("JoinLine", {"LineVisible": "true", "LineColor": "CXFF 0 0", "LineThickness": "1px"}),
    ("Outline", {"LineColor": "CX 0 0FF"}),
    ("OutlierSymbol", {"MarkerSymbol": "NONE", "MarkerVisible": "false",
                       "MarkerColor": "CX 0 0FF"}),
    ("DataFill", {"FillColor": "CX 0 0FF"})], "box children: %s" % children(box))
check(hilo.get("ExcludeData") == "true" and hilo.get("HighLowType") == "HighAndLow",
      "high-low: %s" % hilo.attrib)
check(children(hilo) == [("DataMarker", {"MarkerSymbol": "DEFAULT", "MarkerVisible": "true"}),
                         ("DataFill", {"FillVisible": "false"})], "high-low children")
check(children(area) == [("Outline", {"LineVisible": "false"})], "area bar")
check(contour.get("ContourStyle") == "Areas" and contour.get("NumberOfLevels") is None,
      "contour: %s" % contour.attrib)
levels = contour.find("Levels")
check([l.text for l in levels] == ["0.5".ljust(32), "1".ljust(32), "1e+06".ljust(32)],
      "levels: %s" % [l.text for l in levels])
check(contour.find("Outline").get("LineColor") == "CX 0 0 0", "contour outline")
ramps = lambda t: [(r.get("NormalizedValue"), r.get("RampColor")) for r in t.find("ColorRamps")]
check(tile1.get("TileLayout") == "Standard" and tile1.get("IsSymmetric") is None, "tile 1")
check(ramps(tile1) == [("0", "CXFF 0 0"), ("0.333333", "CX 0FF 0"), ("0.666667", "CX 0 0FF"),
                       ("1", "CX 0 0 0")], "tile 1 ramps: %s" % ramps(tile1))
check(tile2.get("TileLayout") == "Flow" and tile2.get("Baseline") == "0"
      and tile2.get("IsSymmetric") == "true", "tile 2: %s" % tile2.attrib)
check(ramps(tile2) == [("0.1", "CXFF 0 0"), ("0.25", "CX 0FF 0"), ("0.9", "CX 0 0FF")],
      "tile 2 ramps: %s" % ramps(tile2))
# The map's fill comes without a finish; the tagset writes it whole.
check(children(mapc) == [("DataFill", {"FillColor": "CXFF 0 0", "FillPattern": "Empty"}),
                         ("Outline", {"LineThickness": "2px"}),
                         ("EmptyOutline", {"LineColor": "CX 0 0FF"}),
                         ("MapBar", {"BarShape": "Hexagon", "BarWidth": "50%"})],
      "map: %s" % children(mapc))
check(surface.get("NumberOfLevels") == "6" and surface.get("SurfaceStyle") == "GradientSmooth"
      and surface.get("GridStyle") == "None" and len(surface) == 0,
      "surface: %s" % surface.attrib)
check(children(sc1) == [("Needle", {"LineVisible": "true"}),
                        ("DataMarker", {"MarkerSymbol": "STAR", "MarkerVisible": "true"})],
      "scatter 1: %s" % children(sc1))
check(children(sc2) == [("DataMarker", {"MarkerSymbol": "BALLOON", "MarkerVisible": "true",
                                        "MarkerSize": "50%"})], "scatter 2")

tile = ET.parse(sys.argv[2]).getroot().find(".//Charts/Tile")
check(tile is not None, "no converted tile")
check(tile.get("Minlegendvalue") == "0" and tile.get("Maxlegendvalue") == "50",
      "converted tile: %s" % tile.attrib)
check(ramps(tile) == [("0", "CX 0 0FF"), ("25", "CX 0FF 0"), ("50", "CXFF 0 0")],
      "converted ramps: %s" % ramps(tile))
PY
echo ok
