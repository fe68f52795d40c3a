#!/bin/sh
# qor run --dest spreadsheet: a sheet per table (so per by-group) unless
# --newfile says otherwise. A spreadsheet reader reads each sheet back: its
# rows are exactly its group's, its name the cleaned by-line (or the
# --sheet-name text, numbered), its header the run's date on the left and
# the page number on the right with the sheet's first page number. Names
# stay valid and unique for long, empty and forbidden texts and for thirty
# sheets of one label. LibreOffice converts every sheet.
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

cat >"$work/data.csv" <<'EOF'
region,name,price
East,a,1.50
East,b,2.00
West,c,3.00
North,d,4.00
North,e,5.00
North,f,6.00
EOF

run() {  # out folder, options...
  out="$1"; shift
  "$qor" run "$work/data.csv" --dest spreadsheet --store "$work/store" --out "$work/$out" \
    --by region --generic "$@" >/dev/null 2>"$work/$out.err" ||
    { echo "run $out failed: $(cat "$work/$out.err")"; exit 1; }
}
run default
run none --newfile none
run bygroup --newfile bygroup
run named --sheet-name Q
run furniture --date on --page-numbers on --system-option DEBUGLIST=ruv_fake_date
run bare --date off --page-numbers off
run excel --target EXCEL

"$py" - "$work" <<'EOF'
import sys
import openpyxl

work = sys.argv[1]
groups = {"East": [["a", 1.5], ["b", 2]], "West": [["c", 3]],
          "North": [["d", 4], ["e", 5], ["f", 6]]}
order = ["East", "West", "North"]

def book(name):
    return openpyxl.load_workbook(f"{work}/{name}/data.xlsx")

def rows(ws):
    out = []
    for r in ws.iter_rows():
        v = [c.value for c in r]
        while v and v[-1] is None:
            v.pop()
        out.append(v)
    while out and out[-1] == []:
        out.pop()
    return out

def group_rows(g):
    return [[f"region={g}"], ["name", "price"]] + groups[g]

for name in ["default", "bygroup"]:
    wb = book(name)
    assert wb.sheetnames == [f"region={g}" for g in order], (name, wb.sheetnames)
    for g, ws in zip(order, wb.worksheets):
        assert rows(ws) == group_rows(g), (name, g, rows(ws))

wb = book("none")
assert wb.sheetnames == ["Print"], wb.sheetnames
want = []
for g in order:
    want += group_rows(g) + [[]]
assert rows(wb["Print"]) == want[:-1], rows(wb["Print"])

assert book("named").sheetnames == ["Q", "Q 2", "Q 3"], book("named").sheetnames

wb = book("furniture")
firsts = []
for ws in wb.worksheets:
    assert ws.oddHeader.left.text == "1:00pm Saturday, August 3, 1985", ws.oddHeader.left.text
    assert ws.oddHeader.right.text == "&P", ws.oddHeader.right.text
    assert ws.page_setup.useFirstPageNumber, ws.title
    firsts.append(int(ws.page_setup.firstPageNumber))
assert firsts == sorted(firsts) and len(set(firsts)) == 3 and firsts[0] >= 1, firsts

for name in ["bare", "excel"]:
    for ws in book(name).worksheets:
        assert ws.oddHeader.left.text is None and ws.oddHeader.right.text is None, (name, ws.title)
        assert rows(ws) == group_rows(ws.title.split("=")[1]), (name, rows(ws))
EOF

# Names: 200 characters, only forbidden characters, an empty text and a
# long by-line; thirty sheets of one label are numbered within 31
# characters; every name is valid and unique without regard to case.
long=$(printf 'N%.0s' $(seq 1 200))
byline=$(printf 'V%.0s' $(seq 1 300))
{
  echo "region,name"
  for i in $(seq 1 30); do echo "g$i,x$i"; done
  echo "$byline,y"
  echo "a:b/c,z"
} >"$work/many.csv"
for case in "long:$long" "forbidden:[]:*?/\\" "empty:" "none:"; do
  label="${case%%:*}"
  text="${case#*:}"
  if [ "$label" = none ]; then
    "$qor" run "$work/many.csv" --dest spreadsheet --store "$work/store" --out "$work/$label" \
      --by region --generic >/dev/null 2>"$work/err" || { cat "$work/err"; exit 1; }
  else
    "$qor" run "$work/many.csv" --dest spreadsheet --store "$work/store" --out "$work/$label" \
      --by region --generic --sheet-name "$text" >/dev/null 2>"$work/err" ||
      { cat "$work/err"; exit 1; }
  fi
  "$py" - "$work/$label/many.xlsx" "$label" <<'EOF'
import sys
import openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
names = wb.sheetnames
assert len(names) == 32, (sys.argv[2], len(names))
assert len({n.lower() for n in names}) == 32, names
for n in names:
    assert 1 <= len(n) <= 31, n
    assert not any(c in n for c in "[]:*?/\\"), n
if sys.argv[2] == "long":
    assert names[0] == "N" * 31 and names[1] == "N" * 29 + " 2" and names[29] == "N" * 28 + " 30", names
if sys.argv[2] == "forbidden":
    assert names[0] == "_" * 7 and names[1] == "_" * 7 + " 2", names
if sys.argv[2] in ("empty", "none"):
    assert names[0] == "region=g1" and names[30] == "region=" + "V" * 24, names
    assert names[31] == "region=a_b_c", names
EOF
done

# LibreOffice converts every sheet of the default workbook.
if command -v soffice >/dev/null 2>&1; then
  HOME="$work/home" soffice --headless \
    --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1' \
    --outdir "$work/lo" "$work/default/data.xlsx" >/dev/null 2>&1
  for g in East West North; do
    f="$work/lo/data-region=$g.csv"
    [ -f "$f" ] || { echo "no sheet $g from LibreOffice: $(ls "$work/lo")"; exit 1; }
    grep -q "^region=$g" "$f" || { echo "sheet $g: $(cat "$f")"; exit 1; }
  done
fi

# Six hundred by-groups: every sheet begins the body again on the one
# workbook, and nothing piles up from sheet to sheet (no message but the
# body file's notice); each sheet holds exactly its group.
{
  echo "region,name,price"
  for i in $(seq 1 600); do echo "r$i,n$i,$i.25"; done
} >"$work/sheets.csv"
"$qor" run "$work/sheets.csv" --dest spreadsheet --store "$work/store" --out "$work/sheets" \
  --by region --generic --date on --page-numbers on >/dev/null 2>"$work/sheets.err" ||
  { cat "$work/sheets.err"; exit 1; }
if grep -v "580-511" "$work/sheets.err"; then echo "unexpected messages"; exit 1; fi
"$py" - "$work/sheets/sheets.xlsx" <<'EOF'
import sys
import openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
assert len(wb.sheetnames) == 600, len(wb.sheetnames)
for i, ws in enumerate(wb.worksheets, 1):
    got = [[v for v in r if v is not None] for r in ws.iter_rows(values_only=True)]
    got = [r for r in got if r]
    assert ws.title == f"region=r{i}", ws.title
    assert got == [[f"region=r{i}"], ["name", "price"], [f"n{i}", i + 0.25]], (i, got)
EOF

# A workbook past the bytes the package keeps in memory: a first group of
# 40,000 rows (its sheet and the shared strings go on in files), then small
# groups after it. Every sheet holds exactly its rows, and no spool or
# entry file is left behind.
"$py" - "$work/big.csv" <<'EOF'
import sys
with open(sys.argv[1], "w") as f:
    f.write("region,name,price\n")
    for i in range(40000):
        f.write(f"big,text number {i},{i}.5\n")
    for g in range(3):
        for i in range(2):
            f.write(f"s{g},small {g} {i},{i}.25\n")
EOF
"$qor" run "$work/big.csv" --dest spreadsheet --store "$work/store" --out "$work/big" \
  --by region --generic >/dev/null 2>"$work/big.err" || { cat "$work/big.err"; exit 1; }
[ -z "$(ls -A "$TMPDIR")" ] || { echo "temporary files left: $(ls -A "$TMPDIR")"; exit 1; }
[ "$(ls -A "$work/big")" = "big.xlsx" ] || { echo "big holds: $(ls -A "$work/big")"; exit 1; }
"$py" - "$work/big/big.xlsx" <<'EOF'
import sys
import openpyxl
wb = openpyxl.load_workbook(sys.argv[1], read_only=True)
assert wb.sheetnames == ["region=big", "region=s0", "region=s1", "region=s2"], wb.sheetnames
def rows(ws):
    got = [[v for v in r if v is not None] for r in ws.iter_rows(values_only=True)]
    return [r for r in got if r]
big = rows(wb["region=big"])
assert big[:2] == [["region=big"], ["name", "price"]], big[:2]
# The price column is read as text or number by the CSV reader: compared
# as shown.
assert [[str(v) for v in r] for r in big[2:]] == \
    [[f"text number {i}", f"{i}.5"] for i in range(40000)], len(big)
for g in range(3):
    got = [[str(v) for v in r] for r in rows(wb[f"region=s{g}"])]
    assert got == [[f"region=s{g}"], ["name", "price"], [f"small {g} 0", "0.25"],
                   [f"small {g} 1", "1.25"]], (g, got)
EOF
