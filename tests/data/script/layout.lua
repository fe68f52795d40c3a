-- The test tagset of layout requests and pictures: each event it hears is
-- one line with the arguments a layout or a picture carries, and the
-- viewport's used height when asked.
local T = {
  settings = {[4314] = 300, output_type = "txt", [5083] = true},
  events = {},
}

-- A number as its whole value when it has one.
local function num(v)
  if type(v) == "number" and math.tointeger(v) then return tostring(math.tointeger(v)) end
  return tostring(v)
end

-- The keys a layout or picture event may carry, in this order.
local keys = {5079, 5080, 3078, 1050, 1051, 3107, 3108, 273, 274, 373, 818, 153, 296, 5617,
              5612, 5226, 5225, 551}

local function line(e)
  local out = {e.EVENT_NAME, e.STATE}
  for _, k in ipairs(keys) do
    if e[k] ~= nil then out[#out + 1] = k .. "=" .. num(e[k]) end
  end
  for _, k in ipairs({3109, 3110}) do
    if e[k] ~= nil then out[#out + 1] = k .. "=list" end
  end
  if e.NAME ~= nil and e.NAME ~= "" then out[#out + 1] = "NAME=" .. e.NAME end
  if e.TEXT ~= nil and e.TEXT ~= "" then out[#out + 1] = "TEXT=" .. e.TEXT end
  if e.LABEL ~= nil and e.LABEL ~= "" then out[#out + 1] = "LABEL=" .. e.LABEL end
  qor.putl(table.concat(out, " "))
end

local layout = {"layout_page_header_region", "layout_page_footer_region", "layout_bygroup_region",
  "layout_container", "layout_header_region", "layout_footer_region", "layout_region_container",
  "layout_entry_container", "layout_entrytitle", "layout_entryfootnote", "layout_entry",
  "layout_select_container", "layout_select", "layout_page", "layout_image", "layout_date",
  "layout_pageno", "export_layout", "term_layout", "image"}
for _, name in ipairs(layout) do T.events[name] = line end

T.events.viewport = function(e)
  local v = qor.viewport()
  qor.putl("viewport used=", v.used, " available=", v.available)
end

return T
