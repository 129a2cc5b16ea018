local function makeAdder(k) return function(x) return x + k end end
local function compose(f, g) return function(x) return g(f(x)) end end
local total = 0
for i = 1, 200000 do
  local f = compose(makeAdder(i), makeAdder(1))
  total = (total + f(i)) % 1000003
end
print(total)
