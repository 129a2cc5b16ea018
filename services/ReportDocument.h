#pragma once

#include <QByteArray>
#include <QMarginsF>
#include <QSizeF>
#include <QString>
#include <QTextDocument>

#include <functional>
#include <memory>

class QTextCursor;
class QTextEdit;

// A report's document: it shows only the pictures added to it as resources. A file name or an
// address its text names is never read; a placeholder picture stands in for it and is never saved.
class TReportDocument : public QTextDocument {
public:
  explicit TReportDocument(QObject *AParent = nullptr) : QTextDocument(AParent) {}

protected:
  QVariant loadResource(int AType, const QUrl &AName) override;
};

// The report's own file: HTML with every picture embedded as a data URL, so one file holds the
// text and paragraph formats, tables, links and pictures.
// AMargins, the page margins in millimetres, are kept in a meta element. The pictures are encoded
// on other threads; AWhileEncoding, when given, is called on this one every few milliseconds until
// they are done (ADocument is no longer read by then, so it may let events through).
QByteArray ReportToHtml(const QTextDocument &ADocument,
                        const QMarginsF &AMargins = QMarginsF(20, 20, 20, 20),
                        const std::function<void()> &AWhileEncoding = {});
// Replaces ADocument's content with AHtml; embedded pictures become image resources again, each
// within a size limit.
// AMargins (may be null) gets the page margins the file holds, or 20 mm each when it holds none.
void ReportFromHtml(const QByteArray &AHtml, TReportDocument &ADocument, QMarginsF *AMargins = nullptr);
// Why AContent cannot be opened as a report (empty, binary, not HTML, cut short); empty when it can.
QString ReportProblem(const QByteArray &AContent);
// Reads AFileName, a regular file, into ADocument; on failure (the document then unchanged) AError
// names the file and the reason.
bool LoadReportFile(const QString &AFileName, TReportDocument &ADocument, QString &AError,
                    QMarginsF *AMargins = nullptr);

// Whether ADocument holds a picture named AName; the placeholder a report document shows for a
// name it was not given is none.
bool HoldsPicture(const QTextDocument &ADocument, const QString &AName);

// A copy of ADocument with its pictures, each larger than AMaxSize (document pixels, 96 per inch)
// shrunk to fit with its proportions kept, so no picture runs past the edge of a page.
std::unique_ptr<QTextDocument> CloneWithPicturesFitted(const QTextDocument &ADocument, const QSizeF &AMaxSize);
// The text area of an A4 page inside AMargins (millimetres), in document pixels.
QSizeF A4TextArea(const QMarginsF &AMargins);

// The widest a picture may be in AEditor: its text width less the document's margins.
double PictureMaxWidth(const QTextEdit &AEditor);
// ASize shrunk to at most AMaxWidth wide, proportions kept; unchanged when it fits.
QSizeF FitToWidth(const QSizeF &ASize, double AMaxWidth);
// A cursor selecting the picture at ACursor: the selection when it is one picture, else the
// picture just before the caret, else the one just after it; a null cursor when there is none.
QTextCursor PictureAt(const QTextCursor &ACursor);

// The files last opened or saved as reports, newest first, for "Recent...". Kept in
// "Quandel.ini", so the list outlives the session.
QStringList ReportRecentFiles();
void AddReportRecentFile(const QString &AFileName);
