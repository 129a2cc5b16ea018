#pragma once

#include <QList>
#include <QStringList>

class QLabel;
class QTreeWidget;
class QWidget;

// The title panel at the top of a debugger frame.
QLabel *MakeFrameTitle(const QString &ATitle, QWidget *AParent);

// A read-only report list (whole rows, no tree lines) with the given column headers and widths;
// a width of 0 leaves the column to the view.
QTreeWidget *MakeReportList(const QStringList &AHeaders, const QList<int> &AWidths, QWidget *AParent);
