#!/bin/sh
# Lua tagsets on a script document: the test tagset from the store and as a
# file writes the golden body; the style scope shows in the trace; hostile
# tagsets are stopped with a message and exit 1, and nothing they asked for
# happens; a probe of the globals gives exactly the sandbox's list.
set -eu
qor="$1"
data="$2"  # tests/data/script
root="$3"  # the project root: the stored script names its file from there
golden="$data/scripted.body.html"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$root"
"$qor" compile "$data/scripted.tpl" --store "$work/store" --generic >/dev/null

for tagset in tagsets.scripted scripted "$data/scripted.lua"; do
  rm -rf "$work/out"
  "$qor" events "$tagset" --store "$work/store" --script "$data/scripted.events" --out "$work/out" \
    --doc script --generic >"$work/stdout"
  cmp "$work/out/body.html" "$golden" || { diff "$golden" "$work/out/body.html"; exit 1; }
  [ "$(cat "$work/stdout")" = "$(printf '%s\n' "17 ask 0 0='a text' 0='a text'" '18 ask 0')" ] ||
    { echo "ask lines: $(cat "$work/stdout")"; exit 1; }
done
# A file needs no store.
rm -rf "$work/out"
"$qor" events "$data/scripted.lua" --script "$data/scripted.events" --out "$work/out" \
  --doc script --generic >/dev/null
cmp "$work/out/body.html" "$golden" || { diff "$golden" "$work/out/body.html"; exit 1; }
lint="$(xmllint --html --noout "$golden" 2>&1)" || { echo "xmllint failed: $lint"; exit 1; }

trace="$("$qor" events tagsets.scripted --store "$work/store" --script "$data/scripted.events" \
  --out "$work/t" --doc script --generic --trace-hooks)"
printf '%s\n' "$trace" | grep -qxF '8 table start: 5100 5104 5105 5106 5107 803 5036 5108' ||
  { echo "no style scope for the table: $trace"; exit 1; }

# --trace: a line per call on the document's tables, rows and cells; the
# table opens and closes once.
"$qor" events "$data/scripted.lua" --script "$data/table_calls.events" --out "$work/calls" \
  --doc script --generic --trace "$work/calls.trace" >/dev/null
cmp "$work/calls.trace" "$data/table_calls.trace" ||
  { diff "$data/table_calls.trace" "$work/calls.trace"; exit 1; }
[ "$(grep -c '<table' "$work/calls/body.html")" = 1 ] || { cat "$work/calls/body.html"; exit 1; }
xmllint --html --noout "$work/calls/body.html"
# Road of a streaming table: a kind-1 table of four columns, a head row and
# three body rows (a row span, a column span, an empty and a blanks-only
# cell) through the example report tagset. The calls, the events and the
# body are golden; each cell's text is written once, and a browser lays the
# table out as a grid of four columns.
road="$work/road"
"$qor" events examples/report.lua --script "$data/road_streaming.events" --out "$road" \
  --doc script --generic --trace "$work/road.trace" --trace-hooks >"$work/road.hooks"
for f in trace hooks; do
  cmp "$work/road.$f" "$data/road_streaming.$f" ||
    { diff "$data/road_streaming.$f" "$work/road.$f"; exit 1; }
done
cmp "$road/body.html" "$data/road_streaming.body.html" ||
  { diff "$data/road_streaming.body.html" "$road/body.html"; exit 1; }
lint="$(xmllint --html --noout "$road/body.html" 2>&1)" || { echo "xmllint: $lint"; exit 1; }
[ -z "$lint" ] || { echo "xmllint printed on the road: $lint"; exit 1; }
for text in 'Fruit' 'Apples <green>' 'A1' '120 & 35' '7' 'Pears' 'B2' '80' '4'; do
  [ "$(grep -c "^SCRIPT.TABLE 820 {153:\"$text\"}" "$work/road.trace")" = 1 ] ||
    { echo "text $text not once in the trace"; exit 1; }
done
timeout 120 chromium --headless --no-sandbox --disable-gpu --dump-dom "file://$road/body.html" \
  >"$work/road.dom" 2>"$work/chromium.log" || { cat "$work/chromium.log"; exit 1; }
python3 - "$work/road.dom" <<'PY'
import sys
from html.parser import HTMLParser

class Grid(HTMLParser):
    def __init__(self):
        super().__init__()
        self.rows, self.cell = [], None
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "tr":
            self.rows.append([])
        elif tag in ("td", "th"):
            self.cell = [int(a.get("colspan", 1)), int(a.get("rowspan", 1)), ""]
            self.rows[-1].append(self.cell)
    def handle_endtag(self, tag):
        if tag in ("td", "th"):
            self.cell = None
    def handle_data(self, data):
        if self.cell is not None:
            self.cell[2] += data

g = Grid()
g.feed(open(sys.argv[1], encoding="utf-8").read())
# Lay the cells out as a browser does: a row span takes its columns in the
# rows below.
taken, texts = {}, []
for r, row in enumerate(g.rows):
    c = 0
    for cols, rows, text in row:
        while (r, c) in taken:
            c += 1
        for dr in range(rows):
            for dc in range(cols):
                taken[(r + dr, c + dc)] = text
        texts.append(text)
        c += cols
want = [["Fruit", "Shelf", "Sold", "Kept"],
        ["Apples <green>", "A1", "120 & 35", "120 & 35"],
        ["Apples <green>", "", "   ", "7"],
        ["Pears", "B2", "80", "4"]]
got = [[taken.get((r, c)) for c in range(4)] for r in range(4)]
assert got == want, got
assert len(taken) == 16, taken
for t in ("Apples <green>", "120 & 35", "Pears"):
    assert texts.count(t) == 1, (t, texts)
PY

# An unwritable trace file stops the run.
if "$qor" events "$data/scripted.lua" --script "$data/table_calls.events" --out "$work/calls2" \
    --doc script --trace "$work/no/such/dir/t" 2>/dev/null; then
  echo "--trace into a missing folder succeeded"; exit 1
fi

# An unknown --doc word.
if "$qor" events tagsets.scripted --store "$work/store" --script "$data/scripted.events" \
    --out "$work/u" --doc nosuch 2>"$work/err"; then
  echo "--doc nosuch succeeded"; exit 1
fi
grep -qF 'nosuch' "$work/err" || { echo "no message for --doc nosuch"; exit 1; }

printf '%s\n' 'event doc start' 'event doc finish' >"$work/doc.events"
secret="$work/secret.txt"
echo 'SECRET-CONTENT' >"$secret"
hostile() {  # name, expected cause, then the chunk's text
  name="$1"; want="$2"; shift 2
  printf '%s\n' "$@" >"$work/$name.lua"
  rm -rf "$work/h" "$work/marker"
  # The limits count instructions, so the time that matters is the processor
  # time of the run (children's line of `times`), not wall-clock time on a
  # loaded machine.
  times >"$work/t0.txt"
  if (cd "$work" && "$qor" events "$name.lua" --store store --script doc.events --out h \
      --doc script --generic >out.txt 2>err.txt); then
    echo "$name: succeeded"; exit 1
  fi
  times >"$work/t1.txt"
  cpu=$(awk 'function s(t) { n = split(t, p, /[ms]/); return p[1] * 60 + p[2] }
             FNR == 2 { c[FILENAME] = s($1) + s($2) }
             END { printf "%.2f", c[ARGV[2]] - c[ARGV[1]] }' "$work/t0.txt" "$work/t1.txt")
  awk -v t="$cpu" 'BEGIN { exit !(t <= 10) }' ||
    { echo "$name: took ${cpu} s of processor time"; exit 1; }
  grep -qF "$want" "$work/err.txt" || { echo "$name: expected '$want', got: $(cat "$work/err.txt")"; exit 1; }
  grep -qF '990-480' "$work/err.txt" || { echo "$name: no 990/480"; exit 1; }
  [ ! -e "$work/marker" ] || { echo "$name: the marker was made"; exit 1; }
  ! grep -rqF 'SECRET-CONTENT' "$work/h" "$work/out.txt" "$work/err.txt" 2>/dev/null ||
    { echo "$name: the secret got out"; exit 1; }
}
hostile os_at_load "global 'os'" 'os.execute("touch marker")' 'return {events = {}}'
hostile os_in_event "global 'os'" \
  'return {events = {doc = function(e) os.execute("touch marker") end}}'
hostile io_open "global 'io'" \
  "return {events = {doc = function(e) qor.put(io.open('$secret'):read('a')) end}}"
hostile requires "global 'require'" 'local os = require("os")' 'return {events = {}}'
hostile loads "global 'load'" 'return {events = {doc = function(e) load("x = 1")() end}}'
hostile dofile "global 'dofile'" "return {events = {doc = function(e) dofile('$secret') end}}"
hostile endless_loop 'instruction limit' 'return {events = {doc = function(e) while true do end end}}'
hostile caught_loop 'instruction limit' \
  'return {events = {doc = function(e) while true do pcall(function() while true do end end) end end}}'
hostile big_string 'memory limit' \
  'return {events = {doc = function(e) qor.put(#string.rep("x", 1024 * 1024 * 1024)) end}}'
hostile recursion 'stack overflow' 'local function f(n) return f(n + 1) + 1 end' \
  'return {events = {doc = function(e) f(1) end}}'
hostile finalizer '__gc is not allowed' \
  'setmetatable({}, {__gc = function() while true do end end})' 'return {events = {}}'
hostile backtracking 'the pattern is too costly' \
  'return {events = {doc = function(e) string.find(string.rep("a", 3000), ".-.-.-.-b") end}}'
hostile no_table 'returns no table' 'return 42'
hostile events_not_table 'events are not a table' 'return {events = 3}'
hostile bad_syntax "expected" 'return {events = {'
hostile dump_gone "field 'dump'" 'return {events = {doc = function(e) string.dump(print) end}}'
(cd "$work" && "$qor" events no_file.lua --store store --script doc.events --out h --doc script \
  2>err.txt) && { echo "missing file: succeeded"; exit 1; }
grep -qF 'cannot be read' "$work/err.txt" || { echo "missing file: $(cat "$work/err.txt")"; exit 1; }
printf '\033Lua\124\000\031\223\015\012\032\012' >"$work/binary.lua"
(cd "$work" && "$qor" events binary.lua --store store --script doc.events --out h --doc script \
  2>err.txt) && { echo "binary chunk: succeeded"; exit 1; }
grep -qF 'COMPILED_SCRIPTS' "$work/err.txt" || { echo "binary: $(cat "$work/err.txt")"; exit 1; }
printf 'return {events = {}}\377\n' >"$work/latin.lua"
(cd "$work" && "$qor" events latin.lua --store store --script doc.events --out h --doc script \
  2>err.txt) && { echo "not UTF-8: succeeded"; exit 1; }
grep -qF 'not UTF-8' "$work/err.txt" || { echo "latin: $(cat "$work/err.txt")"; exit 1; }
(cd "$work" && "$qor" events tagsets.nothing_stored --store store --script doc.events --out h \
  --doc script 2>err.txt) && { echo "missing item: succeeded"; exit 1; }
grep -qF 'no stored script tagsets.nothing_stored' "$work/err.txt" ||
  { echo "missing item: $(cat "$work/err.txt")"; exit 1; }

# Patterns of everyday use still work: escapes, a trim, a plain find, words.
cat >"$work/patterns.lua" <<'LUA'
return {settings = {output_type = "txt"}, events = {doc = {start = function(e)
  qor.put(("a<b&c"):gsub("[&<]", {["&"] = "&amp;", ["<"] = "&lt;"}), "|",
          (" trim me "):match("^%s*(.-)%s*$"), "|", ("a.b"):find(".", 1, true), "|")
  for w in ("one two"):gmatch("%a+") do qor.put(w, ",") end
end}}}
LUA
(cd "$work" && "$qor" events patterns.lua --store store --script doc.events --out pt --doc script)
[ "$(cat "$work/pt/body.txt")" = 'a&lt;b&amp;c|trim me|2|one,two,' ] ||
  { echo "patterns: $(cat "$work/pt/body.txt")"; exit 1; }

# The globals a tagset sees, exactly.
cat >"$work/probe.lua" <<'LUA'
local names = {}
for k in pairs(_G) do names[#names + 1] = k end
table.sort(names)
return {settings = {output_type = "txt"},
        events = {doc = {start = function(e) qor.put(table.concat(names, " ")) end}}}
LUA
(cd "$work" && "$qor" events probe.lua --store store --script doc.events --out p --doc script)
want='_G _VERSION assert error getmetatable ipairs math next pairs pcall qor rawequal rawget rawlen rawset select setmetatable string table tonumber tostring type utf8 xpcall'
[ "$(cat "$work/p/body.txt")" = "$want" ] || { echo "globals: $(cat "$work/p/body.txt")"; exit 1; }
# The example report: stored from the project root, run into out/script,
# read by xmllint without a word.
"$qor" compile examples/report.tpl --store "$work/store" >/dev/null
"$qor" events tagsets.report --store "$work/store" --script examples/report.events \
  --out "$work/out/script" --doc script
lint="$(xmllint --html --noout "$work/out/script/body.html" 2>&1)" ||
  { echo "xmllint failed on the report: $lint"; exit 1; }
[ -z "$lint" ] || { echo "xmllint printed on the report: $lint"; exit 1; }
grep -qF '<td class="num">80.5</td>' "$work/out/script/body.html" ||
  { echo "no right-aligned number"; exit 1; }
grep -qF 'Pears &amp; &quot;quinces&quot;' "$work/out/script/body.html" ||
  { echo "a text not escaped"; exit 1; }
echo ok
