-- The test tagset of `qor run --dest script`: every title, byline,
-- footnote, caption, procedure title, table, header and data cell as one line
-- "KIND<TAB>TEXT", the text as it came (a number's cell as its unformatted
-- value).
local T = {settings = {output_type = "html", [5083] = true}, events = {}}

local function out(kind, text)
  qor.putl(kind, "\t", text or "")
end

local function once(kind)
  return function(e)
    if e.STATE ~= "finish" then out(kind, e.VALUE) end
  end
end

T.events.system_title = once("title")
T.events.system_footer = once("footnote")
T.events.byline = once("byline")
T.events.caption = once("caption")
T.events.proc_title = once("proc_title")
T.events.table = function(e)
  out("table", e.STATE)
  -- Where the table stands on its page and how large it is there.
  if e.STATE == "start" then
    out("place", table.concat({tostring(e.X), tostring(e.Y), tostring(e.MEASURED_WIDTH),
                               tostring(e.MEASURED_HEIGHT)}, " "))
  end
end
T.events.header = function(e)
  if e.STATE ~= "finish" then out("header", e.VALUE) end
end
T.events.data = function(e)
  if e.STATE == "finish" then return end
  if e.UNFORMATTEDVALUE ~= nil then
    out("number", e.UNFORMATTEDVALUE)
  else
    out("data", e.VALUE)
  end
end

return T
