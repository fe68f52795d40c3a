#!/bin/sh
# qor graph run: a converted bar chart over rows with links written by the
# example HTML tagset into index.html. The page has an <img> whose PNG
# decodes at the width and height it gives and a <map> with one <area> per
# bar carrying the rows' links (html.parser); html-validate accepts the
# page; with --image-type svg the image passes xmllint with one rect per
# bar; headless Chromium loads the page with the image at its size and the
# areas in its DOM. A client device embeds the description as the
# parameters of an object, with --accessible followed by its words and
# rows. Bad graph names are refused with a message and nothing written
# outside the output folder.
set -eu
qor="$1"
cases="$2"
validator="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

(cd "$cases" && "$qor" graph-convert bars.req --store "$work/store" --generic >/dev/null)
python3 - "$work/rows.csv" <<'PY'
import sys
rows = [("Chairs", "200.50", "https://example.org/p?c=chairs&x=1"),
        ("Desks & Tables", "150.00", "https://example.org/p?c=desks"),
        ("Lamps", "75.25", "https://example.org/p?c=lamps"),
        ("Stra\u00dfe", "12.00", "https://example.org/p?c=strasse")]
with open(sys.argv[1], "w", encoding="utf-8") as f:
    f.write("Product,Sales,__FREQ__,HTML_URL\n")
    for product, sales, link in rows:
        f.write("%s,%s,1,%s\n" % (product, sales, link))
PY

"$qor" graph run GRAPH --store "$work/store" --data "$work/rows.csv" --out "$work/png" \
  --size 500x320 --title "Sales by product" --border --generic >"$work/png.out" 2>&1 ||
  { echo "qor graph run failed:"; cat "$work/png.out"; exit 1; }
"$qor" graph run GRAPH --store "$work/store" --data "$work/rows.csv" --out "$work/svg" \
  --image-type svg --generic >"$work/svg.out" 2>&1 ||
  { echo "qor graph run --image-type svg failed:"; cat "$work/svg.out"; exit 1; }

python3 - "$work" <<'PY'
import struct, sys, zlib
from html.parser import HTMLParser

work = sys.argv[1]
links = ["https://example.org/p?c=chairs&x=1", "https://example.org/p?c=desks",
         "https://example.org/p?c=lamps", "https://example.org/p?c=strasse"]

class Page(HTMLParser):
    def __init__(self):
        super().__init__()
        self.images, self.maps, self.areas, self.titles, self.in_title = [], [], [], [], False
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "img":
            self.images.append(a)
        elif tag == "map":
            self.maps.append(a["name"])
        elif tag == "area":
            self.areas.append(a)
        elif tag == "p" and a.get("class") == "systemtitle":
            self.in_title = True
    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)
    def handle_data(self, data):
        if self.in_title:
            self.titles.append(data)
            self.in_title = False

def png_size(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "no PNG signature"
    at, idat, size = 8, b"", None
    while at < len(data):
        n, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + n]
        assert zlib.crc32(kind + body) & 0xffffffff == struct.unpack(">I", data[at + 8 + n:at + 12 + n])[0]
        if kind == b"IHDR":
            size = struct.unpack(">II", body[:8])
        if kind == b"IDAT":
            idat += body
        at += 12 + n
    w, h = size
    assert len(zlib.decompress(idat)) == h * (1 + 3 * w), "rows do not decode"
    try:
        from PIL import Image
        with Image.open(path) as im:
            im.load()
            assert im.size == (w, h), im.size
    except ImportError:
        pass
    return w, h

for kind in ("png", "svg"):
    p = Page()
    p.feed(open(f"{work}/{kind}/index.html", encoding="utf-8").read())
    assert len(p.images) == 1, p.images
    img = p.images[0]
    assert img["src"] == f"graph.{kind}", img
    assert img["alt"] == "Bar chart of Product", img
    # One map, named by the image, one area per bar with the row's link.
    assert len(p.maps) == 1 and img["usemap"] == "#" + p.maps[0], (p.maps, img)
    assert [a.get("href") for a in p.areas] == links, p.areas
    assert all(a["shape"] == "rect" and len(a["coords"].split(",")) == 4 for a in p.areas)
    if kind == "png":
        assert p.titles == ["Sales by product"], p.titles
        assert (int(img["width"]), int(img["height"])) == (500, 320), img
        assert png_size(f"{work}/png/graph.png") == (500, 320)
        for a in p.areas:
            x0, y0, x1, y1 = map(int, a["coords"].split(","))
            assert 0 <= x0 < x1 <= 500 and 0 <= y0 < y1 <= 320, a
    else:
        assert (int(img["width"]), int(img["height"])) == (640, 480), img
print("graph run: image, map and areas as expected")
PY

# The SVG image: a well-formed document with one rect per bar.
xmllint --noout "$work/svg/graph.svg"
bars="$(xmllint --xpath 'count(//*[local-name()="rect"])' "$work/svg/graph.svg")"
[ "$bars" = 4 ] || { echo "the SVG has $bars bars, not 4"; exit 1; }
xmllint --html --noout "$work/png/index.html"
# The renderer writes map areas in their XML form (<area .../>), which the
# HTML syntax accepts as well.
printf '{"extends": ["html-validate:recommended"], "rules": {"void-style": "off"}}\n' \
  >"$work/.htmlvalidate.json"
(cd "$work" && "$validator" png/index.html svg/index.html) ||
  { echo "html-validate refused the pages"; exit 1; }

# Headless Chromium: the image loads at its size, the areas are in the DOM.
if command -v chromium >/dev/null 2>&1; then
  cat >"$work/png/check.html" <<'HTML'
<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>check</title></head><body>
<iframe id="f" src="index.html"></iframe>
<script>
document.getElementById("f").addEventListener("load", () => {
  const d = document.getElementById("f").contentDocument;
  const img = d.querySelector("img");
  const done = () => {
    const out = document.createElement("pre");
    out.id = "result";
    out.textContent = img.naturalWidth + "x" + img.naturalHeight + " " +
      d.querySelectorAll("map area[href]").length;
    document.body.appendChild(out);
  };
  if (img.complete) done(); else img.addEventListener("load", done);
});
</script></body></html>
HTML
  timeout 120 chromium --headless --no-sandbox --disable-gpu --allow-file-access-from-files \
    --virtual-time-budget=5000 --dump-dom "file://$work/png/check.html" >"$work/dom.html" \
    2>"$work/chromium.log" || { echo "chromium failed:"; cat "$work/chromium.log"; exit 1; }
  grep -q '<pre id="result">500x320 4</pre>' "$work/dom.html" ||
    { echo "chromium did not find the image and its areas:"; cat "$work/dom.html"; exit 1; }
fi

# The image type decides what is drawn: GIF as a GIF under graph.gif; a
# type the renderer cannot draw as a PNG under graph.png, with a message.
# Without --border the page has no frame around the image.
for type in gif bmp; do
  "$qor" graph run GRAPH --store "$work/store" --data "$work/rows.csv" --out "$work/$type" \
    --image-type "$type" --size 300x200 --generic >"$work/$type.out" 2>&1 ||
    { echo "qor graph run --image-type $type failed:"; cat "$work/$type.out"; exit 1; }
done
grep -q "990-1440" "$work/bmp.out" || { echo "no message for the BMP type:"; cat "$work/bmp.out"; exit 1; }
if grep -q "990-1440" "$work/gif.out"; then echo "a GIF drew a message"; exit 1; fi
python3 - "$work" <<'PY'
import struct, sys
work = sys.argv[1]
gif = open(f"{work}/gif/graph.gif", "rb").read()
assert gif[:6] in (b"GIF87a", b"GIF89a"), gif[:6]
assert struct.unpack("<HH", gif[6:10]) == (300, 200), struct.unpack("<HH", gif[6:10])
png = open(f"{work}/bmp/graph.png", "rb").read()
assert png[:8] == b"\x89PNG\r\n\x1a\n"
assert struct.unpack(">II", png[16:24]) == (300, 200)
import os
assert not os.path.exists(f"{work}/bmp/graph.bmp")
page = open(f"{work}/gif/index.html", encoding="utf-8").read()
assert 'src="graph.gif"' in page and 'class="graph-border"' not in page, page
assert 'class="graph-border"' in open(f"{work}/png/index.html", encoding="utf-8").read()
print("graph run: image types and the border as expected")
PY

# A client device: the page embeds the graph as an applet object whose
# GraphXMLParam parameters join into the graph's description (well-formed
# XML with every row), XMLPARMCOUNT counting them (an ActiveX control's
# object carries its class identifier); with --accessible the
# description in words and a table of every row follow the object.
# The device's name is taken in any letter case.
for mode in java activex accessible; do
  flag="" device="$mode"
  [ "$mode" = accessible ] && flag="--accessible" device=Java
  "$qor" graph run GRAPH --store "$work/store" --data "$work/rows.csv" --out "$work/$mode" \
    --device "$device" $flag --generic >"$work/$mode.out" 2>&1 ||
    { echo "qor graph run --device $device $flag failed:"; cat "$work/$mode.out"; exit 1; }
  xmllint --html --noout "$work/$mode/index.html"
done
python3 - "$work" <<'PY'
import html, sys
import xml.etree.ElementTree as ET
from html.parser import HTMLParser

work = sys.argv[1]
products = ["Chairs", "Desks & Tables", "Lamps", "Stra\u00dfe"]
sales = ["200.50", "150.00", "75.25", "12.00"]

class Page(HTMLParser):
    def __init__(self):
        super().__init__()
        self.objects, self.params, self.depth, self.words, self.rows = [], {}, 0, [], []
        self.in_object = False
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "object":
            self.objects.append(a)
            self.in_object = True
        elif tag == "param" and self.in_object:
            self.params[a["name"]] = a["value"]
        elif tag == "div" and a.get("class") == "graph-description":
            self.depth = 1
        elif tag == "div" and self.depth:
            self.depth += 1
        elif tag == "tr" and self.depth:
            self.rows.append([])
    def handle_endtag(self, tag):
        if tag == "object":
            self.in_object = False
        elif tag == "div" and self.depth:
            self.depth -= 1
    def handle_data(self, data):
        if self.depth:
            self.words.append(data)
            if self.rows and data.strip():
                self.rows[-1].append(data)

for mode in ("java", "activex", "accessible"):
    p = Page()
    p.feed(open(f"{work}/{mode}/index.html", encoding="utf-8").read())
    assert len(p.objects) == 1, p.objects
    if mode == "activex":
        assert p.objects[0].get("classid", "").startswith("CLSID:"), p.objects
    else:
        assert p.objects[0].get("type") == "application/x-java-applet", p.objects
        assert p.params.get("CODE"), p.params.keys()
    assert p.params.get("XMLPARMCOUNT") == "3", p.params.get("XMLPARMCOUNT")
    pieces = [p.params.get("GraphXMLParam%d" % n) for n in (1, 2, 3)]
    assert None not in pieces and "GraphXMLParam4" not in p.params, sorted(p.params)
    root = ET.fromstring("".join(pieces))
    # Values on the client road are rendered once more for the control.
    values = [html.unescape(v.get("value")) for v in root.iter("DataModelValue")]
    for product, amount in zip(products, sales):
        at = values.index(product)
        assert float(values[at + 1]) == float(amount), (product, values)
    text = " ".join(p.words)
    if mode != "accessible":
        assert not p.words, text
        continue
    assert "vertical bar chart" in text.lower(), text
    assert [r[0] for r in p.rows[1:]] == products, p.rows
    assert [float(r[1]) for r in p.rows[1:]] == [float(a) for a in sales], p.rows
print("graph run: client object and accessible description as expected")
PY

# Bad names: refused with the message, nothing written anywhere.
for name in "../GRAPH" "a/b" "a\\b" "two words" ".." " "; do
  if "$qor" graph run "$name" --store "$work/store" --data "$work/rows.csv" --out "$work/bad" \
    >"$work/bad.out" 2>&1; then
    echo "the name '$name' was taken"; exit 1
  fi
  grep -q "990-1442" "$work/bad.out" || { echo "no refusal for '$name':"; cat "$work/bad.out"; exit 1; }
done
[ ! -e "$work/bad" ] || { echo "a refused run wrote $work/bad"; exit 1; }
[ ! -e "$work/graph.png" ] || { echo "a refused run wrote beside the output"; exit 1; }
echo "graph run: bad names refused"
