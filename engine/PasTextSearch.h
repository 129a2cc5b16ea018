#pragma once

// Search and replace in script strings that stay linear in the text and the pattern, whatever
// both hold (a plain pattern scan is quadratic on texts like "aaaa...b").

#include <QString>

#include <functional>

// Replaces the first (or, with AAll, every) occurrence of AOld in AText by ANew (an empty AOld
// changes nothing). AGrow runs before the result's buffer grows, with the length it needs, and every
// few thousand matches; it may throw to stop the replacement.
QString ReplaceText(const QString &AText, const QString &AOld, const QString &ANew, bool AAll,
                    Qt::CaseSensitivity ACase, const std::function<void(qsizetype)> &AGrow);
