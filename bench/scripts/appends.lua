-- The twin of appends.pas: Lua strings are immutable, so the idiom there is a buffer table.
local function digit(i)
  return tostring(i % 10)
end

local parts = {}
for i = 1, 2000000 do
  parts[#parts + 1] = digit(i) .. ','
end
local s = table.concat(parts)
local n = 0
for i = 1, #s do
  if string.sub(s, i, i) == '7' then
    n = n + 1
  end
end
print(#s)
print(n)
