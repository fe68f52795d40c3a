#!/bin/sh
# qor run --dest script under TABLEPAGES=1: the listing's collecting table
# keeps its rows to its end and renders them itself (813, in the trace);
# without the option the host plays it as before (no 813). Through the test
# tagset (fields.lua) of a CSV of 120 rows with texts of 1 to 40 words, both
# runs write every body cell once, in the same order and as the CSV has
# them, and every table start is followed by the head row once.
set -eu
qor="$1"
root="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
printf 'DEFINE SCRIPT tagsets.fields;\n  IMPORT_FILENAME = "%s";\nEND;\n' \
  "$root/tests/data/script/fields.lua" >"$work/fields.tpl"
"$qor" compile "$work/fields.tpl" --store "$work/store" >/dev/null
python3 - "$work/long.csv" <<'PY'
import random, sys
random.seed(7)
words = ["alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta"]
with open(sys.argv[1], "w", encoding="utf-8") as out:
    out.write("id,name,note\n")
    for i in range(1, 121):
        note = " ".join(random.choice(words) for _ in range(random.randint(1, 40)))
        out.write(f"{i},name {i} & <{i % 7}>,{note}\n")
PY
for mode in plain pages; do
  set --
  [ "$mode" = pages ] && set -- --system-option TABLEPAGES=1
  "$qor" run "$work/long.csv" --dest script --tagset tagsets.fields --store "$work/store" \
    --out "$work/$mode" --trace "$work/$mode.trace" "$@" >/dev/null 2>"$work/$mode.err" ||
    { cat "$work/$mode.err"; exit 1; }
done
[ "$(grep -c 'SCRIPT.TABLE 813' "$work/plain.trace")" = 0 ] || { echo "813 without TABLEPAGES"; exit 1; }
grep -q '^ *SCRIPT.TABLE 813 ' "$work/pages.trace" || { echo "no 813 under TABLEPAGES"; exit 1; }
python3 - "$work/long.csv" "$work/plain/index.html" "$work/pages/index.html" <<'PY'
import csv, sys
rows = list(csv.reader(open(sys.argv[1], encoding="utf-8", newline="")))
head, body = rows[0], rows[1:]
want = [field for record in body for field in record]
cells = {}
for path in sys.argv[2:]:
    lines = [l.rstrip("\n").split("\t", 1) for l in open(path, encoding="utf-8")]
    starts = [i for i, (k, t) in enumerate(lines) if k == "table" and t == "start"]
    finishes = [i for i, (k, t) in enumerate(lines) if k == "table" and t == "finish"]
    assert len(starts) >= 1 and len(starts) == len(finishes), (path, starts, finishes)
    for s in starts:
        assert [t for _, t in lines[s + 1:s + 1 + len(head)]] == head, (path, lines[s:s + 4])
    assert sum(1 for k, _ in lines if k == "header") == len(head) * len(starts), path
    got = [t for k, t in lines if k in ("data", "number")]
    got = [str(int(float(t))) if i % 3 == 0 else t for i, t in enumerate(got)]
    assert got == want, (path, len(got), len(want))
    cells[path] = got
print("pages ok")
PY
