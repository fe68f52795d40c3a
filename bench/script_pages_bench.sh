#!/bin/sh
# A generated table (fixed seed) of ROWS rows x 6 columns (id, date, two
# numbers, a name of 2-5 words, a comment of 4-20 words) through
# `qor run --dest script` on a document that cuts its tables into pages
# (TABLEPAGES=1), with a tagset that has no table events: every cell is
# measured, the columns sized, the rows wrapped and cut into pages. The
# median of three runs at 25,000 rows and at ROWS rows (default 100,000),
# their peak memory and the bytes per row each gives; beside them the same
# table played by the host without pages, for the cost of the measuring.
# Usage: bench/script_pages_bench.sh build/tools/qor/qor [ROWS]
set -eu
qor="${1:-build/tools/qor/qor}"
rows="${2:-100000}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/bench_rows.sh"

cat >"$work/quiet.lua" <<'EOF'
return {settings = {output_type = "html", [5083] = true}, events = {}}
EOF
printf 'DEFINE SCRIPT tagsets.quiet;\n  IMPORT_FILENAME = "%s";\nEND;\n' "$work/quiet.lua" \
  >"$work/quiet.tpl"
"$qor" compile "$work/quiet.tpl" --store "$work/store" >/dev/null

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
  run_timed "pages$n" "$qor" run "$work/t$n.csv" --dest script --tagset tagsets.quiet \
    --store "$work/store" --out "$work/p$n" --system-option TABLEPAGES=1
  cut -d' ' -f2 "$work/pages$n.times" | median >"$work/pages$n.peak"
  run_timed "played$n" "$qor" run "$work/t$n.csv" --dest script --tagset tagsets.quiet \
    --store "$work/store" --out "$work/q$n"
  awk -v p="$(cat "$work/pages$n.peak")" -v n="$n" -v s="$(cat "$work/pages$n.median")" \
    -v q="$(cat "$work/played$n.median")" \
    'BEGIN { printf "%d rows: %.0f bytes a row at the peak, %.1f times the played table\n",
             n, p * 1024 / n, s / q }'
done
