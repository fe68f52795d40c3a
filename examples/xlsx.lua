-- A workbook written in Lua: the spreadsheet destination's tagset. One
-- sheet, from A1 down: the titles; per by-group its by-line, the header row
-- (bold), the data rows and an empty row; then the footnotes. Numbers are
-- written as numbers (the cell's value, formatted with its column's
-- decimals), texts as shared strings. Rows and shared strings go to spools
-- until the sheet ends, so memory stays flat. Stored as tagsets.xlsx by
-- examples/xlsx.tpl.
local T = {}

T.settings = {
  output_type = "XLSX",
  [5654] = true, -- a temporary directory for the spools
  [1993] = "media", -- the image folder under it
  [5083] = true,
  [4949] = false,
  [4314] = 96,
}

local MAX_TEXT = 32767 -- characters a cell holds
local MAX_SHARED = 65536 -- distinct texts kept for sharing
local MAX_WIDTH = 255

local esc = xml.escape

-- The state of the one workbook.
local book

-- Column letters by number, made once each.
local column_names = {}

local function column_name(n)
  local known = column_names[n]
  if known ~= nil then return known end
  local name, m = "", n
  while m > 0 do
    local r = (m - 1) % 26
    name = string.char(65 + r) .. name
    m = (m - 1) // 26
  end
  column_names[n] = name
  return name
end

local function needs_preserve(text)
  return text:find("^[ \t\r\n]") ~= nil or text:find("[ \t\r\n]$") ~= nil or
             text:find("[\t\r\n]") ~= nil or text:find("  ", 1, true) ~= nil
end

-- Characters of a UTF-8 text; bytes that are no UTF-8 count one each.
local function characters(text)
  return utf8.len(text) or #text
end

-- A text cut to the cell's limit, with a warning.
local function cell_text(text)
  local n = characters(text)
  if n <= MAX_TEXT then return text, n end
  qor.warn("a text of " .. n .. " characters is cut to " .. MAX_TEXT)
  return text:sub(1, utf8.offset(text, MAX_TEXT + 1) - 1), MAX_TEXT
end

-- The shared string of a text: its index (as text, as cells write it),
-- deduplicated while the table is not full.
local function shared(text)
  local index = book.shared_index[text]
  if index ~= nil then
    book.shared_uses = book.shared_uses + 1
    return index
  end
  index = tostring(book.shared_count)
  book.shared_count = book.shared_count + 1
  book.shared_uses = book.shared_uses + 1
  if book.shared_kept < MAX_SHARED then
    book.shared_index[text] = index
    book.shared_kept = book.shared_kept + 1
  end
  if needs_preserve(text) then
    book.strings:write('<si><t xml:space="preserve">', esc(text), "</t></si>")
  else
    book.strings:write("<si><t>", esc(text), "</t></si>")
  end
  return index
end

local function widen(column, width)
  local w = math.min(width + 2, MAX_WIDTH)
  if (book.widths[column] or 0) < w then book.widths[column] = w end
  if column > book.columns then book.columns = column end
end

-- The style of a number with d decimals ("0", "0.00", ...), as text.
local function number_style(decimals)
  local style = book.number_styles[decimals]
  if style == nil then
    book.xf_count = book.xf_count + 1
    style = tostring(book.xf_count - 1)
    book.number_styles[decimals] = style
    book.number_order[#book.number_order + 1] = decimals
  end
  return style
end

-- The row being built: its number as text and its cells as XML pieces.
local function row_open()
  book.row = book.row + 1
  book.row_text = tostring(book.row)
  book.cells = {}
  book.column = 0
end

local function row_close()
  if book.cells == nil then return end
  if #book.cells > 0 then
    book.rows:write('<row r="', book.row_text, '">', table.concat(book.cells), "</row>")
  end
  book.cells = nil
end

local function text_cell(text, style)
  book.column = book.column + 1
  if text == nil or text == "" then return end
  local n
  text, n = cell_text(text)
  local ref = column_name(book.column) .. book.row_text
  local s = style and (' s="' .. style .. '"') or ""
  book.cells[#book.cells + 1] = '<c r="' .. ref .. '"' .. s .. ' t="s"><v>' .. shared(text) ..
                                    "</v></c>"
  widen(book.column, n)
end

local function number_cell(value, decimals, shown)
  book.column = book.column + 1
  local ref = column_name(book.column) .. book.row_text
  book.cells[#book.cells + 1] = '<c r="' .. ref .. '" s="' .. number_style(decimals) .. '"><v>' ..
                                    value .. "</v></c>"
  widen(book.column, characters(shown))
end

-- A line of its own (a title, a by-line, a footnote) in column A.
local function line(text)
  row_open()
  text_cell(text, nil)
  row_close()
end

local function titles_out()
  if book.titles_written then return end
  book.titles_written = true
  for _, t in ipairs(book.titles) do line(t) end
end

-- The decimals of a column's format ("8.2": 2), read once a format.
local format_decimals = {}

local function decimals_of(format)
  if format == nil then return 0 end
  local known = format_decimals[format]
  if known ~= nil then return known end
  local d = tonumber(format:match("^%d+%.(%d+)$")) or 0
  format_decimals[format] = d
  return d
end

-- --- the package's parts

local function content_types(pkg)
  pkg:add(pkg:content_types(),
          '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n',
          '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">',
          '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>',
          '<Default Extension="xml" ContentType="application/xml"/>',
          '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>',
          '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>',
          '<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>',
          '<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>',
          '<Override PartName="/docProps/core.xml" ContentType="application/vnd.openxmlformats-package.core-properties+xml"/>',
          "</Types>")
end

local function relationships(pkg)
  pkg:add("_rels/.rels", '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n',
          '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">',
          '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>',
          '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" Target="docProps/core.xml"/>',
          "</Relationships>")
  pkg:add("xl/_rels/workbook.xml.rels", '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n',
          '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">',
          '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>',
          '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>',
          '<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>',
          "</Relationships>")
end

local function core_properties(pkg)
  local title = book.titles[1]
  pkg:add("docProps/core.xml", '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n',
          '<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" ',
          'xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/" ',
          'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">',
          title and ("<dc:title>" .. esc(title) .. "</dc:title>") or "",
          "<dc:creator>qor</dc:creator></cp:coreProperties>")
end

-- A sheet name: at most 31 characters, none of []:*?/\.
local function sheet_name(label)
  local name = (label or "Print"):gsub("[%[%]:%*%?/\\]", "_")
  if name == "" then name = "Print" end
  if characters(name) > 31 then name = name:sub(1, utf8.offset(name, 32) - 1) end
  return name
end

local function workbook(pkg)
  pkg:add("xl/workbook.xml", '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n',
          '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" ',
          'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">',
          '<sheets><sheet name="', esc(sheet_name(book.label)), '" sheetId="1" r:id="rId1"/></sheets>',
          "</workbook>")
end

local function styles(pkg)
  local formats, xfs = {}, {}
  for i, d in ipairs(book.number_order) do
    local code = d > 0 and ("0." .. string.rep("0", d)) or "0"
    formats[#formats + 1] = '<numFmt numFmtId="' .. (163 + i) .. '" formatCode="' .. code .. '"/>'
    xfs[#xfs + 1] = '<xf numFmtId="' .. (163 + i) ..
                        '" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>'
  end
  pkg:add("xl/styles.xml", '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n',
          '<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">',
          #formats > 0 and ('<numFmts count="' .. #formats .. '">' .. table.concat(formats) ..
                                "</numFmts>") or "",
          '<fonts count="2"><font><sz val="11"/><name val="Calibri"/></font>',
          '<font><b/><sz val="11"/><name val="Calibri"/></font></fonts>',
          '<fills count="2"><fill><patternFill patternType="none"/></fill>',
          '<fill><patternFill patternType="gray125"/></fill></fills>',
          '<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>',
          '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>',
          '<cellXfs count="', 2 + #xfs, '">',
          '<xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>',
          '<xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1"/>',
          table.concat(xfs), "</cellXfs>",
          '<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>',
          "</styleSheet>")
end

local function sheet(pkg)
  local cols = {}
  for c = 1, book.columns do
    cols[#cols + 1] = '<col min="' .. c .. '" max="' .. c .. '" width="' .. (book.widths[c] or 10) ..
                          '" customWidth="1"/>'
  end
  pkg:add("xl/worksheets/sheet1.xml", '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n',
          '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">',
          #cols > 0 and ("<cols>" .. table.concat(cols) .. "</cols>") or "", "<sheetData>",
          book.rows, "</sheetData></worksheet>")
  pkg:add("xl/sharedStrings.xml", '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n',
          '<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="',
          book.shared_uses, '" uniqueCount="', book.shared_count, '">', book.strings, "</sst>")
end

-- --- events

T.events = {}

T.events.doc = {
  start = function(e)
    local pkg = zip.open()
    book = {
      pkg = pkg, rows = pkg:spool(), strings = pkg:spool(), row = 0, column = 0,
      widths = {}, columns = 0, shared_index = {}, shared_count = 0, shared_kept = 0,
      shared_uses = 0, xf_count = 2, number_styles = {}, number_order = {},
      titles = {}, footnotes = {}, titles_written = false, in_head = false,
    }
  end,
  finish = function(e)
    titles_out()
    row_close()
    for _, f in ipairs(book.footnotes) do line(f) end
    local pkg = book.pkg
    content_types(pkg)
    relationships(pkg)
    core_properties(pkg)
    workbook(pkg)
    styles(pkg)
    sheet(pkg)
    pkg:close()
  end,
}

T.events.proc_branch = function(e)
  if e.STATE == "start" and book.label == nil then book.label = e.VALUE end
end

-- Titles are repeated on every page: those of the first page are kept.
T.events.system_title = function(e)
  if e.STATE == "start" and not book.titles_written and e.VALUE then
    book.titles[#book.titles + 1] = e.VALUE
  end
end

-- Footnotes: those of the last page.
T.events.system_footer_group = function(e)
  if e.STATE == "start" then book.footnotes = {} end
end
T.events.system_footer = function(e)
  if e.STATE == "start" and e.VALUE then book.footnotes[#book.footnotes + 1] = e.VALUE end
end

T.events.byline = function(e)
  if e.STATE == "start" then
    titles_out()
    line(e.VALUE)
  end
end

T.events.table = function(e)
  if e.STATE == "start" then
    titles_out()
  else
    row_close()
    row_open() -- an empty row after each table
    row_close()
  end
end

T.events.table_head = function(e) book.in_head = e.STATE == "start" end

T.events.row = function(e)
  if e.STATE == "start" then
    row_open()
  else
    row_close()
  end
end

T.events.header = function(e)
  if e.STATE == "start" then text_cell(e.VALUE, 1) end
end

T.events.data = function(e)
  if e.STATE ~= "start" then return end
  if book.in_head then
    text_cell(e.VALUE, 1)
  elseif e.MISSING ~= nil then
    book.column = book.column + 1 -- a missing number makes no cell
  elseif e.UNFORMATTEDVALUE ~= nil then
    number_cell(e.UNFORMATTEDVALUE, decimals_of(e.QORFORMAT), e.VALUE or e.UNFORMATTEDVALUE)
  else
    text_cell(e.VALUE, nil)
  end
end

return T
