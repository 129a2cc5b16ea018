/*
 * Writes the lines of rule and implication runs either through an atomic file or into an in-memory
 * tab text, and builds report pieces in a rich-text editor: context-matrix tables, appended text
 * and pictures. TResultJob counts lines in FLines for both targets. A failed file write records
 * the reason in FError, drops the file and rethrows, so CommitFile then returns false. WriteRules
 * feeds the rule walk's blocks into the same two sinks the per-rule callbacks use and reports
 * progress every 4096 lines. The report helpers all insert at the document end through a fresh
 * cursor from EndOf.
 */
#include "windows/LatticeResults.h"

#include "core/KXFCAUtils.h"
#include "core/KXFeedback.h"
#include "core/KXLattice.h"
#include "core/KXLimits.h"
#include "platform/AtomicFile.h"
#include "services/FormLogs.h"
#include "services/ReportDocument.h"
#include "services/ReportStyles.h"

#include <Qsci/qsciscintilla.h>

#include <QImage>
#include <QLocale>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace {

// Backgrounds of the context matrix: the merged caption cell, the row and column number cells, and
// the cells where an object has an attribute.
const QColor CaptionCellColor(192, 192, 192);
const QColor NumberCellColor(119, 240, 192);
const QColor IncidenceCellColor(166, 202, 240);

// Cell text in the report's text style AText and its "Centered Paragraph", on ABackground.
void FillCell(QTextTable &ATable, int ARow, int AColumn, const QString &AText, int ATextStyle,
              const QColor &ABackground)
{
  // Only the background of the cell's existing format is changed, so its other settings stay; the
  // cell's old content is then selected from first to last position and removed, so a refill
  // replaces rather than appends.
  QTextTableCell cell = ATable.cellAt(ARow, AColumn);
  QTextTableCellFormat format = cell.format().toTableCellFormat();
  format.setBackground(ABackground);
  cell.setFormat(format);
  QTextCursor cursor = cell.firstCursorPosition();
  cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
  cursor.removeSelectedText();
  cursor.setBlockFormat(ReportParaStyle(1));
  cursor.insertText(AText, LogTextStyle(ATextStyle));
}

// A new cursor on the document, not the editor's own, so appending does not move the user's
// selection until a caller sets it.
QTextCursor EndOf(QTextEdit *AEditor)
{
  QTextCursor cursor(AEditor->document());
  cursor.movePosition(QTextCursor::End);
  return cursor;
}

} // namespace

// The decimal separator is read from the default QLocale once, here, and used for every rule line
// of this job.
TResultJob::TResultJob(const TKXLattice &ALat, bool AOutputIndices)
  : FLat(ALat), FOutputIndices(AOutputIndices), FDecimalSeparator(QLocale().decimalPoint().toStdString())
{}

TResultJob::~TResultJob() = default;

bool TResultJob::OpenFile(const QString &AFileName)
{
  // The previous file is dropped first, so after a failed open FFile stays null and later writes
  // throw "No result file is open".
  FFile.reset();
  try {
    FFile = std::make_unique<TAtomicFile>(AFileName.toStdString());
  } catch (const EFileWriteError &e) {
    FError = QString::fromStdString(e.Reason);
    return false;
  }
  return true;
}

void TResultJob::WriteLine(const std::string &ALine)
{
  // Each file line ends with CR LF and counts as one line.
  WriteBlock(ALine + "\r\n", 1);
}

void TResultJob::WriteBlock(std::string_view ABlock, qint64 ALines)
{
  if (!FFile)
    throw std::runtime_error("No result file is open");
  try {
    FFile->Write(ABlock);
  } catch (const EFileWriteError &e) {
    FError = QString::fromStdString(e.Reason);
    // The file is dropped before rethrowing, so later writes throw and CommitFile returns false,
    // while ErrorString keeps the reason.
    FFile.reset();
    throw;
  }
  // Lines are counted only after a successful write.
  FLines += ALines;
}

void TResultJob::WriteRules(int32_t AMinSupport, const TKXFeedback *AFeedback)
{
  // Every cover pair gives at most one line: their number bounds the progress.
  qint64 pairs = 0;
  for (const auto &c : FLat.Concepts)
    pairs += qint64(c->Children.size());
  // Captures FLines by reference, so each call reports the current count out of the cover-pair
  // total; for example, concepts with 2, 1 and 0 children give a bound of 3.
  auto progress = [&] { FeedbackProgress(AFeedback, FLines, pairs); };
  const TKXWorkGuard guard(AFeedback, std::numeric_limits<size_t>::max(), "The rule walk", "rules");
  if (AFeedback)
    AFeedback->SetMessage("Writing association rules");
  // Before the walk, so that a stop asked while the progress let events through ends it at once.
  progress();
  // The target is chosen once: the walk ends lines with "\r\n" for the file and with "\n" for the
  // tab.
  const bool toFile = FFile != nullptr;
  qint64 reported = 0;
  WriteAssociationRules(FLat, AMinSupport, FOutputIndices, FDecimalSeparator, toFile ? "\r\n" : "\n",
                        [&](std::string_view ABlock, size_t ALines) {
                          // An empty block adds neither a separator nor a count.
                          if (ALines == 0)
                            return;
                          if (toFile)
                            WriteBlock(ABlock, qint64(ALines));
                          else {
                            // Tab lines are joined by line feeds, with none after the last.
                            if (FLines > 0)
                              FText += '\n';
                            // Drops the block's final "\n"; for example, "a\nb\n" with 2 lines
                            // appends "a\nb", and the next block's leading line feed restores the
                            // break.
                            FText += ABlock.substr(0, ABlock.size() - 1);
                            FLines += qint64(ALines);
                          }
                          // With reported at 0, a block that raises FLines to 5000 triggers
                          // progress and sets reported to 5000; the next report comes at 9096 or
                          // later.
                          if (FLines - reported >= 4096) {
                            reported = FLines;
                            progress();
                          }
                        },
                        &guard);
}

void TResultJob::AddLine(const std::string &ALine)
{
  // Same joining as in the rule walk: a line feed before every line but the first, so the tab text
  // never ends with one.
  if (FLines > 0)
    FText += '\n';
  FText += ALine;
  ++FLines;
}

void TResultJob::WriteRuleToFile(const TKXConcept &AUpper, const TKXConcept &ALower)
{
  WriteLine(AssocRuleText(FLat, AUpper, ALower, FOutputIndices, FDecimalSeparator));
}

void TResultJob::AddRuleToTab(const TKXConcept &AUpper, const TKXConcept &ALower)
{
  AddLine(AssocRuleText(FLat, AUpper, ALower, FOutputIndices, FDecimalSeparator));
}

void TResultJob::WriteImplicationToFile(const TImplication &AImpl)
{
  WriteLine(ImplicationText(FLat, AImpl, FOutputIndices));
}

void TResultJob::AddImplicationToTab(const TImplication &AImpl)
{
  AddLine(ImplicationText(FLat, AImpl, FOutputIndices));
}

bool TResultJob::CommitFile()
{
  if (!FFile)
    return false;
  // The file is moved out before committing, so FFile is null whatever the outcome and a second
  // CommitFile returns false.
  const std::unique_ptr<TAtomicFile> file = std::move(FFile);
  try {
    file->Commit();
  } catch (const EFileWriteError &e) {
    FError = QString::fromStdString(e.Reason);
    return false;
  }
  return true;
}

QString TResultJob::ErrorString() const
{
  return FError;
}

void SetResultEditorText(QsciScintilla *AEditor, const std::string &AUtf8Text)
{
  if (!AEditor)
    return;
  // SCI_SETTEXT takes the UTF-8 bytes directly; clearing the undo buffer afterwards keeps undo
  // from bringing back the previous text.
  AEditor->SendScintilla(QsciScintillaBase::SCI_SETTEXT, 0ul, AUtf8Text.c_str());
  AEditor->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
  // Lines are the line feeds plus one. Up to 99999 lines keep the minimum width of six zeros,
  // while 123456 lines (6 digits) give seven.
  const qint64 lines = std::count(AUtf8Text.begin(), AUtf8Text.end(), '\n') + 1;
  const int digits = int(QString::number(lines).size());
  AEditor->setMarginWidth(0, QString(std::max(digits + 1, 6), '0'));
}

void SetReportTableStyle(QTextTableFormat &AFormat)
{
  AFormat.setBackground(Qt::white);
  AFormat.setWidth(QTextLength(QTextLength::PercentageLength, 100));
  AFormat.setBorder(1);
  AFormat.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
  AFormat.setBorderBrush(Qt::black);
  AFormat.setCellPadding(1);
  // Adjacent cells share one border line.
  AFormat.setCellSpacing(0);
  AFormat.setBorderCollapse(true);
}

QTextTable *AddContextMatrixTable(QTextEdit *AEditor, const TKXContextBase &ASubContext,
                                  const QString &ACaption)
{
  const int m = ASubContext.ObjsCount();
  const int n = ASubContext.AttrsCount();
  QTextTableFormat format;
  SetReportTableStyle(format);
  // The caption row and the attribute-number row are both header rows, so they repeat at the top
  // of each printed page.
  format.setHeaderRowCount(2);
  format.setProperty(QTextFormat::UserProperty, QStringLiteral("Context matrix"));
  QTextCursor cursor = EndOf(AEditor);
  // One edit block makes inserting and filling the whole table a single undo step.
  cursor.beginEditBlock();
  // Row 0 holds the caption, row 1 the attribute numbers and object i sits in row i + 1; column 0
  // holds the object numbers and attribute j sits in column j. For example, 3 objects and 4
  // attributes give 5 rows by 5 columns.
  QTextTable *table = cursor.insertTable(m + 2, n + 1, format);
  table->mergeCells(0, 0, 1, n + 1);
  FillCell(*table, 0, 0, ACaption, 1, CaptionCellColor);
  for (int j = 1; j <= n; ++j)
    FillCell(*table, 1, j, QString::number(j), 1, NumberCellColor);
  for (int i = 1; i <= m; ++i) {
    FillCell(*table, i + 1, 0, QString::number(i), 1, NumberCellColor);
    // The row lists the attribute indices of object i - 1; indices at or beyond n are skipped, so
    // no cell outside the table is addressed.
    for (int32_t a : ASubContext.Mat()[size_t(i - 1)])
      if (a < n)
        FillCell(*table, i + 1, a + 1, QStringLiteral("X"), 0, IncidenceCellColor);
  }
  // The cursor is taken again because the document end now lies after the table, so the blank
  // paragraph goes below it.
  cursor = EndOf(AEditor);
  cursor.setBlockFormat(ReportParaStyle(1));
  cursor.insertText(QStringLiteral(" "), LogTextStyle(0));
  cursor.endEditBlock();
  return table;
}

void AppendReportText(QTextEdit *AEditor, const QString &AText)
{
  QTextCursor cursor = EndOf(AEditor);
  // CR LF becomes LF on a copy, so no stray carriage returns are left in the text once insertText
  // turns the line feeds into paragraph breaks.
  cursor.insertText(QString(AText).replace(QLatin1String("\r\n"), QLatin1String("\n")));
  AEditor->setTextCursor(cursor);
}

QString AppendReportPicture(QTextEdit *AEditor, const QImage &AImage, const QString &AName)
{
  QTextDocument *document = AEditor->document();
  // A second picture under a name in use would replace the first one in the document.
  QString name = AName;
  // Suffixes are always built from AName: if "Lattice" is taken, the name becomes "Lattice (2)",
  // then "Lattice (3)", and so on.
  for (int k = 2; HoldsPicture(*document, name); ++k)
    name = QStringLiteral("%1 (%2)").arg(AName, QString::number(k));
  document->addResource(QTextDocument::ImageResource, QUrl(name), AImage);
  QTextImageFormat format;
  format.setName(name);
  // Dots per metre times 0.0254 gives dots per inch, so 3780 gives about 96. Without a stored
  // resolution the editor's dpi is used, and the picture shows at its pixel size.
  const double dpiX = AImage.dotsPerMeterX() > 0 ? AImage.dotsPerMeterX() * 0.0254 : AEditor->logicalDpiX();
  const double dpiY = AImage.dotsPerMeterY() > 0 ? AImage.dotsPerMeterY() * 0.0254 : AEditor->logicalDpiY();
  // At its printed size, but never wider than the text.
  const QSizeF size = FitToWidth(QSizeF(AImage.width() * AEditor->logicalDpiX() / dpiX,
                                        AImage.height() * AEditor->logicalDpiY() / dpiY),
                                 PictureMaxWidth(*AEditor));
  // The width is the pixel width times screen dpi over image dpi, so a 600-pixel image at 300 dpi
  // shows 192 wide on a 96-dpi screen, capped at the text width.
  format.setWidth(size.width());
  format.setHeight(size.height());
  format.setVerticalAlignment(QTextCharFormat::AlignBaseline);
  QTextCursor cursor = EndOf(AEditor);
  cursor.insertImage(format);
  AEditor->setTextCursor(cursor);
  return name;
}
