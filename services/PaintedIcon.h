#pragma once

#include <QIcon>

#include <functional>

class QPainter;

// An icon of ASize pixels painted by ADraw in ASize x ASize coordinates, sharp on any screen.
QIcon PaintedIcon(int ASize, const std::function<void(QPainter &)> &ADraw);
