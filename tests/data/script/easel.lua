-- The test tagset of script documents that measure: the page a document
-- writes on, the style's fonts and colours, text measured in fonts, and
-- text arriving as events.
local T = {
  settings = {[4314] = 300, [5083] = 1, [2690] = "&<", [2691] = "/&amp;/&lt;"},
  events = {},
}

local function show(t)
  local keys = {}
  for k in pairs(t) do keys[#keys + 1] = k end
  table.sort(keys)
  local out = {}
  for _, k in ipairs(keys) do out[#out + 1] = k .. "=" .. tostring(t[k]) end
  return table.concat(out, " ")
end

T.events.viewport = function(e)
  qor.putl("viewport ", show(qor.viewport()))
end

T.events.theme_element = function(e)
  local s = e.style
  if e[2970] == "font" then
    qor.putl("font ", s[138], " ", e[2969], " family=", s[3409], " size=", s[3410],
      " weight=", s[3411], " style=", s[3412], " width=", s[3905])
  else
    qor.putl("colour ", s[138], " ", e[2969], " ", s[666])
  end
end

-- measure: VALUE in the font of 9001 (family), 9002 (size), 9003 (weight).
T.events.measure = function(e)
  local font
  if e[9001] then font = {family = e[9001], size = e[9002], weight = e[9003]} end
  local w, h, face, missing = qor.measure(e.VALUE, font)
  qor.putl("measure ", e[9001] or "-", " ", e[9003] or "-", " ", w, " ", h, " ", face, " ",
    tostring(missing))
end

-- bad: qor.measure with a bad font table (9001 names the case).
local bad = {
  size = {family = "Helvetica", size = 0},
  family = {family = " , "},
  word = {family = "Helvetica", weight = "heavy"},
  field = {family = "Helvetica", colour = "red"},
}
T.events.bad = function(e)
  local ok, err = pcall(qor.measure, "x", bad[e[9001]])
  qor.putl("bad ", e[9001], " ", tostring(ok), " ", err)
end

T.events.inner = function(e) qor.put("[", e.VALUE, "]") end
T.events.put_value = function(e) qor.putl("put_value ", e.VALUE) end
T.events.put_value_cr = function(e) qor.putl("put_value_cr ", e.VALUE) end
return T
