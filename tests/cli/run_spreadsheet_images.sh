#!/bin/sh
# qor run --dest spreadsheet --image: every picture goes under each table as
# a drawing of its sheet. The package is read back with python's zipfile
# (media, drawings, relations, content types), each media entry decodes to
# its source's pixel size, openpyxl finds the pictures below the tables and
# still reads the cells, and LibreOffice converts the workbook. A missing
# file is named and the workbook is written without it; an SVG picture is
# left out with a warning; a tagset cannot pack a file of its choosing.
set -eu
qor="$1"
root="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export TMPDIR="$work/tmp"
mkdir -p "$TMPDIR"
py=/usr/bin/python3
cd "$root"
"$qor" compile examples/xlsx.tpl --store "$work/store" --generic >/dev/null

# Pictures at 96 dpi (a PNG without a resolution counts as 96) of three
# types and distinct sizes, and a data file of
# two by-groups (each its own sheet).
"$py" - "$work" <<'EOF'
import sys
from PIL import Image
w = sys.argv[1]
Image.new("RGB", (120, 45), (200, 30, 30)).save(w + "/a.png")
Image.new("RGB", (64, 41), (30, 200, 30)).save(w + "/b.jpg", dpi=(96, 96))
Image.new("P", (33, 70)).save(w + "/c.gif")
EOF
printf '<svg xmlns="http://www.w3.org/2000/svg" width="30" height="20"/>' >"$work/d.svg"
cat >"$work/data.csv" <<EOF
region,name,price
East,alpha,1.50
East,beta,2.25
West,gamma,3.00
EOF
"$qor" run "$work/data.csv" --dest spreadsheet --store "$work/store" --out "$work/out" \
  --by region --image "$work/a.png" --image "$work/b.jpg" --image "$work/c.gif" \
  --generic >"$work/stdout" 2>"$work/err"
[ "$(cat "$work/stdout")" = "$work/out/data.xlsx" ] || { echo "printed: $(cat "$work/stdout")"; exit 1; }
[ -z "$(ls -A "$TMPDIR")" ] || { echo "temporary files left: $(ls -A "$TMPDIR")"; exit 1; }
! grep -q '990-1151' "$work/err" || { echo "warnings: $(cat "$work/err")"; exit 1; }

# The whole package: for each sheet its drawing with the pictures of its
# table in order, extents of the pixel sizes x 9525, every relation
# resolving, media decoding to the sources' sizes.
check() {  # workbook, expected pictures per sheet (file names, comma-separated)
"$py" - "$1" "$2" "$work" <<'EOF'
import io, posixpath, sys, zipfile
import xml.etree.ElementTree as ET
import openpyxl
from PIL import Image

book, wanted, work = sys.argv[1], sys.argv[2].split(","), sys.argv[3]
sizes = {n: Image.open(work + "/" + n).size for n in wanted}
NS = {"x": "http://schemas.openxmlformats.org/spreadsheetml/2006/main",
      "xdr": "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing",
      "a": "http://schemas.openxmlformats.org/drawingml/2006/main",
      "rel": "http://schemas.openxmlformats.org/package/2006/relationships",
      "ct": "http://schemas.openxmlformats.org/package/2006/content-types"}
R = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}"

def rels(z, part):
    path = posixpath.join(posixpath.dirname(part), "_rels", posixpath.basename(part) + ".rels")
    out = {}
    for r in ET.fromstring(z.read(path)).findall("rel:Relationship", NS):
        target = posixpath.normpath(posixpath.join(posixpath.dirname(part), r.get("Target")))
        assert target in z.namelist(), (part, target)  # every relation resolves
        out[r.get("Id")] = (r.get("Type").rsplit("/", 1)[1], target)
    return out

with zipfile.ZipFile(book) as z:
    names = z.namelist()
    types = ET.fromstring(z.read("[Content_Types].xml"))
    defaults = {d.get("Extension"): d.get("ContentType") for d in types.findall("ct:Default", NS)}
    overrides = {o.get("PartName"): o.get("ContentType") for o in types.findall("ct:Override", NS)}
    media = [n for n in names if n.startswith("xl/media/")]
    for n in media:
        ext = n.rsplit(".", 1)[1]
        assert defaults.get(ext) == {"png": "image/png", "jpeg": "image/jpeg",
                                     "gif": "image/gif"}[ext], (n, defaults)
    sheets = sorted(n for n in names if n.startswith("xl/worksheets/sheet"))
    assert len(sheets) == 2, sheets
    seen = 0
    for sheet in sheets:
        root = ET.fromstring(z.read(sheet))
        last_row = max(int(r.get("r")) for r in root.iter("{%s}row" % NS["x"]))
        link = root.find("x:drawing", NS)
        assert link is not None, sheet
        kind, drawing = rels(z, sheet)[link.get(R + "id")]
        assert kind == "drawing", kind
        assert overrides.get("/" + drawing) == \
            "application/vnd.openxmlformats-officedocument.drawing+xml", drawing
        targets = rels(z, drawing)
        anchors = ET.fromstring(z.read(drawing)).findall("xdr:oneCellAnchor", NS)
        assert len(anchors) == len(wanted), (sheet, len(anchors))
        row = last_row  # pictures start in the first row after the table
        for anchor, name in zip(anchors, wanted):
            assert anchor.find("xdr:from/xdr:col", NS).text == "0"
            at = int(anchor.find("xdr:from/xdr:row", NS).text)
            assert at >= row, (sheet, name, at, row)
            w, h = sizes[name]
            ext = anchor.find("xdr:ext", NS)
            assert (int(ext.get("cx")), int(ext.get("cy"))) == (w * 9525, h * 9525), (name, ext.attrib)
            kind, target = targets[anchor.find("xdr:pic/xdr:blipFill/a:blip", NS).get(R + "embed")]
            assert kind == "image", kind
            assert Image.open(io.BytesIO(z.read(target))).size == (w, h), (name, target)
            row = at + (h + 19) // 20  # the rows a picture covers stay empty
            seen += 1
    assert len(media) == seen, (media, seen)

wb = openpyxl.load_workbook(book)
assert len(wb.sheetnames) == 2, wb.sheetnames
values = [c.value for ws in wb for r in ws.iter_rows() for c in r if c.value is not None]
for want in ["alpha", "beta", "gamma", 1.5, 2.25, 3]:
    assert want in values, (want, values)
for ws in wb:
    data_rows = max(c.row for r in ws.iter_rows() for c in r if c.value is not None)
    assert len(ws._images) == len(wanted), (ws.title, len(ws._images))
    for image in ws._images:
        assert image.anchor._from.row >= data_rows, (ws.title, image.anchor._from.row, data_rows)
EOF
}
check "$work/out/data.xlsx" a.png,b.jpg,c.gif

# LibreOffice converts the workbook with its pictures.
if command -v soffice >/dev/null 2>&1; then
  HOME="$work/home" soffice --headless --convert-to ods --outdir "$work/lo" \
    "$work/out/data.xlsx" >/dev/null 2>&1
  "$py" - "$work/lo/data.ods" <<'EOF'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    pictures = [n for n in z.namelist() if n.startswith("Pictures/")]
    content = z.read("content.xml").decode()
assert len(pictures) >= 3, pictures
assert "gamma" in content and content.count("<draw:frame") >= 6, content.count("<draw:frame")
EOF
fi

# A missing file is named; an SVG picture is left out with a warning; the
# workbook holds the others.
"$qor" run "$work/data.csv" --dest spreadsheet --store "$work/store" --out "$work/miss" \
  --by region --image "$work/a.png" --image "$work/gone.png" --image "$work/d.svg" \
  --image "$work/c.gif" --generic >/dev/null 2>"$work/err"
grep -qF "990-464: The image $work/gone.png cannot be measured" "$work/err" ||
  { echo "no message for the missing file: $(cat "$work/err")"; exit 1; }
grep -qF "the picture $work/d.svg of type svg cannot be shown in a workbook" "$work/err" ||
  { echo "no warning for the SVG picture: $(cat "$work/err")"; exit 1; }
check "$work/miss/data.xlsx" a.png,c.gif

# pkg:add_file takes only files the run's image events named or files in the
# temporary directory: a tagset naming another file fails the run.
sed 's|^    pkg:close()|    pkg:add_file("xl/media/x.png", "/etc/hostname")|' examples/xlsx.lua \
  >"$work/steal.lua"
if "$qor" run "$work/data.csv" --dest spreadsheet --tagset "$work/steal.lua" --out "$work/s" \
    --image "$work/a.png" 2>"$work/err"; then
  echo "a tagset packed a file of its choosing"; exit 1
fi
grep -qF 'the file "/etc/hostname" is not one this run may add' "$work/err" ||
  { echo "no refusal: $(cat "$work/err")"; exit 1; }
[ -z "$(ls -A "$work/s")" ] || { echo "left $(ls -A "$work/s")"; exit 1; }
