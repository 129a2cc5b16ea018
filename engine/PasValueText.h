#pragma once

#include "engine/PasValue.h"

struct TPasType;

// How a value is written: Plain as printing, variants and the frames of a run show it; Debug as
// the debugger shows it: strings quoted, an object with its fields when it is not inside another
// value (so that a cycle cannot recurse), and arrays cut after their first items, so that a huge
// value costs no more than those.
enum class TValueStyle { Plain, Debug };

// Text form of a value of static type AType; ADepth counts the values it is nested in.
QString ValueToText(const TValue &AValue, const TPasType *AType, TValueStyle AStyle = TValueStyle::Plain,
                    int ADepth = 0);
// Text form of a value of type Variant, by its tag.
QString VariantToStr(const TValue &AValue);
// Shortest text that reads back as the same Float, with the locale's decimal separator.
QString FloatToText(double AValue, int ADigits = 15);
