#pragma once

#include <cstdint>
#include <functional>

// Progress of a long operation: ACurrent is the step just reached, AMaximum the number of steps.
// May be empty; callers check before calling.
using TMyProgressProc = std::function<void(int32_t ACurrent, int32_t AMaximum)>;
