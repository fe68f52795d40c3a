#!/bin/sh
# qor events --script end to end: the example tagset's script writes the
# golden body file, which xmllint accepts; --trace-hooks shows the methods
# the engine invoked; a bad line or a failing call names its line, exits 1
# and keeps what was written.
set -eu
qor="$1"
examples="$2"
golden="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$qor" compile "$examples/html_table.tpl" --store "$work/store" --generic >/dev/null
"$qor" events tagsets.html_table --store "$work/store" --script "$examples/html_table.events" \
  --out "$work/out/new" --generic >"$work/stdout"
[ ! -s "$work/stdout" ] || { echo "unexpected output:"; cat "$work/stdout"; exit 1; }
cmp "$work/out/new/body.html" "$golden" || { diff "$golden" "$work/out/new/body.html"; exit 1; }
lint="$(xmllint --html --noout "$work/out/new/body.html" 2>&1)" || { echo "xmllint failed: $lint"; exit 1; }
[ -z "$lint" ] || { echo "xmllint printed: $lint"; exit 1; }

cat >"$work/trace.events" <<'SCRIPT'
event doc start
event table start style=Table
event table finish
event doc finish
SCRIPT
trace="$("$qor" events tagsets.html_table --store "$work/store" --script "$work/trace.events" \
  --out "$work/t" --generic --trace-hooks)"
printf '%s\n' "$trace" | grep -qxF '1 doc start: 5100 5104 5105 5106 5107 5036 5108' ||
  { echo "no doc start trace: $trace"; exit 1; }
printf '%s\n' "$trace" | grep -q '^3 table finish: .* 5036 5108 804 5108$' ||
  { echo "no style pop at the table's finish: $trace"; exit 1; }

# Macro variables reach MVAR; a bare word, a number and a doubled quote.
printf '%s\n' "event doc start" "event doc finish" >"$work/mvar.events"
"$qor" events tagsets.html_table --store "$work/store" --script "$work/mvar.events" \
  --out "$work/m" --generic --mvar 'report_title=Sales & more'
grep -qF '<title>Sales &amp; more</title>' "$work/m/body.html" ||
  { echo "the macro variable did not reach the title"; cat "$work/m/body.html"; exit 1; }

# Options reach the document's options array (@name); a TRIGGER's own
# event shows in the trace before the event that fired it.
cat >"$work/opt.tpl" <<'TPL'
DEFINE TAGSET tagsets.opt;
  DEFINE EVENT a; put @extra '/' VALUE; trigger b; END;
  DEFINE EVENT b; put '/b'; END;
END;
TPL
"$qor" compile "$work/opt.tpl" --store "$work/store" >/dev/null
printf '%s\n' "event a value=v" >"$work/opt.events"
trace="$("$qor" events tagsets.opt --store "$work/store" --script "$work/opt.events" \
  --out "$work/o" --option extra=given --trace-hooks)"
[ "$(cat "$work/o/body.txt")" = "given/v/b" ] || { echo "options: $(cat "$work/o/body.txt")"; exit 1; }
[ "$trace" = "$(printf '%s\n' '1 b start: 5100 5104 5105 5106 5107 5036 5108' \
  '1 a start: 5100 5104 5105 5106 5107 5036 5108')" ] || { echo "trigger trace: $trace"; exit 1; }

bad() {  # expected message part, then the script's lines
  want="$1"; shift
  printf '%s\n' "event doc start" "$@" "event doc finish" >"$work/bad.events"
  rm -rf "$work/b"
  if err="$("$qor" events tagsets.html_table --store "$work/store" --script "$work/bad.events" \
      --out "$work/b" --generic 2>&1)"; then
    echo "succeeded: $*"; exit 1
  fi
  printf '%s\n' "$err" | grep -qF "$want" || { echo "expected '$want', got: $err"; exit 1; }
  grep -qF '<body>' "$work/b/body.html" || { echo "lost the start for: $*"; exit 1; }
}
bad 'line 2: unknown word bogus' 'bogus doc'
bad 'line 3: unknown variable nosuch' '# a comment' 'event row start nosuch=1'
bad 'line 2: a quote or a list does not close' "event row start value='abc"
bad 'line 2: unknown unit x in the length 12x' 'event row start value=12x'
bad 'line 2: bad number 1.2.3' 'event row start value=1.2.3'
# Lengths and lists of records: an unknown unit, an unclosed list, a word
# in a list that is no pair.
bad 'line 2: unknown unit qq in the length 12qq' 'call 6027 440=1 3124=13 621={924=12qq}'
bad 'line 2: a quote or a list does not close' 'call 6027 440=1 3124=13 621={924=1in 278=2in'
bad 'line 2: unknown word nopair in the list' 'call 6027 440=1 3124=13 621={nopair}'
deep=$(python3 -c "print('{1=' * 17 + '2' + '}' * 17)")
bad 'line 2: lists nest more than 16 deep' "call 6027 440=1 3124=13 621=$deep"
bad 'line 2: unknown method no_such_method' 'call no_such_method'
bad 'line 2: call 9999 failed' 'call 9999'
# A script's integer is never taken for an address.
bad 'line 2: call character_map failed' 'call character_map 0=12345'
bad 'line 3: event row failed' 'event row start' 'event row finish 3885=12345'
# An event the tagset does not have is no error.
printf '%s\n' "event doc start" "event no_such_event" "event 12" "event doc finish" >"$work/ok.events"
"$qor" events tagsets.html_table --store "$work/store" --script "$work/ok.events" --out "$work/k" \
  --generic
echo ok
