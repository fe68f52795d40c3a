#!/bin/sh
# qor graph-convert with the map converter end to end: the example map in
# its three geometry modes (built from coordinates, asked of the map access
# module, delivered ready) with the same outline bytes per area, outlines
# decoded and measured, the stored map chart loaded in a new run, a block
# map's texts and view angles, labels and escaped links, and bad maps
# refused with a message and nothing stored.
set -eu
qor="$1"
examples="$2"
data="$3"
maps="$4"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cp "$examples/map.req" "$examples/isles.csv" "$work/"
for mode in access ready; do
  sed "s/^geometry = coordinates/geometry = $mode/" "$examples/map.req" >"$work/map_$mode.req"
done
"$qor" graph-convert "$work/map.req" "$work/map_access.req" "$work/map_ready.req" \
  --store "$work/s" --maps "$maps" --json --generic >"$work/modes.json"
"$qor" graph-template load GRAPH --store "$work/s" --json --generic >"$work/loaded.json"
"$qor" graph-template load GRAPH --store "$work/s" --dump --generic >"$work/loaded.txt"
"$qor" graph-convert "$data/kinds.req" "$data/same.req" "$data/above.req" \
  "$data/where.req" "$data/prism.req" --store "$work/k" --maps "$data" \
  --json --generic >"$work/kinds.json"

python3 - "$work/modes.json" "$work/loaded.json" "$work/kinds.json" <<'PY'
import json, math, struct, sys
modes = json.load(open(sys.argv[1]))["conversions"]
loaded = json.load(open(sys.argv[2]))
kinds = json.load(open(sys.argv[3]))["conversions"]

def fail(message):
    print(message); sys.exit(1)
def check(cond, message):
    if not cond: fail(message)
def attrs(o): return o["attributes"]

def decode(hexed):
    """Polygons of rings of points from the outline bytes; the size is checked."""
    b = bytes.fromhex(hexed)
    order, zero, kind, count = struct.unpack_from("<BBHi", b, 0)
    check((order, zero, kind) == (1, 0, 6), "collection header %r" % b[:8])
    at, polygons = 8, []
    for _ in range(count):
        order, zero, kind, rings = struct.unpack_from("<BBHi", b, at)
        check((order, zero, kind) == (1, 0, 3), "polygon header")
        at += 8
        poly = []
        for _ in range(rings):
            n, pad = struct.unpack_from("<ii", b, at)
            at += 8
            pts = [struct.unpack_from("<dd", b, at + 16 * i) for i in range(n)]
            at += 16 * n
            check(pts[0] == pts[-1], "ring not closed: %s" % pts)
            poly.append(pts)
        polygons.append(poly)
    check(at == len(b), "outline of %d bytes read as %d" % (len(b), at))
    return polygons

def measure(polygons):
    """Area (holes taken away) and centroid, by the shoelace formula."""
    area = cx = cy = 0.0
    for poly in polygons:
        for k, ring in enumerate(poly):
            edges = list(zip(ring, ring[1:]))
            cross = [x0 * y1 - x1 * y0 for (x0, y0), (x1, y1) in edges]
            a = sum(cross) / 2
            rx = sum((p0[0] + p1[0]) * c for (p0, p1), c in zip(edges, cross)) / (6 * a)
            ry = sum((p0[1] + p1[1]) * c for (p0, p1), c in zip(edges, cross)) / (6 * a)
            w = abs(a) * (1 if k == 0 else -1)
            area += w; cx += w * rx; cy += w * ry
    return area, (cx / area, cy / area)

def close(a, b): return abs(a - b) < 1e-9

# The three modes: one row per map area in map order, the same bytes.
check(len(modes) == 3, "three conversions")
rows = [c["data"]["rows"] for c in modes]
for c in modes:
    check(c["messages"] == [], "messages %s" % c["messages"])
    check(c["calls"] == ["338x5", "298", "435", "422", "329x4", "299", "428"], c["calls"])
check([r[0] for r in rows[0]] == [r[0] for r in rows[1]] == [r[0] for r in rows[2]],
      "outline bytes differ between the modes")
check([r[2] for r in rows[0]] == ["Northmoor", "Eastfen", "Southholm", "Westreach"], "labels")
check([r[2] for r in rows[2]] == [r[2] for r in rows[0]], "ready-mode labels")
check([r[1] for r in rows[0]] == [0, 0, 0, 1] and rows[0][3][3] == ".", "empty area")
check([r[3] for r in rows[0]][:3] == [1240, 860, 3310], "values")
check([r[4] for r in rows[0]] == ['href="northmoor.html"', 'href="east fen.html"',
                                  'href="south&amp;holm.html"', ""], "links %s" % [r[4] for r in rows[0]])
cols = modes[0]["data"]["columns"]
check([(c["name"], c["type"]) for c in cols] == [("_MAP_AREA_", 17), ("_EMPTY_", 3),
      ("_LABEL_", 20), ("POPULATION", 5), ("_URL_", 20)], "columns %s" % cols)
check(cols[2]["label"] == "REGION" and cols[3]["label"] == "People living there", "labels")
check(modes[2]["data"]["columns"][0]["name"] == "REGION", "ready mode names the spatial column")
north = decode(rows[0][0][0])
check(len(north) == 1 and len(north[0]) == 2, "a square with a lake: one polygon, two rings")
area, (x, y) = measure(north)
check(close(area, 12) and close(x, 2) and close(y, 8), "Northmoor %s %s %s" % (area, x, y))
east = decode(rows[0][1][0])
check(len(bytes.fromhex(rows[0][1][0])) == 88, "a triangle is 88 bytes")
area, (x, y) = measure(east)
check(close(area, 6) and close(x, 16 / 3) and close(y, 7), "Eastfen %s %s %s" % (area, x, y))
south = decode(rows[0][2][0])
check(len(south) == 2 and len(south[1][0]) == 5, "an island: two polygons, the closed one not closed again")

# The stored chart in a new run.
root = modes[0]["tree"]
check(loaded == root, "loaded tree differs")
check(attrs(root)["1492"] == attrs(root)["1493"] == attrs(root)["1494"] == 720, "angles 720")
chart = attrs(root)["1436"][0]
check(chart["class"] == "TEMPLATE.MAPCHART" and attrs(chart)["103"] == 5, "map chart")
roles = [attrs(r)["1124"] for r in attrs(attrs(root)["1437"][0])["1578"]]
check(roles == [10, 22, 18, 16, 13], "roles %s" % roles)
levels = attrs(attrs(attrs(root)["1437"][0])["1578"][3])
check(levels["3378"] == 2 and levels["2001"] == [1000, 2000, 3000] and levels["2000"] == 3,
      "listed levels %s" % levels)
check(attrs(root)["616"] == "Map chart definition" and attrs(root)["1465"] == 1, "root texts")

# A block map: texts, block width, shape and the view point (0.5, 0.5, 0).
block, same, above, where, prism = kinds
br = block["tree"]
bc = attrs(attrs(br)["1436"][0])
check(bc["1559"] == 4 and bc["2956"] == "blocks" and bc["2080"] == "SAME", "block texts %s" % bc)
check(bc["2949"] == "outline" and bc["4659"] == "four" and "2272" not in bc, "second text wins")
check("1562" in bc, "block width")
check(attrs(br)["1494"] == 0 and attrs(br)["1493"] == 0, "view angles")
check(close(attrs(br)["1492"], -math.degrees(math.atan(2.5 / 3))), "tilt %s" % attrs(br)["1492"])
check([attrs(r)["1124"] for r in attrs(attrs(br)["1437"][0])["1578"]] == [10, 18, 12, 13],
      "block roles")
brows = block["data"]["rows"]
check([r[1] for r in brows] == ["1       /A B", "2       /C D"], "labels %s" % [r[1] for r in brows])
check(brows[0][3] == 'href="a&quot;b&lt;c&gt;.html"', "escaped link %s" % brows[0][3])
tri = decode(brows[0][0])
area, (x, y) = measure(tri)
check(close(area, 6) and close(x, 4 / 3) and close(y, 1), "triangle %s %s %s" % (area, x, y))
hole = decode(brows[1][0])
check(len(hole) == 1 and len(hole[0]) == 2, "a leading separator leaves no empty polygon")
area, (x, y) = measure(hole)
check(close(area, 12) and close(x, 2) and close(y, 2), "square with a hole %s" % area)
sr = same["tree"]
check(not any(k in attrs(sr) for k in ("1492", "1493", "1494")), "kind 2 has no view angles")
check(attrs(attrs(sr)["1436"][0])["2272"] == 1, "SAME on kind 2")
check([r[0] for r in same["data"]["rows"]] == [r[0] for r in brows], "access mode finds A+B")
ar = attrs(above["tree"])
check([r[0] for r in where["data"]["rows"]] == ["", brows[1][0]], "WHERE keeps area 2 only")
pc = prism["data"]["columns"]
check([(x["name"], x["type"]) for x in pc] == [("_MAP_AREA_", 17), ("_EMPTY_", 3), ("_LABEL_", 20),
      ("VALUE", 5), ("_EMPTY__3", 3), ("NAME", 6)], "prism columns %s" % pc)
check([r[3:] for r in prism["data"]["rows"]] == [[10, 0, "A B"], [20, 0, "C+D"]], "second response")
proles = [attrs(x) for x in attrs(attrs(prism["tree"])["1437"][0])["1578"]]
check([x["1124"] for x in proles] == [10, 22, 18, 11, 22, 16], "prism roles")
check("3378" not in proles[3] and proles[5]["2001"] == ["A B", "C+D"] and proles[5]["1551"] == 4,
      "levels go to the second response of a prism map")
check(ar["1494"] == 720 and ar["1492"] == 0 and ar["1493"] == 0, "straight above %s" % ar)
check(ar["6110"] == "extra" and ar["6111"] == 1, "kind-1 text and flag")
check("6110" not in attrs(br), "no kind-1 text on a block map")
PY

# Identification values in the area labels through their formats: a date
# and a text cut to its width; a format the host does not know leaves the
# number as it is.
"$qor" graph-convert "$data/formats.req" "$data/unknown_format.req" --store "$work/f" \
  --maps "$data" --json --generic >"$work/formats.json"
python3 - "$work/formats.json" <<'PY'
import json, sys
got = [[row[1] for row in c["data"]["rows"]] for c in json.load(open(sys.argv[1]))["conversions"]]
want = [["70-01-02/A", "70-01-03/C"], ["1       /A B", "2       /C D"]]
if got != want:
    print("formatted labels %s" % got); sys.exit(1)
PY

# Patterns of a block map: the map-area patterns apart from the others,
# the first of them the chart's pattern object (kept in the store); with a
# second response the map-area patterns are the first list and the others
# the second.
sed 's/^response = VALUE$/response = VALUE\nresponse2 = NAME/' "$data/patterns.req" \
  >"$work/patterns2.req"
printf '\n[levels response2]\nlisted = "A B"\n' >>"$work/patterns2.req"
cp "$data/cases.csv" "$work/"
"$qor" graph-convert "$data/patterns.req" "$work/patterns2.req" --store "$work/p" \
  --maps "$data" --json --generic >"$work/patterns.json"
"$qor" graph-template load GRAPH --store "$work/p" --json --generic >"$work/patterns_loaded.json"
python3 - "$work/patterns.json" "$work/patterns_loaded.json" <<'PY'
import json, sys
one, two = json.load(open(sys.argv[1]))["conversions"]
loaded = json.load(open(sys.argv[2]))
def check(cond, message):
    if not cond: print(message); sys.exit(1)
def attrs(o): return o["attributes"]
def patterns(root, key):
    return [{k: v.rstrip() for k, v in attrs(p).items() if k != "138"} for p in attrs(root)[key]]
check(one["messages"] == [] and two["messages"] == [], "messages")
root = one["tree"]
check(attrs(root)["1741"] == 2 and patterns(root, "1742") == [{"627": "red"}, {"627": "green"}],
      "the first two ordinary patterns %s" % attrs(root)["1742"])
check(attrs(root)["3643"] == 0, "no second list")
shared = attrs(attrs(root)["1436"][0])["2901"]
check(shared["class"] == "TEMPLATE.PATTERN" and attrs(shared) == {"627": "blue", "2206": "MSOLID"},
      "the chart's pattern object %s" % shared)
check(attrs(attrs(loaded)["1436"][0])["2901"] == shared, "the pattern object stored")
root = two["tree"]
check("2901" not in attrs(attrs(root)["1436"][0]), "no pattern object with a second response")
check(attrs(root)["1741"] == 2 and
      patterns(root, "1742") == [{"627": "blue", "2206": "MSOLID"}, {"2206": "M1"}],
      "map-area patterns first %s" % attrs(root)["1742"])
check(attrs(root)["3643"] == 3 and
      patterns(root, "3644") == [{"627": "red"}, {"627": "green"}, {"627": "yellow"}],
      "the others in the second list %s" % attrs(root)["3644"])
PY

# Every named format of the host in the area labels (the code's values 1
# and 2 as days, dollars, percentages, ...; labels take no decimals).
cat >"$work/named_formats.txt" <<'EOF'
date9. 02JAN1970/A 03JAN1970/C
mmddyy10. 01/02/1970/A 01/03/1970/C
ddmmyy8. 02/01/70/A 03/01/70/C
year4. 1970/A 1970/C
monyy7. JAN1970/A JAN1970/C
dollar6.2 $1/A $2/C
comma6. 1/A 2/C
percent6. 100%/A 200%/C
best4. 1/A 2/C
EOF
requests=""
while read -r format _; do
  sed "s/^format = yymmdd8\.$/format = $format/" "$data/formats.req" >"$work/format_$format.req"
  requests="$requests $work/format_$format.req"
done <"$work/named_formats.txt"
# shellcheck disable=SC2086
"$qor" graph-convert $requests --store "$work/nf" --maps "$data" --json --generic \
  >"$work/named_formats.json"
python3 - "$work/named_formats.json" "$work/named_formats.txt" <<'PY'
import json, sys
got = [[row[1] for row in c["data"]["rows"]] for c in json.load(open(sys.argv[1]))["conversions"]]
want = [line.split()[1:] for line in open(sys.argv[2])]
if got != want:
    print("labels through named formats %s" % got); sys.exit(1)
PY

# The dump of the loaded chart names the map chart.
grep -q "TEMPLATE.MAPCHART Map" "$work/loaded.txt"

# Bad maps: a message naming them, a non-zero exit and nothing stored.
for req in escape missing badfile split; do
  if "$qor" graph-convert "$data/$req.req" --store "$work/bad_$req" --maps "$data" \
      >"$work/$req.out" 2>&1; then
    echo "$req was converted"; cat "$work/$req.out"; exit 1
  fi
  if [ -d "$work/bad_$req" ] && [ -n "$(ls "$work/bad_$req")" ]; then
    echo "$req stored something"; exit 1
  fi
done
grep -q '"\.\./codes" is not a plain name' "$work/escape.out" || grep -q "'../codes'" "$work/escape.out"
grep -q "nowhere" "$work/missing.out"
grep -q "bad_map.csv:3" "$work/badfile.out"
grep -q "split.csv:7" "$work/split.out"
echo ok
