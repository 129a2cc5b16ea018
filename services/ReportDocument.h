#pragma once

#include <QByteArray>
#include <QString>

class QTextDocument;

// The report's own file: HTML with every picture embedded as a data URL, so one file holds the
// text and paragraph formats, tables, links and pictures.
QByteArray ReportToHtml(const QTextDocument &ADocument);
// Replaces ADocument's content with AHtml; embedded pictures become image resources again.
void ReportFromHtml(const QByteArray &AHtml, QTextDocument &ADocument);
// Reads AFileName into ADocument; on failure the document is unchanged and AError names the file
// and the reason.
bool LoadReportFile(const QString &AFileName, QTextDocument &ADocument, QString &AError);

// The files last opened or saved as reports, newest first, for "Recent...".
QStringList ReportRecentFiles();
void AddReportRecentFile(const QString &AFileName);
