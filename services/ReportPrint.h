#pragma once

#include <QMarginsF>

class QPagedPaintDevice;
class QTextDocument;

// Page margins of a printed report, in millimetres.
QMarginsF DefaultReportMargins();

// Prints ADocument on ADevice inside AMargins (millimetres), with the page number as "- N -"
// centred 10 mm below the top edge of every page; returns the number of pages printed, 0 when the
// margins leave no room or the device cannot be painted on.
int PrintReport(const QTextDocument &ADocument, QPagedPaintDevice &ADevice,
                const QMarginsF &AMargins = DefaultReportMargins());
