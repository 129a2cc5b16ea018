/*
 * Shows one script file in a QScintilla editor with a gutter painted over its first margin, and
 * keeps the editor's line marks in step with the IDE debugger's breakpoints, the flags for lines
 * that can stop and the current debug line. Loading decodes BOM-marked UTF-8 or UTF-16, plain
 * UTF-8 or Latin-1, and turns line ends into "\n"; saving strips trailing blanks and writes UTF-8
 * with CRLF through an atomic save. Each edit that adds or removes lines reaches TextModified
 * through Scintilla's modification signal, which shifts flags, breakpoints and the current line.
 * The changes end in RefreshMarks, which redraws the background markers, the black text and the
 * gutter. The host supplies the debugger, options, dialogs and menus.
 */
#include "scripting/ide/UDwsIdeEditorPage.h"

#include "platform/Prompts.h"
#include "platform/RegularFile.h"
#include "platform/SafeSave.h"
#include "scripting/ide/UDwsIdeConfig.h"
#include "scripting/ide/UDwsIdeDebugger.h"
#include "scripting/ide/UDwsIdeDefs.h"
#include "scripting/ide/UDwsIdeLineShift.h"
#include "services/KXUtilsUI.h"

#include <Qsci/qsciscintilla.h>

#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStringDecoder>
#include <QVBoxLayout>

namespace {

// Line backgrounds; the page sets at most one of them on a line.
enum TLineMarker : int { lmBreakpoint = 1, lmMarked = 2, lmMarkedPaused = 3 };
// Bits 1, 2 and 3, giving 14, so markerFindNext finds a line carrying any of the three colours.
constexpr unsigned LineColourMask = 1u << lmBreakpoint | 1u << lmMarked | 1u << lmMarkedPaused;
// Black text over the coloured lines, whatever the highlighter says.
constexpr int BlackInkIndicator = 8;

// Gutter pictures are drawn at 16 by 16 pixels, centred in their row.
constexpr int GutterImageSize = 16;
const QColor GutterInk(128, 128, 128);

// Each byte plus AShift, keeping only its low 8 bits.
QColor ShiftColorBytes(const QColor &AColor, int AShift)
{
  // For example, a channel of 200 becomes 206, while 252 becomes 258 & 0xFF = 2.
  return QColor((AColor.red() + AShift) & 0xFF, (AColor.green() + AShift) & 0xFF,
                (AColor.blue() + AShift) & 0xFF);
}

bool HasReadOnlyAttribute(const QString &AFileName)
{
  // Only the owner's write bit is checked.
  return !(QFile::permissions(AFileName) & QFileDevice::WriteOwner);
}

QString DecodeText(const QByteArray &AData)
{
  // Byte order marks are tested first and stripped before decoding.
  if (AData.startsWith("\xEF\xBB\xBF"))
    return QString::fromUtf8(AData.mid(3));
  if (AData.startsWith("\xFF\xFE")) {
    QStringDecoder utf16(QStringDecoder::Utf16LE);
    return utf16(AData.mid(2));
  }
  if (AData.startsWith("\xFE\xFF")) {
    QStringDecoder utf16(QStringDecoder::Utf16BE);
    return utf16(AData.mid(2));
  }
  QStringDecoder utf8(QStringDecoder::Utf8);
  // A file without a mark is tried as strict UTF-8; an empty file gives empty text.
  QString text = utf8(AData);
  // Files written by an 8-bit code page are not valid UTF-8: read them byte for byte.
  return utf8.hasError() ? QString::fromLatin1(AData) : text;
}

} // namespace

// The page's gutter, painted over the editor's blank margin: numbers, ticks and pictures.
class TEditorGutter : public QWidget {
public:
  // A child of the editor, placed over the viewport's left edge by the page's event filter on each
  // resize.
  TEditorGutter(TEditorPage &APage, QsciScintilla &AEditor)
    : QWidget(&AEditor), FPage(APage), FEditor(AEditor)
  {
    setObjectName(QStringLiteral("gutter"));
    // paintEvent fills its whole area, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

  // The line shown at AY, or 0 below the last row.
  int LineAt(int AY) const
  {
    const int row = AY / std::max(1, LineHeight());
    const long visible = FEditor.SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE) + row;
    const long line = FEditor.SendScintilla(QsciScintillaBase::SCI_DOCLINEFROMVISIBLE, visible);
    // Scintilla lines start at 0; the result starts at 1.
    return line < FEditor.lines() ? int(line) + 1 : 0;
  }

  // Top of ALine's row; meaningful for lines on screen.
  int RowTop(int ALine) const
  {
    const long visible = FEditor.SendScintilla(QsciScintillaBase::SCI_VISIBLEFROMDOCLINE, ALine - 1);
    const long first = FEditor.SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE);
    // The inverse of LineAt: the line's display row minus the first visible row, times the row
    // height.
    return int(visible - first) * LineHeight();
  }

protected:
  void paintEvent(QPaintEvent *) override
  {
    QPainter p(this);
    const QColor face = palette().color(QPalette::Button);
    // Two bands: the button face up to GutterBandLeft, and a shade shifted by 6 for the rest.
    p.fillRect(0, 0, TEditorPage::GutterBandLeft, height(), face);
    p.fillRect(TEditorPage::GutterBandLeft, 0, width() - TEditorPage::GutterBandLeft, height(),
               ShiftColorBytes(face, 6));
    p.setFont(FEditor.font());
    p.setPen(GutterInk);
    const int lh = std::max(1, LineHeight());
    int caretLine = 0, caretIndex = 0;
    FEditor.getCursorPosition(&caretLine, &caretIndex);
    // The caret line comes from the editor counted from 0; the gutter counts from 1.
    ++caretLine;
    const long first = FEditor.SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE);
    // Rows are painted until the widget's height is filled or the document runs out.
    for (int row = 0; row * lh < height(); ++row) {
      const long line0 = FEditor.SendScintilla(QsciScintillaBase::SCI_DOCLINEFROMVISIBLE, first + row);
      if (line0 >= FEditor.lines())
        break;
      const int line = int(line0) + 1;
      const int top = row * lh;
      // GutterImage gives -1 for a line without a picture.
      if (const int image = FPage.GutterImage(line); image >= 0)
        FPage.Host().SmallImage(image).paint(
            &p, QRect(4, top + (lh - GutterImageSize) / 2, GutterImageSize, GutterImageSize));
      if (line == 1 || line == caretLine || line % 10 == 0) {
        p.drawText(QRect(4, top, width() - 2 - 4, lh), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(line));
      } else {
        const int y = top + lh / 2;
        const int length = line % 5 == 0 ? 5 : 2;
        p.drawLine(width() - length, y, width() - 1, y);
      }
    }
  }

  void mousePressEvent(QMouseEvent *AEvent) override
  {
    // A click below the last line gives 0 and is ignored.
    if (const int line = LineAt(int(AEvent->position().y())); line > 0)
      FPage.GutterClicked(line);
  }

  void wheelEvent(QWheelEvent *AEvent) override { AEvent->ignore(); } // the editor scrolls

private:
  int LineHeight() const { return int(FEditor.SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0)); }

  TEditorPage &FPage;
  QsciScintilla &FEditor;
};

std::optional<bool> AskYesNoCancel(const QString &AText)
{
  TMessagePrompt prompt;
  prompt.Icon = TPromptIcon::Error;
  prompt.Title = QStringLiteral("Confirm");
  prompt.Instruction = AText;
  prompt.Buttons = {MR_Yes, MR_No, MR_Cancel};
  // Cancel, and any other way the prompt can end, give no answer, which callers treat as
  // abandoning the action.
  switch (Prompts().Message(prompt)) {
  case MR_Yes: return true;
  case MR_No: return false;
  default: return std::nullopt;
  }
}

QString ReadTextFile(const QString &AFileName)
{
  QByteArray data;
  QString error;
  // Any result but a full read (missing file, not a regular file, over the size limit) gives empty
  // text.
  if (ReadRegularFile(AFileName, MaxProjectPageBytes, data, error) != TRegularFileRead::Read)
    return {};
  QString text = DecodeText(data);
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(u'\r', u'\n');
  // One final line break is dropped so the editor shows no extra empty line; WriteTextFile adds it
  // back. "a\r\nb\r\n" becomes "a\nb".
  if (text.endsWith(u'\n'))
    text.chop(1);
  return text;
}

// Only spaces and tabs at line ends go; leading indentation stays. "x \t\ny" becomes "x\ny".
QString WithoutTrailingBlanks(const QString &AText)
{
  QStringList lines = AText.split(u'\n');
  for (QString &line : lines) {
    qsizetype end = line.size();
    while (end > 0 && (line[end - 1] == u' ' || line[end - 1] == u'\t'))
      --end;
    line.truncate(end);
  }
  return lines.join(u'\n');
}

// From ACol, skips the rest of the word above, then the blanks after it, and returns where the
// next word starts, or -1 past the end. Over "var  count: Integer;", column 0 gives 5, and column
// 6 gives 12.
int SmartTabColumn(const QString &AAbove, int ACol)
{
  qsizetype at = ACol;
  while (at < AAbove.size() && !AAbove[at].isSpace())
    ++at;
  while (at < AAbove.size() && AAbove[at].isSpace())
    ++at;
  return at < AAbove.size() ? int(at) : -1;
}

QString WriteTextFile(const QString &AFileName, const QString &AText)
{
  QString text = AText;
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(u'\r', u'\n');
  QByteArray data;
  // Empty text writes a zero-byte file; otherwise every line, the last too, ends in CRLF: "a\nb"
  // becomes "a\r\nb\r\n".
  if (!text.isEmpty()) {
    data = text.toUtf8();
    data.replace("\n", "\r\n");
    data.append("\r\n");
  }
  // SaveFileAtomically's result is the error text, empty on success.
  return SaveFileAtomically(AFileName, data);
}

TEditorPage::TEditorPage(IEditorPageHost &AHost, const QString &AFileName, bool ALoadFile, QWidget *AParent)
  : QWidget(AParent), FHost(AHost)
{
  SetFileName(AFileName);
  CreateEditor();
  // A page for a file that does not exist yet starts empty.
  if (ALoadFile && QFileInfo::exists(AFileName))
    LoadFile();
  // The load went through setText, which sets the modified flag; clearing it keeps the loaded text
  // from counting as an edit.
  FEditor->setModified(false);
  // Wired after loading: the loaded text is no edit.
  connect(FEditor, &QsciScintilla::textChanged, this, [this] {
    UpdateLineInk();
    FHost.EditorChange(*this);
  });
  // Scintilla reports the position, the kind of change and the number of lines added (negative for
  // removed) for every edit.
  connect(FEditor, &QsciScintillaBase::SCN_MODIFIED, this,
          [this](int APosition, int AType, const char *, int, int ALinesAdded, int, int, int, int, int) {
            TextModified(APosition, AType, ALinesAdded);
          });
  // The colours and pictures depend on whether the run is paused, so each state change redraws
  // them.
  connect(&FHost.PageDebugger(), &TDwsIdeDebugger::StateChanged, this, &TEditorPage::RefreshMarks);
}

TEditorPage::~TEditorPage()
{
  // The editor goes first, while the page can still take its last signals and events: unhooked.
  FEditor->removeEventFilter(this);
  FEditor->viewport()->removeEventFilter(this);
  // Drops every editor signal aimed at this page, including those wired in the constructor.
  disconnect(FEditor, nullptr, this, nullptr);
  delete FEditor;
}

void TEditorPage::CreateEditor()
{
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  FEditor = new QsciScintilla(this);
  layout->addWidget(FEditor);
  FEditor->setFrameStyle(QFrame::NoFrame);
  FEditor->setUtf8(true);
  // Lines end in "\n" in the editor, matching what ReadTextFile leaves and WriteTextFile expects.
  FEditor->setEolMode(QsciScintilla::EolUnix);
  const TDwsIdeOptions &options = FHost.PageOptions();
  // With no font name set, "Courier New" at 10 is used whatever size is set.
  const QFont font = options.EditorFontName.isEmpty() ? QFont(QStringLiteral("Courier New"), 10)
                                                      : QFont(options.EditorFontName, options.EditorFontSize);
  FEditor->setFont(font);
  if (options.EditorHighlighterClass) {
    // The lexer is owned by the page; a factory giving null leaves the editor without
    // highlighting.
    if (QsciLexer *lexer = options.EditorHighlighterClass(this)) {
      lexer->setDefaultFont(font);
      lexer->setFont(font);
      // The lexer's block keywords would indent after any line holding "do" or "record", even a
      // finished one-line loop; a new line keeps the indentation above.
      lexer->setAutoIndentStyle(QsciScintilla::AiMaintain);
      FEditor->setLexer(lexer);
    }
  }
  // Margin 0 stays a blank band of GutterWidth pixels under the painted gutter, showing no numbers
  // and, with mask 0, no markers; all other margins get width 0.
  FEditor->setMarginType(0, QsciScintilla::SymbolMargin);
  FEditor->setMarginLineNumbers(0, false);
  FEditor->setMarginMarkerMask(0, 0);
  FEditor->setMarginWidth(0, GutterWidth);
  for (int margin = 1; margin < FEditor->margins(); ++margin)
    FEditor->setMarginWidth(margin, 0);
  FEditor->setAutoIndent(true);
  FEditor->setIndentationsUseTabs(false);
  FEditor->setTabIndents(true);
  // Marker numbers match TLineMarker: blue for a breakpoint, red for the current line, orange for
  // the current line while paused.
  FEditor->markerDefine(QsciScintilla::Background, lmBreakpoint);
  FEditor->setMarkerBackgroundColor(QColor(160, 160, 255), lmBreakpoint);
  FEditor->markerDefine(QsciScintilla::Background, lmMarked);
  FEditor->setMarkerBackgroundColor(QColor(240, 160, 160), lmMarked);
  FEditor->markerDefine(QsciScintilla::Background, lmMarkedPaused);
  FEditor->setMarkerBackgroundColor(QColor(240, 192, 160), lmMarkedPaused);
  // The indicator that UpdateLineInk spreads over the coloured lines.
  FEditor->indicatorDefine(QsciScintilla::TextColorIndicator, BlackInkIndicator);
  FEditor->setIndicatorForegroundColor(Qt::black, BlackInkIndicator);

  FGutter = new TEditorGutter(*this, *FEditor);
  // Keeps the gutter above the viewport it covers.
  FGutter->raise();
  FEditor->installEventFilter(this);
  FEditor->viewport()->installEventFilter(this);
  // Scrolling repaints the editor and moving the caret changes which line shows its number, so
  // both repaint the gutter.
  connect(FEditor, &QsciScintillaBase::SCN_PAINTED, FGutter, qOverload<>(&QWidget::update));
  connect(FEditor, &QsciScintilla::cursorPositionChanged, FGutter, qOverload<>(&QWidget::update));
}

void TEditorPage::LoadFile()
{
  FEditor->setText(ReadTextFile(FFileName));
  // One flag per line plus the unused index 0, all false until a build says otherwise.
  SizeExecutableLines();
  // The file's read-only attribute becomes the editor's.
  FEditor->setReadOnly(HasReadOnlyAttribute(FFileName));
}

bool TEditorPage::eventFilter(QObject *AWatched, QEvent *AEvent)
{
  if (AWatched == FEditor->viewport() && AEvent->type() == QEvent::Resize) {
    // The gutter covers the viewport's left GutterWidth pixels over its full height.
    FGutter->setGeometry(FEditor->viewport()->x(), FEditor->viewport()->y(), GutterWidth,
                         FEditor->viewport()->height());
  } else if (AWatched == FEditor->viewport() && AEvent->type() == QEvent::ContextMenu) {
    // The right button moves the caret before the menu opens.
    const QPoint pos = static_cast<QContextMenuEvent *>(AEvent)->pos();
    // Finds the character under the click and moves the caret there.
    const long at = FEditor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMPOINT, pos.x(), long(pos.y()));
    FEditor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, at);
    if (QMenu *menu = FHost.EditorPagePopupMenu())
      menu->popup(FEditor->viewport()->mapToGlobal(pos));
    // Consumed even when the host gives no menu, so the editor's own menu never opens.
    return true;
  } else if (AWatched == FEditor && AEvent->type() == QEvent::KeyPress) {
    // Any key press clears the current-line mark.
    MarkCurrentLine(-1, 1);
    const auto *key = static_cast<QKeyEvent *>(AEvent);
    // Only a plain Tab is tried; when SmartTab declines, the editor handles the key as usual.
    if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier && SmartTab())
      return true;
    if (key->key() == Qt::Key_Period)
      QMetaObject::invokeMethod(
          this, [this] { FHost.CodeSuggestion(*this); }, Qt::QueuedConnection);
  }
  return QWidget::eventFilter(AWatched, AEvent);
}

bool TEditorPage::SmartTab()
{
  // A read-only editor or a selection leaves Tab to the editor.
  if (FEditor->isReadOnly() || FEditor->hasSelectedText())
    return false;
  int line = 0, col = 0;
  FEditor->getCursorPosition(&line, &col);
  int above = line - 1;
  // The nearest line above that is not blank serves as the guide; with none, Tab goes to the
  // editor.
  while (above >= 0 && FEditor->text(above).trimmed().isEmpty())
    --above;
  if (above < 0)
    return false;
  // Tabs are typed as spaces here, so a column is a character position.
  QString text = FEditor->text(above);
  while (text.endsWith(u'\n') || text.endsWith(u'\r'))
    text.chop(1);
  const int target = SmartTabColumn(text, col);
  // Only moves right: with -1, or a target at or left of the caret, the key goes to the editor.
  // With the caret at column 2 and a target of 5, three spaces are inserted and the caret goes to
  // column 5.
  if (target <= col)
    return false;
  FEditor->insert(QString(target - col, u' '));
  FEditor->setCursorPosition(line, target);
  return true;
}

void TEditorPage::SetFileName(const QString &AFileName)
{
  FFileName = AFileName;
  setToolTip(AFileName);
  // The caption is the base name, with " *" for the project's main source.
  FCaption = BaseFileName(AFileName);
  if (IsProjectSourcefile())
    FCaption += QStringLiteral(" *");
  setWindowTitle(FCaption);
  emit CaptionChanged();
}

bool TEditorPage::IsProjectSourcefile() const
{
  // Case-insensitive, so "Main.DWS" counts as the main source.
  return QFileInfo(FFileName).suffix().compare(QLatin1String("dws"), Qt::CaseInsensitive) == 0;
}

QString TEditorPage::UnitName() const
{
  // The name the debugger keys this page's breakpoints by.
  return IsProjectSourcefile() ? IdeMainModule : BaseFileName(FFileName);
}

bool TEditorPage::IsReadOnly() const
{
  return FEditor->isReadOnly();
}

void TEditorPage::SetIsReadOnly(bool AValue)
{
  if (AValue == FEditor->isReadOnly())
    return;
  // The editor flag changes first; the file's attributes follow only when the file exists.
  FEditor->setReadOnly(AValue);
  if (!QFileInfo::exists(FFileName))
    return;
  constexpr auto writable =
      QFileDevice::WriteOwner | QFileDevice::WriteUser | QFileDevice::WriteGroup | QFileDevice::WriteOther;
  QFile::Permissions permissions = QFile::permissions(FFileName);
  // Read-only clears all four write bits; writable sets the owner and user bits only.
  permissions =
      AValue ? permissions & ~writable : permissions | QFileDevice::WriteOwner | QFileDevice::WriteUser;
  // On failure the error is shown and the editor keeps the new flag.
  if (!QFile::setPermissions(FFileName, permissions))
    ShowErrorMsg(QStringLiteral("Cannot change the attributes of file \"%1\".").arg(FFileName));
}

bool TEditorPage::IsModified() const
{
  return FEditor->isModified();
}

void TEditorPage::SetModified(bool AValue)
{
  FEditor->setModified(AValue);
}

TSaveResult TEditorPage::SaveToFile(bool APromptOverwrite)
{
  // The overwrite question is asked only for an existing file when APromptOverwrite is set: Cancel
  // gives Abandoned, No gives NotSaved.
  const bool exists = QFileInfo::exists(FFileName);
  if (exists && APromptOverwrite) {
    const auto answer =
        AskYesNoCancel(QStringLiteral("File \"%1\" already exists. Overwrite it?").arg(FFileName));
    if (!answer)
      return TSaveResult::Abandoned;
    if (!*answer)
      return TSaveResult::NotSaved;
  }
  // A rename over the file would replace a read-only file: refuse as writing into it would.
  QString error = exists && HasReadOnlyAttribute(FFileName)
                      ? QStringLiteral("Cannot write file \"%1\". The file is read-only").arg(FFileName)
                      : WriteTextFile(FFileName, WithoutTrailingBlanks(FEditor->text()));
  // A failed write shows the message and keeps the modified flag.
  if (!error.isEmpty()) {
    ShowErrorMsg(error);
    return TSaveResult::Abandoned;
  }
  SetModified(false);
  return TSaveResult::Saved;
}

TSaveResult TEditorPage::SaveIfModified(bool APromptOverwrite)
{
  if (!IsModified())
    return TSaveResult::Saved;
  // A main source file that does not exist yet is saved without asking.
  const bool ask = APromptOverwrite && (!IsProjectSourcefile() || QFileInfo::exists(FFileName));
  if (!ask)
    return SaveToFile(false);
  const auto answer = AskYesNoCancel(
      QStringLiteral("File \"%1\" has changed. Save it now?").arg(QFileInfo(FFileName).fileName()));
  if (!answer)
    return TSaveResult::Abandoned;
  if (*answer)
    return SaveToFile(false);
  // Answering No clears the modified flag, so later checks do not ask again.
  SetModified(false);
  return TSaveResult::NotSaved;
}

TSaveResult TEditorPage::SaveAs()
{
  QString name = QFileInfo(FFileName).fileName();
  // The dialog edits name in place and returns false when cancelled.
  if (!FHost.SaveSourceDialog(name))
    return TSaveResult::Abandoned;
  // The page takes the new name before the write.
  SetFileName(name);
  return SaveToFile(false);
}

int TEditorPage::BreakpointState(int ALine) const
{
  const TDwsIdeDebugger &debugger = FHost.PageDebugger();
  const int index = debugger.FindBreakpoint(UnitName(), ALine);
  if (index < 0)
    return 0;
  // 0: no breakpoint; 1: enabled; 2: disabled.
  return debugger.Breakpoints()[size_t(index)].Enabled ? 1 : 2;
}

void TEditorPage::AddBreakpoint(int ALine, bool AEnabled)
{
  FHost.PageDebugger().AddBreakpoint(UnitName(), ALine, AEnabled);
  RefreshMarks();
}

void TEditorPage::RemoveBreakpoint(int ALine)
{
  FHost.PageDebugger().RemoveBreakpoint(UnitName(), ALine);
  RefreshMarks();
}

void TEditorPage::GutterClicked(int ALine)
{
  if (ALine < 1 || ALine > FEditor->lines())
    return;
  // A click removes any breakpoint, enabled or disabled, and adds an enabled one where there was
  // none.
  if (BreakpointState(ALine) != 0)
    RemoveBreakpoint(ALine);
  else
    AddBreakpoint(ALine, true);
}

bool TEditorPage::IsExecutableLine(int ALine) const
{
  // Lines outside the flag vector count as not executable.
  return ALine >= 0 && size_t(ALine) < FExecutableLines.size() && FExecutableLines[size_t(ALine)];
}

void TEditorPage::SizeExecutableLines()
{
  FExecutableLines.assign(size_t(FEditor->lines()) + 1, false);
}

void TEditorPage::ResetExecutableLines()
{
  std::fill(FExecutableLines.begin(), FExecutableLines.end(), false);
  // With the flags unknown, GutterImage shows enabled breakpoints as valid instead of off.
  FExecutableLinesKnown = false;
  FGutter->update();
}

void TEditorPage::ShowExecutableLines()
{
  ResetExecutableLines();
  // Grown or shrunk to the current line count, which may have changed since the last sizing.
  FExecutableLines.resize(size_t(FEditor->lines()) + 1, false);
  // Lines outside the document are ignored.
  for (int line : FHost.GetBreakpointableLines(UnitName()))
    if (line >= 1 && line <= FEditor->lines())
      FExecutableLines[size_t(line)] = true;
  FExecutableLinesKnown = true;
  FGutter->update();
}

void TEditorPage::MarkCurrentLine(int ALine, int AColumn)
{
  // The caret may have left a line that stays marked: it is brought back all the same.
  const bool changed = ALine != FCurrentLine;
  FCurrentLine = ALine;
  // A line of 0 or less only clears the mark; otherwise the caret moves there unless already on
  // it, with AColumn counted from 1 and clamped to 0.
  if (ALine > 0) {
    int line = 0, index = 0;
    FEditor->getCursorPosition(&line, &index);
    if (line != ALine - 1) {
      FEditor->setCursorPosition(ALine - 1, std::max(0, AColumn - 1));
      FEditor->ensureLineVisible(ALine - 1);
    }
  }
  // Redrawn only when the marked line changes.
  if (changed)
    RefreshMarks();
}

void TEditorPage::RefreshMarks()
{
  UpdateLineColours();
  FGutter->update();
}

int TEditorPage::GutterImage(int ALine) const
{
  const int state = BreakpointState(ALine);
  // Current line first: with a breakpoint it gets the marked breakpoint picture, otherwise paused
  // or executable pictures.
  if (ALine == FCurrentLine) {
    if (state != 0)
      return giMarkedBreakpoint;
    return DebuggerPaused() ? giMarkedPaused : giExecutable;
  }
  // Only a build tells which lines cannot stop; until then a breakpoint is taken as valid.
  if (state == 1)
    return !FExecutableLinesKnown || IsExecutableLine(ALine) ? giBreakpoint : giBreakpointOff;
  if (state == 2)
    return giBreakpointOff;
  // A line with no breakpoint shows the executable picture once a build has flagged it, otherwise
  // nothing.
  return IsExecutableLine(ALine) ? giExecutable : -1;
}

bool TEditorPage::DebuggerPaused() const
{
  return FHost.PageDebugger().IsPaused();
}

void TEditorPage::UpdateLineColours()
{
  // All three markers are removed and set again from scratch.
  for (int marker : {lmBreakpoint, lmMarked, lmMarkedPaused})
    FEditor->markerDeleteAll(marker);
  const QString unit = UnitName();
  for (const TIdeBreakpoint &bp : FHost.PageDebugger().Breakpoints())
    if (bp.Enabled && bp.SourceName == unit && bp.Line != FCurrentLine && bp.Line <= FEditor->lines())
      FEditor->markerAdd(bp.Line - 1, lmBreakpoint);
  if (FCurrentLine > 0 && FCurrentLine <= FEditor->lines())
    FEditor->markerAdd(FCurrentLine - 1, DebuggerPaused() ? lmMarkedPaused : lmMarked);
  UpdateLineInk();
}

void TEditorPage::UpdateLineInk()
{
  FEditor->SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT, BlackInkIndicator);
  // The black ink is cleared over the whole document, then set again on each line that has a
  // colour marker, from its start up to its line break.
  FEditor->SendScintilla(QsciScintillaBase::SCI_INDICATORCLEARRANGE, 0UL,
                         FEditor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
  // The markers move with the text, so they tell which lines are coloured now.
  for (int line = FEditor->markerFindNext(0, LineColourMask); line >= 0;
       line = FEditor->markerFindNext(line + 1, LineColourMask)) {
    const long start = FEditor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
    const long end = FEditor->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, line);
    FEditor->SendScintilla(QsciScintillaBase::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(start),
                           end - start);
  }
}

void TEditorPage::TextModified(int APosition, int AModificationType, int ALinesAdded)
{
  constexpr int insertText = 0x1, deleteText = 0x2;
  // 0x1 and 0x2 are Scintilla's insert and delete flags; edits that leave the line count unchanged
  // move no marks.
  if (ALinesAdded == 0 || !(AModificationType & (insertText | deleteText)))
    return;
  int line = 0, index = 0;
  // line counts from 0, at the edit position; after a deletion that position is where the removed
  // text began.
  FEditor->lineIndexFromPosition(APosition, &line, &index);
  const int lineStart = FEditor->positionFromLineIndex(line, 0);
  const int lineEnd = lineStart + FEditor->lineLength(line);
  // With only blanks before the edit the line's code moved with the line break (Home and Enter
  // on an indented line; a line joined onto a blank one): its marks go with it. Otherwise the
  // line keeps its code and its marks, and the lines after it move.
  const bool blanksBefore = FEditor->text(lineStart, APosition).trimmed().isEmpty();
  const int first = blanksBefore ? line + 1 : line + 2;
  if (ALinesAdded > 0) {
    LinesInserted(first, ALinesAdded);
    return;
  }
  const int count = -ALinesAdded;
  // The code of a line joined onto one with code takes its breakpoint along.
  const int joined = line + 1 + count;
  const int joinedState = blanksBefore ? 0 : BreakpointState(joined);
  const bool joinedExecutable = !blanksBefore && IsExecutableLine(joined);
  // Whether any code follows the edit point on the resulting line, that is, whether code was
  // joined on.
  const bool joinedCode = !FEditor->text(APosition, lineEnd).trimmed().isEmpty();
  LinesDeleted(first, count);
  if (!joinedCode)
    return;
  if (joinedExecutable && size_t(line + 1) < FExecutableLines.size())
    FExecutableLines[size_t(line + 1)] = true;
  if (joinedState != 0 && BreakpointState(line + 1) == 0)
    AddBreakpoint(line + 1, joinedState == 1);
}

void TEditorPage::LinesInserted(int AFirst, int ACount)
{
  // The flags are resized to the new line count and shifted like the breakpoints.
  FExecutableLines = FlagsAfterInsert(std::move(FExecutableLines), AFirst, ACount, FEditor->lines());
  FHost.PageDebugger().ShiftBreakpoints(UnitName(), AFirst, ACount);
  if (FCurrentLine >= AFirst)
    FCurrentLine += ACount;
  RefreshMarks();
}

void TEditorPage::LinesDeleted(int AFirst, int ACount)
{
  FExecutableLines = FlagsAfterDelete(std::move(FExecutableLines), AFirst, ACount, FEditor->lines());
  FHost.PageDebugger().ShiftBreakpoints(UnitName(), AFirst, -ACount);
  if (FCurrentLine >= AFirst + ACount)
    FCurrentLine -= ACount;
  else if (FCurrentLine >= AFirst)
    FCurrentLine = -1;
  RefreshMarks();
}
