#!/bin/sh
# qor run --dest spreadsheet: the example Lua tagset (stored as tagsets.xlsx)
# writes OUT/<data>.xlsx. Every part parses as XML; a spreadsheet reader reads
# every cell back exactly (numbers as the field's double with the column's
# format, texts as the field, nothing for empty fields), titles, by-lines and
# footnotes; LibreOffice converts the workbook to the same fields. Bad output
# folders, failing tagsets and unsafe settings leave no workbook, and the
# run's temporary folders are gone afterwards.
set -eu
qor="$1"
root="$2"  # the project root: the stored script names its file from there
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export TMPDIR="$work/tmp"
mkdir -p "$TMPDIR"
# The system python has the spreadsheet reader (python3-openpyxl).
py=/usr/bin/python3
cd "$root"
"$qor" compile examples/xlsx.tpl --store "$work/store" --generic >/dev/null

# Specials, 4-byte UTF-8, a line break in a field, texts that look like
# numbers and formulas, decimals, the largest exact integer, a 20-digit
# integer (a text by the CSV rule), empty cells, control characters, a long
# by-group value and three by-groups.
long=$(printf 'L%.0s' $(seq 1 300))
ctl=$(printf 'a\001b\037c')
emoji=$(printf '\360\237\230\200')  # a 4-byte UTF-8 character
cat >"$work/data.csv" <<EOF
region,name,price,count,big,code
East,"a & b < c > d ""q""",0.10,1,9007199254740991,007
East,"line
break",2.50,,12345678901234567890,=1+2
West,$emoji emoji,,3,42,
West,,10.00,4,7,$ctl
$long,tab	in,1.25,5,8,_x0041_
EOF
"$qor" run "$work/data.csv" --dest spreadsheet --store "$work/store" --out "$work/out" \
  --newfile none --by region --title "Quarterly & Returns" --title "Second <title>" \
  --footnote "Figures in \"dollars\"" --generic >"$work/stdout"
[ "$(cat "$work/stdout")" = "$work/out/data.xlsx" ] || { echo "printed: $(cat "$work/stdout")"; exit 1; }
[ "$(ls -A "$work/out")" = "data.xlsx" ] || { echo "out holds: $(ls -A "$work/out")"; exit 1; }
[ -z "$(ls -A "$TMPDIR")" ] || { echo "temporary files left: $(ls -A "$TMPDIR")"; exit 1; }

"$py" - "$work/out/data.xlsx" "$work/data.csv" "$long" <<'EOF'
import csv, re, sys, zipfile
import xml.etree.ElementTree as ET
import openpyxl

book, data, long = sys.argv[1], sys.argv[2], sys.argv[3]
with zipfile.ZipFile(book) as z:
    names = z.namelist()
    for want in ["[Content_Types].xml", "_rels/.rels", "docProps/core.xml", "xl/workbook.xml",
                 "xl/styles.xml", "xl/sharedStrings.xml", "xl/worksheets/sheet1.xml"]:
        assert want in names, (want, names)
    for n in names:
        info = z.getinfo(n)
        assert info.compress_type == zipfile.ZIP_DEFLATED, n
        ET.fromstring(z.read(n))  # every part is well-formed XML
    sheet = z.read("xl/worksheets/sheet1.xml").decode()
    assert "<f>" not in sheet, "a formula was written"

wb = openpyxl.load_workbook(book)
assert wb.sheetnames == ["Print"], wb.sheetnames
ws = wb["Print"]
rows = [[c.value for c in r] for r in ws.iter_rows()]
cells = {(c.row, c.column): c for r in ws.iter_rows() for c in r}

# The reader keeps a control character in its escaped form (_xHHHH_):
# decoded here as a spreadsheet program shows it.
def shown(v):
    if not isinstance(v, str):
        return v
    return re.sub(r"_x(00[01][0-9A-F])_", lambda m: chr(int(m.group(1), 16)), v)

def row(n):
    r = [shown(v) for v in rows[n - 1]]
    while r and r[-1] is None:
        r = r[:-1]
    return r

with open(data, newline="", encoding="utf-8") as f:
    records = list(csv.reader(f))
header, body = records[0], records[1:]
numeric = {"price": 2, "count": 0}
expected = [["Quarterly & Returns"], ["Second <title>"]]
groups = []
for rec in body:
    if not groups or groups[-1][0] != rec[0]:
        groups.append((rec[0], []))
    groups[-1][1].append(rec)
for value, recs in groups:
    expected.append(["region=" + value])
    expected.append(header[1:])
    for rec in recs:
        out = []
        for name, field in zip(header[1:], rec[1:]):
            if field == "":
                out.append(None)
            elif name in numeric:
                out.append(float(field))
            else:
                out.append(field)
        while out and out[-1] is None:
            out.pop()
        expected.append(out)
    expected.append([])
expected.append(['Figures in "dollars"'])
got = [row(i) for i in range(1, len(rows) + 1)]
assert got == expected, "\n".join(map(repr, got)) + "\n-- expected --\n" + "\n".join(map(repr, expected))

# Numbers are numbers with the column's format; texts that look like
# numbers or formulas stay texts; headers are bold.
for (r, c), cell in cells.items():
    if isinstance(cell.value, float) or isinstance(cell.value, int):
        name = header[c]
        assert cell.number_format == ("0.00" if numeric[name] == 2 else "0"), (r, c, cell.number_format)
for r, c in [(4, 1), (4, 2), (4, 5)]:
    assert cells[(r, c)].font.b, (r, c)
codes = [row(i)[4] for i in range(5, len(rows)) if len(row(i)) > 4]
assert "007" in codes and "=1+2" in codes and "_x0041_" in codes, codes
bigs = [row(i)[3] for i in range(1, len(rows) + 1) if len(row(i)) > 3]
assert "12345678901234567890" in bigs and "9007199254740991" in bigs, bigs
# Widths: the longest header or field in characters + 2, at most 255.
assert ws.column_dimensions["A"].width == 255, ws.column_dimensions["A"].width
assert ws.column_dimensions["C"].width == len("price") + 2, ws.column_dimensions["C"].width
EOF

# LibreOffice reads the same fields (numbers in their format).
if command -v soffice >/dev/null 2>&1; then
  # UTF-8, cell contents as shown (numbers in their format).
  HOME="$work/home" soffice --headless \
    --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true' \
    --outdir "$work/lo" "$work/out/data.xlsx" >/dev/null 2>&1
  "$py" - "$work/lo/data.csv" <<'EOF'
import csv, sys
rows = list(csv.reader(open(sys.argv[1], encoding="utf-8", newline="")))
flat = [c for r in rows for c in r]
for want in ["Quarterly & Returns", "region=East", "0.10", "2.50", "10.00", "1", "007", "=1+2",
             "12345678901234567890", "line\nbreak", "\U0001F600 emoji", "a\x01b\x1fc",
             "_x0041_", 'Figures in "dollars"']:
    assert want in flat, (want, rows)
EOF
fi

# A second run replaces the workbook.
"$qor" run "$work/data.csv" --dest spreadsheet --store "$work/store" --out "$work/out" \
  --generic >/dev/null
"$py" -c "import openpyxl,sys; openpyxl.load_workbook(sys.argv[1])" "$work/out/data.xlsx"

# A text over 32,767 characters is cut to them, with a warning.
"$py" -c "print('id,text'); print('1,' + 'w' * 40000)" >"$work/long.csv"
"$qor" run "$work/long.csv" --dest spreadsheet --store "$work/store" --out "$work/long" \
  --generic >/dev/null 2>"$work/err"
grep -qF '990-1151' "$work/err" || { echo "no warning for a long text: $(cat "$work/err")"; exit 1; }
"$py" - "$work/long/long.xlsx" <<'EOF'
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])["Print"]
texts = [c.value for r in ws.iter_rows() for c in r if isinstance(c.value, str)]
assert "w" * 32767 in texts, [len(t) for t in texts]
EOF

# --out naming a file: 0x80122406 naming it, exit non-zero, no workbook.
touch "$work/afile"
if "$qor" run "$work/data.csv" --dest spreadsheet --store "$work/store" --out "$work/afile" \
    2>"$work/err"; then
  echo "--out naming a file succeeded"; exit 1
fi
grep -qF "0x80122406: The output path $work/afile is not a directory" "$work/err" ||
  { echo "no 0x80122406: $(cat "$work/err")"; exit 1; }
[ ! -e "$work/afile.xlsx" ] && [ ! -e "$work/data.xlsx" ]

# An unknown --newfile word is refused with a message.
if "$qor" run "$work/data.csv" --dest spreadsheet --store "$work/store" --out "$work/nf" \
    --newfile sheet 2>"$work/err"; then
  echo "--newfile sheet succeeded"; exit 1
fi
grep -qF '990-432' "$work/err" || { echo "no 990/432: $(cat "$work/err")"; exit 1; }
[ ! -e "$work/nf/data.xlsx" ]

# Tagsets that fail: a Lua error names the event and Lua's text; a bad
# entry name and a bad image folder are refused; nothing is left.
bad() {  # name, expected text, sed expression on the example
  name="$1"; want="$2"; shift 2
  sed "$@" examples/xlsx.lua >"$work/$name.lua"
  rm -rf "$work/b"
  if "$qor" run "$work/data.csv" --dest spreadsheet --tagset "$work/$name.lua" \
      --out "$work/b" 2>"$work/err"; then
    echo "$name: succeeded"; exit 1
  fi
  grep -qF "$want" "$work/err" || { echo "$name: expected '$want': $(cat "$work/err")"; exit 1; }
  [ -z "$(ls -A "$work/b")" ] || { echo "$name: left $(ls -A "$work/b")"; exit 1; }
  [ -z "$(ls -A "$TMPDIR")" ] || { echo "$name: temporary files left"; exit 1; }
}
bad error 'failed in doc (finish)' -e 's/^    pkg:close()/    error("stopped here")/'
bad entry 'the entry name "../escape.xml" holds ".."' \
  -e 's|^    pkg:close()|    pkg:add("../escape.xml", "x")|'
bad backslash 'holds a "\"' -e 's|^    pkg:close()|    pkg:add("a\\\\b.xml", "x")|'
bad twice 'the entry name "xl/styles.xml" is taken' -e 's|^    shared_strings(pkg)|    styles(pkg)|'
bad folder '990-1150' -e 's|\[1993\] = "media"|[1993] = "../media"|'
bad absolute '990-1150' -e 's|\[1993\] = "media"|[1993] = "/tmp/media"|'
echo ok
