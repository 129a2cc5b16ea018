#pragma once

#include "core/KXBigFCA.h"

#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

// Contexts drawn as rows of text: "X.X" is an object with attributes 0 and 2; any other
// character leaves the cell empty. Objects are named o1.., attributes a1.. unless named.

// AAttrs attributes (the first row's length when negative); rows may be shorter.
TKXContext ContextFromRows(const std::vector<std::string> &ARows, int32_t AAttrs = -1);
// The attributes named in order; with no rows the names give the count.
TKXContext ContextFromRows(const QStringList &ARows, const QStringList &AAttrNames);
// The context's rows drawn the same way, "X" or "." per cell.
QStringList Rows(const TKXContextBase &ACon);
