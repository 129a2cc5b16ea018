local Square = {}
Square.__index = Square
function Square:area() return self.side * self.side end
function Square:grow(n) self.side = (self.side + n) % 100 end
local Rect = {}
Rect.__index = Rect
function Rect:area() return self.w * self.h end
function Rect:grow(n) self.w = (self.w + n) % 100; self.h = (self.h + 1) % 100 end
local shapes = {[0] = setmetatable({side = 0}, Square), [1] = setmetatable({w = 0, h = 0}, Rect)}
local total = 0
for i = 1, 1000000 do
  local s = shapes[i % 2]
  s:grow(i % 7)
  total = (total + s:area()) % 1000003
end
print(total)
