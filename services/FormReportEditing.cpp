/*
 * Carries out the edits behind the report's actions: character formats, alignment, lists, indents,
 * font size, pictures, Tab moves between table cells, and the insertion of large pastes in slices.
 * Pictures are stored as image resources of the editor's document and referenced by name from a
 * QTextImageFormat. PasteInSteps parses a large clipboard into a separate document and hands it to
 * InsertInSteps. InsertInSteps copies it across in slices of paragraphs as one undo block,
 * reporting progress and stopping on cancel.
 */
#include "services/FormReport.h"

#include "core/KXFeedback.h"
#include "platform/Prompts.h"
#include "services/KXUtilsUI.h"
#include "services/BusyScope.h"
#include "services/MainHost.h"
#include "services/ModalDialogs.h"
#include "services/ReportDocument.h"
#include "services/ReportEditor.h"
#include "services/ReportLists.h"
#include "services/ReportTables.h"

#include <QAction>
#include <QFontDialog>
#include <QFontInfo>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QProgressDialog>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextEdit>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The largest picture width, in pixels, that SetPictureWidth accepts and that the error message
// quotes.
constexpr int MaxPictureWidth = 20000;
// Pasted content this large (characters) is inserted in steps of StepParagraphs paragraphs: the
// editor lays out one huge insertion in time that grows faster than its size.
constexpr qsizetype LargePasteSize = 256 * 1024;
constexpr int StepParagraphs = 2000;

} // namespace

void TMDIReport::MergeFormat(const QTextCharFormat &AFormat)
{
  // With no selection the format is for what is typed next, not for the word at the caret.
  FEditor->mergeCurrentCharFormat(AFormat);
  // Focus goes back to the editor, so typing continues after a toolbar or box click.
  FEditor->setFocus();
}

void TMDIReport::SetAlignment(Qt::Alignment AAlign)
{
  FEditor->setAlignment(AAlign);
  UpdateLinkedControls();
}

void TMDIReport::SetList(int AStyle)
{
  SetReportListStyle(FEditor->textCursor(), static_cast<QTextListFormat::Style>(AStyle));
  UpdateLinkedControls();
}

void TMDIReport::ChangeIndent(int ADelta)
{
  ChangeReportIndent(FEditor->textCursor(), ADelta);
  UpdateLinkedControls();
}

void TMDIReport::ChangeFontSize(double AFactor)
{
  const double current = FEditor->currentCharFormat().fontPointSize();
  // A size of 0 means the format has none of its own, so 10 pt is assumed. The result is clamped
  // to 4–400 and then rounded; shrinking 4 gives 3.33, which is clamped back to 4.
  const double size = std::clamp((current > 0 ? current : 10.0) * AFactor, 4.0, 400.0);
  QTextCharFormat format;
  format.setFontPointSize(std::round(size));
  MergeFormat(format);
}

QFont TMDIReport::ShownFont() const
{
  // resolve fills in every property the caret's format leaves unset from the document's default
  // font.
  QFont font = FEditor->currentCharFormat().font().resolve(FEditor->document()->defaultFont());
  // A family name the font system substitutes ("Arial") is not in the lists: name the one used.
  font.setFamilies({QFontInfo(font).family()});
  return font;
}

void TMDIReport::ActFontExecute()
{
  QFontDialog dialog(ShownFont(), this);
  dialog.setObjectName("FontDialog");
  if (ModalDialogs().Exec(dialog) != QDialog::Accepted)
    return;
  QTextCharFormat format;
  format.setFont(dialog.currentFont());
  MergeFormat(format);
}

// A cancelled prompt or an empty file name does nothing. A file that does not load as an image
// shows an error.
void TMDIReport::InsertPicture()
{
  QString file;
  if (!Prompts().ChooseFile("Open picture", "Pictures (*.png *.jpg *.jpeg *.bmp *.gif)", file) ||
      file.isEmpty())
    return;
  const QImage image(file);
  if (image.isNull()) {
    ShowErrorMsg("Cannot read the picture.", QString(), file);
    return;
  }
  InsertImage(image);
}

void TMDIReport::InsertImage(const QImage &AImage)
{
  QTextDocument *document = FEditor->document();
  // The resource name comes from the image's cache key, and the format refers to the image only by
  // that name.
  QString name = QStringLiteral("picture %1").arg(AImage.cacheKey());
  document->addResource(QTextDocument::ImageResource, QUrl(name), AImage);
  QTextImageFormat format;
  format.setName(name);
  const QSizeF size = FitToWidth(AImage.size(), PictureMaxWidth(*FEditor));
  format.setWidth(size.width());
  format.setHeight(size.height());
  FEditor->textCursor().insertImage(format);
}

// Sets a picture's width and scales its height in proportion; a 400×300 picture set to 200 becomes
// 200×150. Widths outside 1 to MaxPictureWidth are refused, and so is NaN, because every
// comparison with it is false. When the format stores no usable size, the size is taken from the
// image resource instead.
bool TMDIReport::SetPictureWidth(const QTextCursor &APicture, double AWidth)
{
  QTextImageFormat format = APicture.charFormat().toImageFormat();
  if (!format.isValid() || !(AWidth >= 1 && AWidth <= MaxPictureWidth))
    return false;
  QSizeF size(format.width(), format.height());
  if (size.width() <= 0 || size.height() <= 0) {
    const QVariant resource = FEditor->document()->resource(QTextDocument::ImageResource, QUrl(format.name()));
    const QImage image = resource.value<QImage>();
    if (image.isNull())
      return false;
    // If the format keeps a width, the image's proportions are fitted to it. Otherwise the image's
    // own size is used.
    size = FitToWidth(image.size(), size.width() > 0 ? size.width() : image.width());
  }
  format.setWidth(AWidth);
  format.setHeight(size.height() * AWidth / size.width());
  QTextCursor cursor(APicture);
  cursor.setCharFormat(format);
  return true;
}

void TMDIReport::ActPictureSizeExecute()
{
  // Does nothing when no picture is at the caret.
  const QTextCursor picture = PictureAt(FEditor->textCursor());
  if (picture.isNull())
    return;
  QString width = QString::number(std::lround(picture.charFormat().toImageFormat().width()));
  if (!Prompts().InputText("Picture Size", "Width in pixels (the height follows):", QString(), width))
    return;
  bool ok = false;
  const double value = width.trimmed().toDouble(&ok);
  if (!ok || !SetPictureWidth(picture, value))
    ShowErrorMsg(QStringLiteral("Not a usable width: %1").arg(width), "Error",
                 QStringLiteral("Give a number of pixels from 1 to %1.").arg(MaxPictureWidth));
}

bool TMDIReport::eventFilter(QObject *AWatched, QEvent *AEvent)
{
  if (AWatched == FEditor && AEvent->type() == QEvent::KeyPress) {
    const auto *key = static_cast<QKeyEvent *>(AEvent);
    // Plain Tab counts even when pressed on the keypad, while any other modifier lets the key
    // through. Shift+Tab arrives as Key_Backtab.
    const bool tab = key->key() == Qt::Key_Tab && !(key->modifiers() & ~Qt::KeypadModifier);
    const bool backTab = key->key() == Qt::Key_Backtab;
    if (tab || backTab) {
      QTextCursor cursor = FEditor->textCursor();
      // The key is consumed only when the caret could move to another cell. Otherwise it goes on
      // to the usual handling.
      if (MoveToTableCell(cursor, tab)) {
        FEditor->setTextCursor(cursor);
        return true;
      }
    }
  }
  return TMDIChildBase::eventFilter(AWatched, AEvent);
}

void TMDIReport::UpdateContextActions()
{
  const QTextCursor cursor = FEditor->textCursor();
  // The nine table actions are enabled exactly when the caret is in a table, and Picture Size only
  // when a picture is at the caret.
  const bool inTable = !cursor.isNull() && cursor.currentTable() != nullptr;
  for (const char *name : {"RVETableInsertRowsAbove", "RVETableInsertRowsBelow", "RVETableInsertColLeft",
                           "RVETableInsertColRight", "RVETableDeleteRows", "RVETableDeleteCols",
                           "RVETableDeleteTable", "RVETableCellMerge", "RVETableCellSplit"})
    if (QAction *action = Action(name))
      action->setEnabled(inTable);
  if (QAction *size = Action("RVEPictureSize"))
    size->setEnabled(!PictureAt(cursor).isNull());
}

bool TMDIReport::InsertInSteps(const QTextDocument &AContent, TKXFeedback *AFeedback)
{
  // Steps start at paragraphs outside tables, so no table is cut in two.
  std::vector<int> starts;
  int paragraphs = 0;
  // Counts the top-level paragraphs of the content, skipping frames such as tables. Every
  // StepParagraphs-th paragraph starts a step: 4500 paragraphs give steps starting at paragraphs
  // 0, 2000 and 4000, so three steps.
  for (QTextFrame::iterator it = AContent.rootFrame()->begin(); !it.atEnd(); ++it)
    if (!it.currentFrame() && paragraphs++ % StepParagraphs == 0)
      starts.push_back(it.currentBlock().position());
  if (starts.empty())
    return true;
  QTextCursor at = FEditor->textCursor();
  const int steps = int(starts.size());
  for (int i = 0; i < steps; ++i) {
    QTextCursor part(const_cast<QTextDocument *>(&AContent));
    part.setPosition(starts[size_t(i)]);
    // The last slice ends one character before the end, leaving out the content's final paragraph
    // separator.
    part.setPosition(i + 1 < steps ? starts[size_t(i + 1)] : AContent.characterCount() - 1,
                     QTextCursor::KeepAnchor);
    // One undoable step in all: each later part joins the first.
    if (i == 0)
      at.beginEditBlock();
    else
      at.joinPreviousEditBlock();
    at.insertFragment(part.selection());
    at.endEditBlock();
    FeedbackProgress(AFeedback, i + 1, steps);
    // Cancel is checked only between steps. Once the last slice is in, the insertion is kept.
    if (i + 1 < steps && FeedbackCanceled(AFeedback)) {
      // The undo takes back the joined edit block, which holds every slice inserted so far.
      FEditor->document()->undo();
      return false;
    }
  }
  FEditor->setTextCursor(at);
  FEditor->ensureCursorVisible();
  return true;
}

// Returns false for images and for content under LargePasteSize characters, leaving those to the
// editor. For larger content it returns true even when nothing was pasted, so the editor does not
// paste it as well.
bool TMDIReport::PasteInSteps(const QMimeData &AData)
{
  const bool rich = FEditor->acceptRichText() && AData.hasHtml();
  if (AData.hasImage() || (rich ? AData.html().size() : AData.text().size()) < LargePasteSize)
    return false;
  QTextDocument content;
  BeginWaitCursor();
  // HTML is parsed against the editor's document as the resource provider. Parsing runs under a
  // wait cursor because no progress is shown yet.
  QTextCursor(&content).insertFragment(rich ? QTextDocumentFragment::fromHtml(AData.html(), FEditor->document())
                                            : QTextDocumentFragment::fromPlainText(AData.text()));
  EndWaitCursor();
  const auto busy = StartBusy();
  // When another operation holds the busy state, a warning is shown and nothing is pasted.
  if (!busy) {
    ShowWarningMsg("The text cannot be pasted while another operation runs.", "Paste",
                   "Wait until it ends, or stop it, and paste again.");
    return true;
  }
  QProgressDialog progress("Inserting the pasted text...", "Cancel", 0, 100, this);
  progress.setObjectName("PasteProgress");
  progress.setWindowTitle("Paste");
  progress.setWindowModality(Qt::WindowModal);
  // The dialog's 0–100 range is replaced by the step count on the first report. The 400 ms delay
  // keeps the dialog hidden for short insertions.
  progress.setMinimumDuration(400);
  TKXFeedback feedback;
  feedback.SetProgressProc([&](int32_t ACurrent, int32_t AMaximum) {
    progress.setMaximum(AMaximum);
    progress.setValue(ACurrent);
    // Pressing the dialog's Cancel sets the feedback's cancel flag, which InsertInSteps checks
    // after each step.
    if (progress.wasCanceled())
      feedback.Cancel();
  });
  InsertInSteps(content, &feedback);
  return true;
}
