#!/bin/sh
# qor measure: widths and line heights in twips from the face file; --pdf
# draws each text as wide as measured (pdftotext -bbox, within 0.1 pt) in
# embedded Debian faces (pdffonts); an unknown font falls back with a
# message; bad arguments are refused.
set -eu
qor="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

check_width() {  # font args..., then the word; compares the drawn width
  word="$1"; shift
  line="$("$qor" measure "$@" --pdf "$work/m.pdf" "$word")"
  twips="$(printf '%s' "$line" | cut -f1)"
  pdftotext -bbox "$work/m.pdf" "$work/m.html"
  drawn="$(python3 - "$work/m.html" "$word" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
for m in re.finditer(r'<word xMin="([0-9.]+)" yMin="[0-9.]+" xMax="([0-9.]+)" yMax="[0-9.]+">(.*?)</word>', text):
    if m.group(3) == sys.argv[2]:
        print(float(m.group(2)) - float(m.group(1)))
        break
PY
)"
  [ -n "$drawn" ] || { echo "word $word not found in the PDF"; cat "$work/m.html"; exit 1; }
  python3 -c "import sys; d=abs($drawn - $twips/20.0); sys.exit(0 if d <= 0.1 else 1)" ||
    { echo "$word: drawn $drawn pt, measured $twips twips"; exit 1; }
  pdffonts "$work/m.pdf" >"$work/fonts"
  grep -Eq '(Liberation|DejaVu)[A-Za-z-]* +TrueType.* yes +yes' "$work/fonts" ||
    { echo "no embedded Debian face:"; cat "$work/fonts"; exit 1; }
}
check_width Measured
check_width Quarterly --font Times --size 14 --bold
check_width WWWiii --font Courier --size 9 --italic
check_width Straße --font Palatino --size 11

# Several texts print a line each: width, line height, face file.
out="$("$qor" measure --font Helvetica --size 10 a ab)"
[ "$(printf '%s\n' "$out" | wc -l)" -eq 2 ] || { echo "two lines expected: $out"; exit 1; }
printf '%s\n' "$out" | head -1 | grep -Eq '^[0-9]+	[0-9]+	/.*LiberationSans-Regular.ttf$' ||
  { echo "bad line: $out"; exit 1; }

# An unknown font: the default face and message 990-380.
"$qor" measure --font Nonesuch x >"$work/out" 2>"$work/err"
grep -q 'DejaVuSans.ttf' "$work/out" || { echo "no default face"; exit 1; }
grep -q '990-380' "$work/err" || { echo "no message"; cat "$work/err"; exit 1; }

# Bad arguments.
if "$qor" measure --size -3 x 2>/dev/null; then echo "negative size accepted"; exit 1; fi
if "$qor" measure 2>/dev/null; then echo "no text accepted"; exit 1; fi
if "$qor" measure --pdf /nonexistent/dir/x.pdf x >/dev/null 2>"$work/err"; then
  echo "unwritable PDF accepted"; exit 1
fi
grep -q '990-382' "$work/err" || { echo "no message for the PDF"; cat "$work/err"; exit 1; }
