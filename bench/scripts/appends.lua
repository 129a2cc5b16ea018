-- The twin of appends.pas: Lua strings are immutable, so the idiom there is a buffer table.
local function digit(i)
  return tostring(i % 10)
end

local parts = {}
for i = 1, 2000000 do
  parts[#parts + 1] = digit(i) .. ','
end
local s = table.concat(parts)
print(#s)
print(string.sub(s, -10))
