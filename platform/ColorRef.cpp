#include "platform/ColorRef.h"

#include <algorithm>
#include <cmath>

uint32_t LightenColor(uint32_t Color, uint8_t Percent)
{
  // std::nearbyint rounds halves to even in the default rounding mode.
  const double white = std::nearbyint(255.0 - Percent / 100.0 * 255.0);
  uint32_t result = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const double c = double((Color >> shift) & 0xFFu);
    const double value = std::nearbyint(c * Percent / 100.0) + white;
    // A sum of 256 would wrap a near-white byte round to black.
    result |= uint32_t(std::min(value, 255.0)) << shift;
  }
  return result;
}
