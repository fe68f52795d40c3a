#!/bin/sh
# A sheet per by-group: 1,000 by-groups of five rows through
# `qor run --dest spreadsheet --by G` (dates and page numbers in every
# sheet's header) beside the libxlsxwriter program writing the same sheets
# and cells: the median of three runs of each, qor's peak memory at 100 and
# at 1,000 sheets, and 50 sampled sheets read back equal from both.
# Usage: bench/spreadsheet_sheets_bench.sh build/tools/qor/qor build/bench/xlsx_writer
set -eu
qor="${1:-build/tools/qor/qor}"
writer="${2:-build/bench/xlsx_writer}"
py=/usr/bin/python3
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$qor" compile examples/xlsx.tpl --store "$work/store" >/dev/null

"$py" - "$work" <<'PY'
import random, sys
random.seed(43)
for groups in (100, 1000):
    with open(f"{sys.argv[1]}/groups{groups}.csv", "w", encoding="utf-8") as f:
        f.write("G,name,price,count\n")
        for g in range(groups):
            for r in range(5):
                f.write(f"g{g:04d},item {r} & <{g}>,{random.uniform(0, 1000):.2f},"
                        f"{random.randint(-500, 500)}\n")
PY

. "$(dirname "$0")/bench_rows.sh"
furniture="--by G --date on --page-numbers on --generic"
# shellcheck disable=SC2086
run_timed qor100 "$qor" run "$work/groups100.csv" --dest spreadsheet --store "$work/store" \
  --out "$work/q100" $furniture
# shellcheck disable=SC2086
run_timed qor1000 "$qor" run "$work/groups1000.csv" --dest spreadsheet --store "$work/store" \
  --out "$work/q1000" $furniture
run_timed xlsxwriter1000 "$writer" "$work/groups1000.csv" "$work/w1000.xlsx" \
  "Saturday, January 1, 2000"
"$py" - "$work/q1000/groups1000.xlsx" "$work/w1000.xlsx" <<'PY'
import random, sys, openpyxl
random.seed(2)
a = openpyxl.load_workbook(sys.argv[1])
b = openpyxl.load_workbook(sys.argv[2])
assert a.sheetnames == b.sheetnames and len(a.sheetnames) == 1000, (a.sheetnames[:3], len(a.sheetnames))
def rows(ws):
    return [tuple(v for v in r if v is not None) for r in ws.iter_rows(values_only=True)
            if any(v is not None for v in r)]
for name in random.sample(a.sheetnames, 50):
    wa, wb = a[name], b[name]
    assert rows(wa) == rows(wb), (name, rows(wa), rows(wb))
    assert wa.oddHeader.left.text == wb.oddHeader.left.text, name
    assert wa.oddHeader.right.text == wb.oddHeader.right.text == "&P", name
print("50 sampled sheets equal, headers alike")
PY
q=$(cut -d' ' -f1 "$work/qor1000.times" | median)
w=$(cut -d' ' -f1 "$work/xlsxwriter1000.times" | median)
m100=$(cut -d' ' -f2 "$work/qor100.times" | median)
m1000=$(cut -d' ' -f2 "$work/qor1000.times" | median)
echo "qor / libxlsxwriter at 1,000 sheets: $(echo "$q $w" | awk '{printf "%.2f", $1 / ($2 > 0 ? $2 : 0.01)}')x;" \
     "peak at 1,000 less peak at 100: $(( (m1000 - m100) / 1024 )) MB"
