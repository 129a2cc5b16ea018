local Vec = {}
Vec.__index = Vec
function Vec:add(o) self.x = self.x + o.x; self.y = self.y + o.y end
function Vec:dot(o) return self.x * o.x + self.y * o.y end
local a = setmetatable({x = 0, y = 0}, Vec)
local step = setmetatable({x = 1, y = 2}, Vec)
local total = 0
for i = 1, 1000000 do
  a:add(step)
  total = (total + a:dot(step)) % 1000003
end
print(total)
