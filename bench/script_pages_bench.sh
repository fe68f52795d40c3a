#!/bin/sh
# A generated table (fixed seed) of ROWS rows x 6 columns (id, date, two
# numbers, a name of 2-5 words, a comment of 4-20 words) through
# `qor run --dest script` on a document that cuts its tables into pages
# (TABLEPAGES=1), with a tagset that has no table events: every cell is
# measured, the columns sized, the rows wrapped and cut into pages. The
# median of three runs at 25,000 rows and at ROWS rows (default 100,000),
# their peak memory and the bytes per row each gives; beside them the same
# table played by the host without pages, for the cost of the measuring,
# and a hand-written loop (script_pages_loop) that measures the same words
# through the host's text-extent service, wraps them at the same widths and
# cuts pages by the same rule. A run of a tagset that counts each page's
# body rows checks, at 25,000 rows, that the loop cuts the same pages.
# Usage: bench/script_pages_bench.sh build/tools/qor/qor [ROWS] [LOOP]
set -eu
qor="${1:-build/tools/qor/qor}"
rows="${2:-100000}"
loop="${3:-$(dirname "$qor")/../../bench/script_pages_loop}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/bench_rows.sh"

cat >"$work/quiet.lua" <<'EOF'
return {settings = {output_type = "html", [5083] = true}, events = {}}
EOF
printf 'DEFINE SCRIPT tagsets.quiet;\n  IMPORT_FILENAME = "%s";\nEND;\n' "$work/quiet.lua" \
  >"$work/quiet.tpl"
"$qor" compile "$work/quiet.tpl" --store "$work/store" >/dev/null
# Each page's table: where its top stands, then how many body rows it held
# (six data cells a row).
cat >"$work/count.lua" <<'EOF'
local T = {settings = {output_type = "html", [5083] = true}, events = {}}
local cells = 0
T.events.table = function(e)
  if e.STATE == "start" then
    cells = 0
    qor.putl("top\t", tostring(e.Y))
  else
    qor.putl("rows\t", tostring(cells // 6))
  end
end
T.events.data = function(e)
  if e.STATE ~= "finish" then cells = cells + 1 end
end
return T
EOF
printf 'DEFINE SCRIPT tagsets.count;\n  IMPORT_FILENAME = "%s";\nEND;\n' "$work/count.lua" \
  >"$work/count.tpl"
"$qor" compile "$work/count.tpl" --store "$work/store" >/dev/null

table_csv() {  # file, rows
  /usr/bin/python3 - "$1" "$2" <<'PY'
import random, sys
random.seed(39)
words = ("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi "
         "omicron pi rho sigma tau upsilon").split()
with open(sys.argv[1], "w", encoding="utf-8") as f:
    f.write("id,date,amount,count,name,comment\n")
    for i in range(1, int(sys.argv[2]) + 1):
        date = f"2026-{random.randint(1, 12):02d}-{random.randint(1, 28):02d}"
        name = " ".join(random.choice(words).capitalize() for _ in range(random.randint(2, 5)))
        comment = " ".join(random.choice(words) for _ in range(random.randint(4, 20)))
        f.write(f"{i},{date},{random.uniform(0, 10000):.2f},{random.randint(0, 999)},"
                f"{name},{comment}\n")
PY
}

for n in 25000 "$rows"; do
  table_csv "$work/t$n.csv" "$n"
  if [ "$n" = 25000 ]; then
    # The room a page gives the table: the body's bottom (792 high, an
    # 18 margin) less where the first page's table stands.
    "$qor" run "$work/t$n.csv" --dest script --tagset tagsets.count --store "$work/store" \
      --out "$work/c$n" --system-option TABLEPAGES=1 >/dev/null 2>&1
    room=$(awk -F'\t' '$1 == "top" { printf "%d", 774 - $2; exit }' "$work/c$n/index.html")
    awk -F'\t' '$1 == "rows" { print $2 }' "$work/c$n/index.html" >"$work/pages.rows"
    "$loop" "$work/t$n.csv" "$room" | sed -n 's/^rows per page: //p' | tr ' ' '\n' \
      >"$work/loop.rows"
    if cmp -s "$work/pages.rows" "$work/loop.rows"; then
      echo "$n rows: the loop cuts the same $(wc -l <"$work/loop.rows") pages (room $room)"
    else
      echo "$n rows: the pages differ"; head -c 300 "$work/pages.rows"; echo
      head -c 300 "$work/loop.rows"; echo; exit 1
    fi
  fi
  run_timed "pages$n" "$qor" run "$work/t$n.csv" --dest script --tagset tagsets.quiet \
    --store "$work/store" --out "$work/p$n" --system-option TABLEPAGES=1
  cut -d' ' -f2 "$work/pages$n.times" | median >"$work/pages$n.peak"
  run_timed "loop$n" "$loop" "$work/t$n.csv" "${room:-656}"
  run_timed "played$n" "$qor" run "$work/t$n.csv" --dest script --tagset tagsets.quiet \
    --store "$work/store" --out "$work/q$n"
  awk -v p="$(cat "$work/pages$n.peak")" -v n="$n" -v s="$(cat "$work/pages$n.median")" \
    -v q="$(cat "$work/played$n.median")" -v l="$(cat "$work/loop$n.median")" \
    'BEGIN { printf "%d rows: %.0f bytes a row at the peak, %.1f times the played table, %.1f times the loop\n",
             n, p * 1024 / n, s / q, (l > 0 ? s / l : 0) }'
done
