local flags = {}
for i = 1, 10000000 do flags[i] = (i - 1) % 3 == 0 end
local n = 0
for i = 1, #flags do
  if flags[i] then n = n + 1 end
end
print(n)
