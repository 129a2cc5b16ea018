#pragma once

#include <cstdint>

// Colours as 32-bit values with red in the lowest byte (0x00BBGGRR).

// Each of the red, green and blue bytes c (red lowest) becomes round(c*Percent/100) +
// round(255 - Percent/100*255), halves to even, at most 255; the highest byte of the result is 0.
// Percent 100 keeps the colour, 0 gives white.
uint32_t LightenColor(uint32_t Color, uint8_t Percent);
