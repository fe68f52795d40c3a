-- A scripted tagset of the tests: numbered and named events, both parts
-- and one-call events, converted numbers and flags, records by key, a
-- style scope and an event every name answers through a metatable.
local T = {}

T.settings = {output_type = "html", [3225] = 7}

T.styles = {table = "Table"}

local function kind(v)
  local t = type(v)
  if t == "number" then return math.type(v) end
  return t
end

T.events = {}

T.events.doc = {
  start = function(e) qor.putl("<!DOCTYPE html>") qor.putl("<html><body>") end,
  finish = function(e) qor.putl("</body></html>") end,
}

T.events.put_value = function(e)
  qor.putl("<p>", e.VALUE, " (", e.STATE, ", empty=", e.EMPTY, ")</p>")
end

T.events.dest_close = function(e) qor.putl("<p>closing ", e.EVENT_NAME, "</p>") end

T.events.put_value_cr = function(e) qor.putl("<p>", e.VALUE, "</p>") end

T.events.table = {
  start = function(e) qor.putl("<table class=\"", e[6274] or "none", "\" data-font=\"", e.style[41], "\">") end,
  finish = function(e) qor.putl("</table>") end,
}

T.events.data = function(e)
  qor.putl("<td colspan=\"", e.COLSPAN, "\" data-kind=\"", kind(e.COLSPAN), "\" hidden=\"",
           e.HIDDEN, "\">", e.value, "</td>")
end

T.events.keyed = function(e)
  qor.putl("<p>287=", e[287], " 9001=", e[9001], " 9002=", kind(e[9002]), " none=", e[9003],
           " half=", 0.5, " third=", 1 / 3, " big=", 2 ^ 53, "</p>")
end

-- Any other name: one line, through the metatable of the events table.
setmetatable(T.events, {__index = function(_, name)
  if name:sub(1, 4) ~= "any_" then return nil end
  return function(e) qor.putl("<p>", name, " ", e.STATE, "</p>") end
end})

return T
