var s := 0;
for var i := 1 to 3000 do
  for var j := 1 to 3000 do
    s := (s + i * j) mod 1000003;
PrintLn(s);
