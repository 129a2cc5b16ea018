local Tree = {}
Tree.__index = Tree

local Empty = setmetatable({}, Tree)
Empty.__index = Empty
local Node = setmetatable({}, Tree)
Node.__index = Node

function Node.new(key, empty)
  return setmetatable({key = key, left = empty, right = empty}, Node)
end

function Empty:insert(key) return Node.new(key, self) end
function Empty:count() return 0 end
function Empty:depth() return 0 end
function Empty:sum() return 0 end

function Node:insert(key)
  if key < self.key then
    self.left = self.left:insert(key)
  elseif key > self.key then
    self.right = self.right:insert(key)
  end
  return self
end

function Node:count() return 1 + self.left:count() + self.right:count() end

function Node:depth()
  local l, r = self.left:depth(), self.right:depth()
  if l > r then return l + 1 else return r + 1 end
end

function Node:sum() return (self.key + self.left:sum() + self.right:sum()) % 1000000007 end

local root = setmetatable({}, Empty)
local seed = 42
for _ = 1, 200000 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  root = root:insert(seed % 10000000)
end
print(root:count())
print(root:depth())
print(root:sum())
