/*
 * Holds the view state (zoom FScale, per-axis scaling factor, origin) and the element sizes, and
 * converts between diagram coordinates and pixels as pixel = (coord + origin) / factor * scale.
 * RecalcScale and RecalcElementsScale derive their values from FMaxCoords, so that should be set
 * before they run.
 */
#include "diagram/KXFCALatDraw.h"

#include "diagram/KXFCALatDrawPage.h"
#include "platform/ColorRef.h"

using namespace LatDraw;

void TLatticeDrawOpts::InitParams()
{
  FScalingFactor = {1, 1};
  FScale = 1;
  FElemScale = 1;
  FFontSize = 10;
  Def_nw = 16;
  Def_nh = 36;
  Max_nw = 32;
  Max_nh = 64;
  Min_nw = 8;
  Min_nh = 8;
}

void TLatticeDrawOpts::CalcLightColors()
{
  FCLightAttrBK = LightenColor(FCAttrsBK, 40);
  FCLightObjsBK = LightenColor(FCObjsBK, 40);
  FCLightBorder = LightenColor(0, 40);
}

void TLatticeDrawOpts::SetScale(float AScale)
{
  if (AScale == FScale)
    return;
  // The origin is a pixel offset seen at the old zoom; keep that pixel offset.
  if (AScale != 0 && std::isfinite(AScale)) {
    // The pixel offset is origin / factor * scale, so multiplying by old / new scale keeps it:
    // origin 10 at scale 1 becomes 5 at scale 2, which is 10 pixels in both cases.
    FOrigin.X = Single(double(FOrigin.X) * FScale / AScale);
    FOrigin.Y = Single(double(FOrigin.Y) * FScale / AScale);
  }
  FScale = AScale;
  RecalcScale();
}

void TLatticeDrawOpts::RecalcScale()
{
  auto pixels = [](double range, double factor, double scale) {
    const double v = range / factor * scale;
    // Truncated, then clamped so that the +1 cannot overflow int32; a non-finite result gives 1.
    // For example, range 100, factor 1 and scale 1.5 give 151.
    return std::isfinite(v) ? int32_t(std::clamp(std::trunc(v), -2147483647.0, 2147483646.0)) + 1 : 1;
  };
  FMaxPixels.X = pixels(FMaxCoords.X, FScalingFactor.X, FScale);
  FMaxPixels.Y = pixels(FMaxCoords.Y, FScalingFactor.Y, FScale);
}

void TLatticeDrawOpts::RecalcElementsScale()
{
  const double es = FElemScale;
  FFontSize = Single(10 * es);
  Def_nw = Single(16 * es);
  Def_nh = Single(36 * es);
  // The maximum sizes follow the coordinate range: an X range of 100 gives 20 * es.
  Max_nw = Single(double(FMaxCoords.X) / 5 * es);
  Max_nh = Single(double(FMaxCoords.Y) / 4 * es);
  Min_nw = Single(8 * es);
  Min_nh = Single(8 * es);
}

float TLatticeDrawOpts::CoordXFromPixelXF(double afx) const
{
  // Inverse of PixelXFromCoordXF: pixel 20 at factor 1, scale 2 and origin 5 gives 5, and 5 maps
  // back to 20.
  return Single(afx * FScalingFactor.X / FScale - FOrigin.X);
}

float TLatticeDrawOpts::CoordYFromPixelYF(double afy) const
{
  return Single(afy * FScalingFactor.Y / FScale - FOrigin.Y);
}

TFloatPoint TLatticeDrawOpts::CoordsFromPixelsF(TFloatPoint AFP) const
{
  return {CoordXFromPixelXF(AFP.X), CoordYFromPixelYF(AFP.Y)};
}

float TLatticeDrawOpts::PixelXFromCoordXF(double acx) const
{
  return Single((acx + FOrigin.X) / FScalingFactor.X * FScale);
}

float TLatticeDrawOpts::PixelYFromCoordYF(double acy) const
{
  return Single((acy + FOrigin.Y) / FScalingFactor.Y * FScale);
}

TFloatPoint TLatticeDrawOpts::PixelsFromCoordsF(TFloatPoint ACP) const
{
  return {PixelXFromCoordXF(ACP.X), PixelYFromCoordYF(ACP.Y)};
}

void TLatticeDrawOpts::SetOriginFromPixels(TIntPoint NewPoint)
{
  FOrigin.X = Single(double(NewPoint.X) * FScalingFactor.X / FScale);
  FOrigin.Y = Single(double(NewPoint.Y) * FScalingFactor.Y / FScale);
}

TFloatRect TLatticeDrawOpts::GenMinNodeRect(float x, float y) const
{
  // A square centred on (x, y) whose side is 2 * Min_nw on both axes.
  return {Single(double(x) - Min_nw), Single(double(y) - Min_nw), Single(2.0 * Min_nw), Single(2.0 * Min_nw)};
}

TFloatRect TLatticeDrawOpts::GenMaxAttrRect(float x, float y) const
{
  // Ends at x and spans Max_nh above and below y, while GenMaxObjsRect starts at y.
  return {Single(double(x) - Max_nw), Single(double(y) - Max_nh), Max_nw, Single(2.0 * Max_nh)};
}

TFloatRect TLatticeDrawOpts::GenMaxObjsRect(float x, float y) const
{
  return {Single(double(x) - Max_nw), y, Max_nw, Single(2.0 * Max_nh)};
}
