#pragma once

#include <QColor>
#include <QIcon>

#include <functional>
#include <initializer_list>
#include <utility>

class QFont;

// Toolbar pictures of the report window, painted at 16 pixels.
// A letter glyph; AStyle may change its font; a valid ABar draws a colour bar below it.
QIcon LetterGlyph(const QString &AText, std::function<void(QFont &)> AStyle, const QColor &ABar = QColor());
// Text lines of a paragraph glyph, one (indent, width) pair per line.
QIcon LinesGlyph(std::initializer_list<std::pair<double, double>> ALines);
QIcon ListGlyph(bool ANumbered);
QIcon IndentGlyph(bool AIncrease);
QIcon TableGlyph();
QIcon PictureGlyph();
QIcon SaveGlyph();
QIcon TitleGlyph();
QIcon PrintGlyph();
