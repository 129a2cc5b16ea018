local words = {'alpha', 'beta', 'gamma', 'delta', 'epsilon', 'zeta', 'eta', 'theta'}
local parts = {}
local seed = 7
for i = 1, 300000 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local line = words[seed % 8 + 1]
  if i % 3 == 0 then
    line = string.upper(line)
  end
  parts[#parts + 1] = i .. ':' .. line .. ';'
end
local s = table.concat(parts)
local n = 0
local p = string.find(s, 'GAMMA', 1, true)
while p do
  n = n + 1
  p = string.find(s, 'GAMMA', p + 5, true)
end
print(#s)
print(n)
print(string.sub(s, #s - 30, #s))
