-- Sets of days as tables keyed by day number, the plain Lua idiom.
local n = 0
local acc = {}
for i = 1, 300000 do
  local s = {[0] = true, [2] = true}
  s[i % 7] = true
  if s[5] then n = n + 1 end
  for k in pairs(s) do acc[k] = true end
  acc[1] = nil
  local sub = true
  for k in pairs(s) do if not acc[k] then sub = false end end
  if sub then n = n + 1 end
  for d = 0, 6 do if s[d] then n = n + 1 end end
end
print(n)
