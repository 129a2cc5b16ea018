local x = 0.0
local y = 1.0
for i = 1, 5000000 do
  x = x + i * 0.5
  y = y * 0.999999 + x / (i + 1.0)
end
print(string.format('%.6e', y))
