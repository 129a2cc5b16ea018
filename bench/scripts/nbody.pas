type
  TBody = class
    X, Y, Z, VX, VY, VZ, Mass: Double;
    constructor Create(AX, AY, AZ, AVX, AVY, AVZ, AMass: Double);
  end;

const
  SolarMass = 4 * 3.141592653589793 * 3.141592653589793;
  DaysPerYear = 365.24;

constructor TBody.Create(AX, AY, AZ, AVX, AVY, AVZ, AMass: Double);
begin
  X := AX; Y := AY; Z := AZ;
  VX := AVX * DaysPerYear; VY := AVY * DaysPerYear; VZ := AVZ * DaysPerYear;
  Mass := AMass * SolarMass;
end;

var Bodies: array of TBody;

procedure Advance(dt: Double);
var
  i, j: Integer;
  a, b: TBody;
  dx, dy, dz, d2, mag: Double;
begin
  for i := 0 to High(Bodies) do
  begin
    a := Bodies[i];
    for j := i + 1 to High(Bodies) do
    begin
      b := Bodies[j];
      dx := a.X - b.X;
      dy := a.Y - b.Y;
      dz := a.Z - b.Z;
      d2 := dx * dx + dy * dy + dz * dz;
      mag := dt / (d2 * Sqrt(d2));
      a.VX := a.VX - dx * b.Mass * mag;
      a.VY := a.VY - dy * b.Mass * mag;
      a.VZ := a.VZ - dz * b.Mass * mag;
      b.VX := b.VX + dx * a.Mass * mag;
      b.VY := b.VY + dy * a.Mass * mag;
      b.VZ := b.VZ + dz * a.Mass * mag;
    end;
  end;
  for i := 0 to High(Bodies) do
  begin
    a := Bodies[i];
    a.X := a.X + dt * a.VX;
    a.Y := a.Y + dt * a.VY;
    a.Z := a.Z + dt * a.VZ;
  end;
end;

function Energy: Double;
var
  i, j: Integer;
  a, b: TBody;
  dx, dy, dz: Double;
begin
  Result := 0;
  for i := 0 to High(Bodies) do
  begin
    a := Bodies[i];
    Result := Result + 0.5 * a.Mass * (a.VX * a.VX + a.VY * a.VY + a.VZ * a.VZ);
    for j := i + 1 to High(Bodies) do
    begin
      b := Bodies[j];
      dx := a.X - b.X;
      dy := a.Y - b.Y;
      dz := a.Z - b.Z;
      Result := Result - a.Mass * b.Mass / Sqrt(dx * dx + dy * dy + dz * dz);
    end;
  end;
end;

procedure OffsetMomentum;
var
  i: Integer;
  px, py, pz: Double;
begin
  px := 0; py := 0; pz := 0;
  for i := 0 to High(Bodies) do
  begin
    px := px + Bodies[i].VX * Bodies[i].Mass;
    py := py + Bodies[i].VY * Bodies[i].Mass;
    pz := pz + Bodies[i].VZ * Bodies[i].Mass;
  end;
  Bodies[0].VX := -px / SolarMass;
  Bodies[0].VY := -py / SolarMass;
  Bodies[0].VZ := -pz / SolarMass;
end;

var
  n: Integer;
begin
  SetLength(Bodies, 5);
  Bodies[0] := TBody.Create(0, 0, 0, 0, 0, 0, 1);
  Bodies[1] := TBody.Create(4.84143144246472090e+00, -1.16032004402742839e+00, -1.03622044471123109e-01,
    1.66007664274403694e-03, 7.69901118419740425e-03, -6.90460016972063023e-05, 9.54791938424326609e-04);
  Bodies[2] := TBody.Create(8.34336671824457987e+00, 4.12479856412430479e+00, -4.03523417114321381e-01,
    -2.76742510726862411e-03, 4.99852801234917238e-03, 2.30417297573763929e-05, 2.85885980666130812e-04);
  Bodies[3] := TBody.Create(1.28943695621391310e+01, -1.51111514016986312e+01, -2.23307578892655734e-01,
    2.96460137564761618e-03, 2.37847173959480950e-03, -2.96589568540237556e-05, 4.36624404335156298e-05);
  Bodies[4] := TBody.Create(1.53796971148509165e+01, -2.59193146099879641e+01, 1.79258772950371181e-01,
    2.68067772490389322e-03, 1.62824170038242295e-03, -9.51592254519715870e-05, 5.15138902046611451e-05);
  OffsetMomentum;
  PrintLn(Format('%.9f', [Energy]));
  for n := 1 to 200000 do
    Advance(0.01);
  PrintLn(Format('%.9f', [Energy]));
end.
