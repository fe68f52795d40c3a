-- An HTML5 report written in Lua: titles, bylines, a table per by-group
-- with a head and a body (numbers right-aligned), footnotes and, at the
-- end, a contents list of the tables. Every text is escaped here, in Lua.
-- Stored as tagsets.report by examples/report.tpl; the main job runs
-- examples/report.events on it and `qor run --dest script` over a CSV file.
local T = {}

-- 5083: tables collect their rows and are written at their end.
T.settings = {output_type = "html", [5083] = true}

T.styles = {table = "Table", header = "Header", data = "Data"}

local escapes = {["&"] = "&amp;", ["<"] = "&lt;", [">"] = "&gt;", ['"'] = "&quot;"}

local function escape(text)
  if text == nil then return "" end
  return (tostring(text):gsub('[&<>"]', escapes))
end

-- A cell's value reads as a number: digits with an optional sign, point
-- and exponent, or the missing value ".".
local function numeric(text)
  return text ~= nil and (tonumber(text) ~= nil or text == ".")
end

-- The open table section ("thead" or "tbody"), whether a row is open (a
-- row opens at its first cell, once the cell says which section it is in)
-- and the open cell's closing tag: a cell's texts may arrive after its
-- start, as put_value events, and its end closes it.
local state = {section = nil, row = false, cell = nil}

-- The tables written so far ({id, label}) for the contents list, and the
-- byline that the next table's entry is named after.
local contents = {}
local byline = nil

-- An id of its own for each table: the anchor given once, else "table" and
-- the table's number.
local used_ids = {}
local function table_id(anchor)
  local id = anchor
  if id == nil or id == "" or used_ids[id] then id = "table" .. (#contents + 1) end
  while used_ids[id] do id = id .. "_" end
  used_ids[id] = true
  return id
end

-- A cell's spans as attributes.
local function spans(e)
  local out = ""
  local columns, rows = tonumber(e.COLSPAN), tonumber(e.ROWSPAN)
  if columns and columns > 1 then out = out .. ' colspan="' .. math.tointeger(columns) .. '"' end
  if rows and rows > 1 then out = out .. ' rowspan="' .. math.tointeger(rows) .. '"' end
  return out
end

T.events = {}

T.events.doc = {
  start = function(e)
    qor.putl("<!DOCTYPE html>")
    qor.putl('<html lang="en">')
    qor.putl("<head>")
    qor.putl('<meta charset="utf-8">')
    qor.putl("<title>", escape(e.VALUE or "Report"), "</title>")
    qor.putl("<style>td.num, th.num { text-align: right; } caption { font-weight: bold; }</style>")
    qor.putl("</head>")
    qor.putl("<body>")
  end,
  finish = function(e)
    if #contents > 1 then
      qor.putl('<div class="contents"><h2>Contents</h2><ul>')
      for _, c in ipairs(contents) do
        qor.putl('<li><a href="#', escape(c.id), '">', escape(c.label), "</a></li>")
      end
      qor.putl("</ul></div>")
    end
    qor.putl("</body>")
    qor.putl("</html>")
  end,
}

-- Titles, bylines and footnotes fired in one call run for their start
-- and their finish part: they are written at the start.
T.events.system_title = function(e)
  if e.STATE ~= "finish" then qor.putl("<h1>", escape(e.VALUE), "</h1>") end
end

T.events.byline = function(e)
  if e.STATE ~= "finish" and e.VALUE ~= nil then
    byline = e.VALUE
    qor.putl('<p class="byline">', escape(e.VALUE), "</p>")
  end
end

T.events.table = {
  start = function(e)
    local id = table_id(e.ANCHOR)
    qor.putl('<table id="', escape(id), '">')
    local label = e.LABEL
    if label == nil or label == "" then label = e[6274] end
    if label ~= nil and label ~= "" then qor.putl("<caption>", escape(label), "</caption>") end
    contents[#contents + 1] = {id = id, label = byline or label or ("Table " .. (#contents + 1))}
    byline = nil
  end,
  finish = function(e)
    if state.section then qor.putl("</", state.section, ">") end
    state.section = nil
    qor.putl("</table>")
  end,
}

local function cell_in(name)
  if state.section ~= name then
    if state.section then qor.putl("</", state.section, ">") end
    qor.putl("<", name, ">")
    state.section = name
  end
  if not state.row then
    qor.put("<tr>")
    state.row = true
  end
end

T.events.row = {
  start = function(e) state.row = false end,
  finish = function(e)
    if state.row then qor.putl("</tr>") end
    state.row = false
  end,
}

local function cell_end()
  if state.cell then qor.put(state.cell) end
  state.cell = nil
end

T.events.header = {
  start = function(e)
    cell_in("thead")
    local class = e.TYPE == "num" and ' class="num"' or ""
    qor.put("<th", class, spans(e), ' scope="col">', escape(e.VALUE))
    state.cell = "</th>"
  end,
  finish = cell_end,
}

-- Data cells are most of a report: spans of one column and row need no
-- text, and a number's text holds nothing to escape.
T.events.data = {
  start = function(e)
    cell_in("tbody")
    local value = e.VALUE
    local columns, rows = e.COLSPAN, e.ROWSPAN
    local span = ""
    if not (type(columns) == "number" and columns <= 1 and type(rows) == "number" and rows <= 1) then
      span = spans(e)
    end
    if (e.TYPE == "num" or e.UNFORMATTEDVALUE ~= nil) and numeric(value) then
      qor.put('<td class="num"', span, ">", type(value) == "string" and value or escape(value))
    else
      qor.put("<td", span, ">", escape(value))
    end
    state.cell = "</td>"
  end,
  finish = cell_end,
}

-- Texts written into the open cell.
T.events.put_value = function(e)
  if state.cell then qor.put(escape(e.VALUE)) end
end
T.events.put_value_cr = function(e)
  if state.cell then qor.put("<br>", escape(e.VALUE)) end
end

T.events.system_footer = function(e)
  if e.STATE ~= "finish" then qor.putl('<p class="footnote">', escape(e.VALUE), "</p>") end
end

return T
