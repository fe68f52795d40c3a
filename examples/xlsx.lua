-- A workbook written in Lua: the spreadsheet destination's tagset. A sheet
-- per interval (interval_start to interval_finish), from A1 down: the
-- titles; per by-group its by-line, the header row (bold), the data rows and
-- an empty row; then the footnotes. The sheet's first date and page-number
-- items make its header; a sheet without cells is not written. Numbers are
-- written as numbers (the cell's value, formatted with its column's
-- decimals), texts as shared strings. Rows and shared strings go to spools
-- until the sheet ends, so memory stays flat. Every "image" event becomes a
-- picture of the sheet's drawing, anchored in column A of the next free row
-- at the event's size (pixels: 4314 is 96 output units an inch); the rows it
-- covers stay empty. Stored as tagsets.xlsx by examples/xlsx.tpl.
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
local EMU_PER_PIXEL = 9525 -- 914400 EMU an inch at 96 pixels an inch
local ROW_PIXELS = 20 -- a default row's height
-- Pictures the workbook can show, by the event's type: the media extension
-- and its content type.
local PICTURE_TYPES = {
  png = {"png", "image/png"},
  jpg = {"jpeg", "image/jpeg"},
  jpeg = {"jpeg", "image/jpeg"},
  jfif = {"jpeg", "image/jpeg"},
  gif = {"gif", "image/gif"},
}

local esc = xml.escape
-- Library functions the per-cell code calls, looked up once.
local utf8_len, concat = utf8.len, table.concat

-- The state of the one workbook, and of the sheet being written.
local book
local S
local book_sheet_name -- the SHEET_NAME option, once heard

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
  return utf8_len(text) or #text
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
  local w = width + 2
  if w > MAX_WIDTH then w = MAX_WIDTH end
  local widths = S.widths
  if (widths[column] or 0) < w then widths[column] = w end
  if column > S.columns then S.columns = column end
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
  S.row = S.row + 1
  S.row_text = tostring(S.row)
  S.cells = {}
  S.column = 0
end

local function row_close()
  if S.cells == nil then return end
  if #S.cells > 0 then
    S.rows:write('<row r="', S.row_text, '">', concat(S.cells), "</row>")
  end
  S.cells = nil
end

-- The per-cell functions look their helpers' tables up directly (column
-- names, number styles, known shared strings), calling the helpers only
-- for what is not there yet: cells are most of a workbook's work.
local function text_cell(text, style)
  local sheet = S
  local column = sheet.column + 1
  sheet.column = column
  if text == nil or text == "" then return end
  local n = utf8_len(text) or #text
  if n > MAX_TEXT then text, n = cell_text(text) end
  local s = style and (' s="' .. style .. '"') or ""
  sheet.has_cells = true
  local index = book.shared_index[text]
  if index ~= nil then
    book.shared_uses = book.shared_uses + 1
  else
    index = shared(text)
  end
  local cells = sheet.cells
  cells[#cells + 1] = '<c r="' .. (column_names[column] or column_name(column)) ..
                          sheet.row_text .. '"' .. s .. ' t="s"><v>' .. index .. "</v></c>"
  widen(column, n)
end

local function number_cell(value, decimals, shown)
  local sheet = S
  local column = sheet.column + 1
  sheet.column = column
  sheet.has_cells = true
  local cells = sheet.cells
  cells[#cells + 1] = '<c r="' .. (column_names[column] or column_name(column)) ..
                          sheet.row_text .. '" s="' ..
                          (book.number_styles[decimals] or number_style(decimals)) ..
                          '"><v>' .. value .. "</v></c>"
  widen(column, utf8_len(shown) or #shown)
end

-- A line of its own (a title, a by-line, a footnote) in column A.
local function line(text)
  row_open()
  text_cell(text, nil)
  row_close()
end

local function titles_out()
  if S.titles_written then return end
  S.titles_written = true
  for _, t in ipairs(S.titles) do line(t) end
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
  local sheets = {}
  for i = 1, #book.sheets do
    sheets[i] = '<Override PartName="/xl/worksheets/sheet' .. i ..
                    '.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
  end
  for i = 1, book.drawing_count do
    sheets[#sheets + 1] = '<Override PartName="/xl/drawings/drawing' .. i ..
                              '.xml" ContentType="application/vnd.openxmlformats-officedocument.drawing+xml"/>'
  end
  local media = {}
  for _, extension in ipairs(book.media_order) do
    media[#media + 1] = '<Default Extension="' .. extension .. '" ContentType="' ..
                            book.media_types[extension] .. '"/>'
  end
  pkg:add(pkg:content_types(),
          '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n',
          '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">',
          '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>',
          '<Default Extension="xml" ContentType="application/xml"/>',
          table.concat(media),
          '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>',
          table.concat(sheets),
          '<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>',
          '<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>',
          '<Override PartName="/docProps/core.xml" ContentType="application/vnd.openxmlformats-package.core-properties+xml"/>',
          "</Types>")
end

-- Sheets are rId1 to rIdN of the workbook; styles and strings follow.
local function relationships(pkg)
  pkg:add("_rels/.rels", '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n',
          '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">',
          '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>',
          '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" Target="docProps/core.xml"/>',
          "</Relationships>")
  local n = #book.sheets
  local sheets = {}
  for i = 1, n do
    sheets[i] = '<Relationship Id="rId' .. i ..
                    '" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet' ..
                    i .. '.xml"/>'
  end
  pkg:add("xl/_rels/workbook.xml.rels", '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n',
          '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">',
          table.concat(sheets),
          '<Relationship Id="rId', n + 1, '" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>',
          '<Relationship Id="rId', n + 2, '" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>',
          "</Relationships>")
end

local function core_properties(pkg)
  local title = book.first_title
  pkg:add("docProps/core.xml", '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n',
          '<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" ',
          'xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/" ',
          'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">',
          title and ("<dc:title>" .. esc(title) .. "</dc:title>") or "",
          "<dc:creator>qor</dc:creator></cp:coreProperties>")
end

-- The first characters of a text (all of it when shorter).
local function first_characters(text, n)
  if characters(text) <= n then return text end
  local cut = utf8.offset(text, n + 1)
  return cut and text:sub(1, cut - 1) or text:sub(1, n)
end

-- A sheet name: none of []:*?/\, at most 31 characters, unique in the
-- workbook without regard to case (" 2", " 3", ... kept within 31).
local function sheet_name(base)
  base = base:gsub("[%[%]:%*%?/\\]", "_")
  local name = first_characters(base, 31)
  local k = 1
  while book.names[name:lower()] do
    k = k + 1
    local suffix = " " .. k
    name = first_characters(base, 31 - #suffix) .. suffix
  end
  book.names[name:lower()] = true
  return name
end

local function workbook(pkg)
  local sheets = {}
  for i, name in ipairs(book.sheets) do
    sheets[i] = '<sheet name="' .. esc(name) .. '" sheetId="' .. i .. '" r:id="rId' .. i .. '"/>'
  end
  pkg:add("xl/workbook.xml", '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n',
          '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" ',
          'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">',
          "<sheets>", table.concat(sheets), "</sheets></workbook>")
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

local function shared_strings(pkg)
  pkg:add("xl/sharedStrings.xml", '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n',
          '<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="',
          book.shared_uses, '" uniqueCount="', book.shared_count, '">', book.strings, "</sst>")
end

-- --- sheets

local drawing_write

local function sheet_begin()
  S = {rows = book.pkg:spool(), row = 0, column = 0, widths = {}, columns = 0, titles = {},
       titles_written = false, footnotes = {}, in_head = false, has_cells = false, bylines = 0,
       named = book.sheet_name, pictures = {}}
end

-- The sheet's header: its first date on the left (trailing blanks dropped,
-- "&" doubled), the page number on the right.
local function header_footer()
  if S.date == nil and S.page == nil then return "" end
  local text = ""
  if S.date ~= nil then text = "&L" .. S.date:gsub("%s+$", ""):gsub("&", "&&") end
  if S.page ~= nil then text = text .. "&R&P" end
  return "<headerFooter><oddHeader>" .. esc(text) .. "</oddHeader></headerFooter>"
end

-- The sheet's pictures: its drawing part (one-cell anchors in column A),
-- the drawing's relations to its media, and the sheet's relation to it.
local RELS_NS = "http://schemas.openxmlformats.org/package/2006/relationships"
local DOC_RELS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"

drawing_write = function(sheet_index)
  book.drawing_count = book.drawing_count + 1
  local d = book.drawing_count
  local anchors, rels = {}, {}
  for i, p in ipairs(S.pictures) do
    local cx, cy = p.width * EMU_PER_PIXEL, p.height * EMU_PER_PIXEL
    anchors[i] = "<xdr:oneCellAnchor><xdr:from><xdr:col>0</xdr:col><xdr:colOff>0</xdr:colOff>" ..
                     "<xdr:row>" .. p.row .. "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from>" ..
                     '<xdr:ext cx="' .. cx .. '" cy="' .. cy .. '"/><xdr:pic><xdr:nvPicPr>' ..
                     '<xdr:cNvPr id="' .. (i + 1) .. '" name="Picture ' .. i .. '" descr="' ..
                     esc(p.name) .. '"/><xdr:cNvPicPr><a:picLocks noChangeAspect="1"/>' ..
                     '</xdr:cNvPicPr></xdr:nvPicPr><xdr:blipFill><a:blip r:embed="rId' .. i ..
                     '"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill><xdr:spPr>' ..
                     '<a:xfrm><a:off x="0" y="0"/><a:ext cx="' .. cx .. '" cy="' .. cy ..
                     '"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></xdr:spPr>' ..
                     "</xdr:pic><xdr:clientData/></xdr:oneCellAnchor>"
    rels[i] = '<Relationship Id="rId' .. i .. '" Type="' .. DOC_RELS ..
                  '/image" Target="../media/' .. p.media .. '"/>'
  end
  local pkg = book.pkg
  pkg:add("xl/drawings/drawing" .. d .. ".xml",
          '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n',
          '<xdr:wsDr xmlns:xdr="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing" ',
          'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" xmlns:r="', DOC_RELS,
          '">', concat(anchors), "</xdr:wsDr>")
  pkg:add("xl/drawings/_rels/drawing" .. d .. ".xml.rels",
          '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n',
          '<Relationships xmlns="', RELS_NS, '">', concat(rels), "</Relationships>")
  pkg:add("xl/worksheets/_rels/sheet" .. sheet_index .. ".xml.rels",
          '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n',
          '<Relationships xmlns="', RELS_NS, '"><Relationship Id="rId1" Type="', DOC_RELS,
          '/drawing" Target="../drawings/drawing', d, '.xml"/></Relationships>')
end

-- The sheet ends: titles, footnotes, then its part. A sheet without cells
-- is not written, unless the workbook would have none.
local function sheet_end(last)
  if S == nil then return end
  if not S.has_cells and not (last and #book.sheets == 0) then
    S = nil
    return
  end
  titles_out()
  row_close()
  for _, f in ipairs(S.footnotes) do line(f) end
  local base = S.named
  if base == nil or base == "" then
    base = (S.bylines == 1 and S.byline ~= nil and S.byline ~= "") and S.byline or
               (book.label or "Print")
  end
  local index = #book.sheets + 1
  book.sheets[index] = sheet_name(base)
  local cols = {}
  for c = 1, S.columns do
    cols[#cols + 1] = '<col min="' .. c .. '" max="' .. c .. '" width="' .. (S.widths[c] or 10) ..
                          '" customWidth="1"/>'
  end
  local setup = ""
  if S.page ~= nil then
    setup = '<pageSetup firstPageNumber="' .. S.page .. '" useFirstPageNumber="1"/>'
  end
  local drawing = ""
  if #S.pictures > 0 then
    drawing = '<drawing r:id="rId1"/>'
    drawing_write(index)
  end
  book.pkg:add("xl/worksheets/sheet" .. index .. ".xml",
               '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n',
               '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" ',
               'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">',
               #cols > 0 and ("<cols>" .. table.concat(cols) .. "</cols>") or "", "<sheetData>",
               S.rows, "</sheetData>",
               '<pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/>',
               setup, header_footer(), drawing, "</worksheet>")
  S = nil
end

-- The sheet events go to: the current one, else a new one.
local function sheet()
  if S == nil then sheet_begin() end
  return S
end

-- --- events

T.events = {}

-- The options: SHEET_NAME names the sheets begun after it.
T.item_start = function(item)
  local ok, name = pcall(function() return item.SHEET_NAME or item.sheet_name end)
  if ok and type(name) == "string" then book_sheet_name = name end
end

T.events.doc = {
  start = function(e)
    -- A new body file of the same workbook: the interval began the sheet.
    if book ~= nil then return end
    local pkg = zip.open()
    book = {
      pkg = pkg, strings = pkg:spool(), shared_index = {}, shared_count = 0, shared_kept = 0,
      shared_uses = 0, xf_count = 2, number_styles = {}, number_order = {}, sheets = {},
      names = {}, sheet_name = book_sheet_name, media_count = 0, media_types = {},
      media_order = {}, drawing_count = 0,
    }
    sheet_begin()
  end,
  finish = function(e)
    if book == nil or book.pkg == nil then return end
    if S == nil then sheet_begin() end
    sheet_end(true)
    local pkg = book.pkg
    book.pkg = nil
    content_types(pkg)
    relationships(pkg)
    core_properties(pkg)
    workbook(pkg)
    styles(pkg)
    shared_strings(pkg)
    pkg:close()
  end,
}

T.events.interval_start = function(e)
  if e.STATE ~= "start" or book == nil then return end
  sheet_end(false)
  sheet_begin()
end

T.events.interval_finish = function(e)
  if e.STATE ~= "start" or book == nil then return end
  sheet_end(false)
end

-- Page items make no cells: the first of a sheet make its header.
local function header_date(e)
  if e.STATE == "start" and S ~= nil and S.date == nil and e.VALUE then S.date = e.VALUE end
end
local function header_page(e)
  if e.STATE == "start" and S ~= nil and S.page == nil and tonumber(e.VALUE) then
    S.page = math.tointeger(tonumber(e.VALUE)) or 1
  end
end
T.events.date = header_date
T.events.date_setup = header_date
T.events.pageno = header_page
T.events.pageno_setup = header_page

T.events.proc_branch = function(e)
  if e.STATE == "start" and book.label == nil then book.label = e.VALUE end
end

-- Titles are repeated on every page: those of the first page are kept.
T.events.system_title = function(e)
  if e.STATE == "start" and not sheet().titles_written and e.VALUE then
    S.titles[#S.titles + 1] = e.VALUE
    if book.first_title == nil then book.first_title = e.VALUE end
  end
end

-- Footnotes: those of the last page.
T.events.system_footer_group = function(e)
  if e.STATE == "start" then sheet().footnotes = {} end
end
T.events.system_footer = function(e)
  if e.STATE == "start" and e.VALUE then
    sheet().footnotes[#S.footnotes + 1] = e.VALUE
  end
end

T.events.byline = function(e)
  if e.STATE == "start" then
    sheet().bylines = S.bylines + 1
    if S.bylines == 1 then S.byline = e.VALUE end
    titles_out()
    line(e.VALUE)
  end
end

T.events.table = function(e)
  sheet()
  if e.STATE == "start" then
    titles_out()
  else
    row_close()
    row_open() -- an empty row after each table
    row_close()
  end
end

T.events.table_head = function(e) sheet().in_head = e.STATE == "start" end

T.events.row = function(e)
  sheet()
  if e.STATE == "start" then
    row_open()
  else
    row_close()
  end
end

-- A picture: its file goes into the package as xl/media/imageN.<ext> and
-- the sheet's drawing anchors it in column A of the next free row, at the
-- event's width and height; the rows it covers stay empty. A type the
-- workbook cannot show, or a file that cannot be read, is left out with a
-- warning.
T.events.image = function(e)
  if e.STATE ~= "start" or book == nil or book.pkg == nil then return end
  local path = e[551]
  if path == nil then return end
  local kind = PICTURE_TYPES[(e[5612] or ""):lower()]
  if kind == nil then
    qor.warn("the picture " .. path .. " of type " .. tostring(e[5612]) ..
                 " cannot be shown in a workbook: it is left out")
    return
  end
  local width = math.floor((e[5226] or 0) + 0.5)
  local height = math.floor((e[5225] or 0) + 0.5)
  if width <= 0 or height <= 0 then
    qor.warn("the picture " .. path .. " has no size: it is left out")
    return
  end
  local n = book.media_count + 1
  local media = "image" .. n .. "." .. kind[1]
  local ok, why = book.pkg:add_file("xl/media/" .. media, path)
  if not ok then
    qor.warn(why .. ": the picture is left out")
    return
  end
  book.media_count = n
  if book.media_types[kind[1]] == nil then
    book.media_types[kind[1]] = kind[2]
    book.media_order[#book.media_order + 1] = kind[1]
  end
  sheet()
  titles_out()
  row_close()
  local pictures = S.pictures
  pictures[#pictures + 1] = {media = media, row = S.row, width = width, height = height,
                             name = path:match("[^/]*$")}
  S.row = S.row + (height + ROW_PIXELS - 1) // ROW_PIXELS
  S.has_cells = true
end

-- Cells act at their start only: given as {start = ...}, their finish runs
-- no Lua at all (a cell's events are most of a workbook's).
T.events.header = {
  start = function(e)
    if S == nil then sheet_begin() end
    text_cell(e.VALUE, 1)
  end,
}

T.events.data = {
  start = function(e)
    if S == nil then sheet_begin() end
    if S.in_head then
      text_cell(e.VALUE, 1)
    elseif e.MISSING ~= nil then
      S.column = S.column + 1 -- a missing number makes no cell
    else
      local unformatted = e.UNFORMATTEDVALUE
      if unformatted ~= nil then
        local format = e.QORFORMAT
        local decimals = format ~= nil and format_decimals[format] or decimals_of(format)
        number_cell(unformatted, decimals, e.VALUE or unformatted)
      else
        text_cell(e.VALUE, nil)
      end
    end
  end,
}

return T
