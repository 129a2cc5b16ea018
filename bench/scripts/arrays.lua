local a = {}
local seed = 12345
for i = 1, 1000000 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  a[i] = seed
end
table.sort(a)
local sum = 0
for i = 1, #a do
  sum = (sum + a[i] * ((i - 1) % 7)) % 1000000007
end
print(sum)
