local SIZE = 1 << 20
local MASK = SIZE - 1
local keys, values, used = {}, {}, {}
for i = 0, SIZE - 1 do
  keys[i] = 0; values[i] = 0; used[i] = false
end

local function put(key, value)
  local h = (key * 2654435761) & MASK
  while used[h] and keys[h] ~= key do
    h = (h + 1) & MASK
  end
  used[h] = true
  keys[h] = key
  values[h] = value
end

local function get(key)
  local h = (key * 2654435761) & MASK
  while used[h] do
    if keys[h] == key then return values[h] end
    h = (h + 1) & MASK
  end
  return -1
end

local seed = 1
for i = 1, 500000 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  put(seed, i)
end
local found, total = 0, 0
seed = 1
for _ = 1, 1000000 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  if get(seed) >= 0 then
    found = found + 1
    total = (total + get(seed)) % 1000000007
  end
end
print(found)
print(total)
