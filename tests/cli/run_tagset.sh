#!/bin/sh
# qor run through the example tagset: a new body file per by-group, each a
# whole document holding its own group's rows that xmllint reads without a
# word; the call log holds the structure events; bad options are refused.
set -eu
qor="$1"
examples="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$qor" compile "$examples/html_table.tpl" --store "$work/store" --generic >/dev/null
printf 'region,product,sales\nEast,Apples,10\nEast,Pears,12\nWest,Figs,7\nNorth,Plums,3\n' \
  >"$work/sales.csv"
"$qor" run "$work/sales.csv" --tagset tagsets.html_table --store "$work/store" --out "$work/o" \
  --by region --newfile bygroup --title T --footnote F --trace "$work/t" --generic \
  >"$work/written" 2>"$work/err"
[ "$(ls "$work/o" | tr '\n' ' ')" = "index.html index1.html index2.html " ] ||
  { echo "files:"; ls "$work/o"; cat "$work/err"; exit 1; }
check() {  # file, a row it holds, rows it must not hold
  file="$work/o/$1"
  lint="$(xmllint --html --noout "$file" 2>&1)" || { echo "xmllint failed on $1: $lint"; exit 1; }
  [ -z "$lint" ] || { echo "xmllint printed for $1: $lint"; exit 1; }
  [ "$(grep -c '^<html>' "$file")" -eq 1 ] && [ "$(grep -c '^</html>' "$file")" -eq 1 ] ||
    { echo "$1 is not one whole document"; cat "$file"; exit 1; }
  grep -q "$2" "$file" || { echo "$1 lacks $2"; cat "$file"; exit 1; }
  shift 2
  for absent in "$@"; do
    if grep -q "$absent" "$file"; then echo "$1 holds $absent"; exit 1; fi
  done
}
check index.html Pears Figs Plums
check index1.html Figs Pears Plums
check index2.html Plums Pears Figs
has() {
  grep -q -- "$1" "$work/t" || { echo "the call log lacks: $1"; exit 1; }
}
has 'TAGSET.DOCUMENT 2535 {0:64} {2541:1} {1035:true} {138:"Print"}'
has 'TAGSET.DOCUMENT 2535 {0:64} {2541:1} {2442:0} {458:1}'
has 'TAGSET.DOCUMENT 2535 {0:177} {818:0} {380:"ContentProcName"} {287:"Print"}'
has '{287:"T"}'
has '{287:"F"}'
has '{287:"region=North"}'
for n in 101 125 150 185; do
  [ "$(grep -c "TAGSET.DOCUMENT 2535 {0:$n} " "$work/t")" -ge 3 ] ||
    { echo "event $n is not there per group"; exit 1; }
done
[ "$(grep -c 'TAGSET.DOCUMENT 2535 {0:54} {818:0} {458:0} .* {555:"IDX[0-9]*"}' "$work/t")" -eq 3 ] ||
  { echo "a leaf with its anchor per group is missing"; exit 1; }
[ "$(grep -c '2535 {0:"doc_epilogue"}' "$work/t")" -eq 3 ] || { echo "epilogues"; exit 1; }

# An unknown interval word: a message, exit non-zero, nothing written.
if "$qor" run "$work/sales.csv" --tagset tagsets.html_table --store "$work/store" \
  --out "$work/bad" --newfile weekly 2>"$work/err"; then
  echo "an unknown --newfile word was taken"; exit 1
fi
grep -q '990-432' "$work/err" || { cat "$work/err"; exit 1; }
[ ! -e "$work/bad" ] || { echo "a file was written"; exit 1; }

# An unknown style falls back to the default one; options reach the tagset.
"$qor" run "$work/sales.csv" --tagset tagsets.html_table --store "$work/store" --out "$work/s" \
  --style Nope --option colour=red --trace "$work/s.log" >/dev/null 2>"$work/err"
grep -q '580-225: The style Nope was not found; the style Styles.Default is used' "$work/err" ||
  { cat "$work/err"; exit 1; }
grep -q 'TAGSET.ODA 5112 {3103:"tagsets.html_table"} {105:1}' "$work/s.log" ||
  { echo "the options were not announced"; exit 1; }
xmllint --html --noout "$work/s/index.html"
