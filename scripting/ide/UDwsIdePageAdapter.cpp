/*
 * Wraps a QScintilla editor as one IDE page. The page loads and saves its file's text, keeps
 * breakpoints in the host's debugger under the page's unit name, and paints a symbol margin from
 * debugger breakpoints, a per-line executable flag vector and the current execution line. Edits
 * reported by the editor shift the executable flags and this unit's breakpoints, so they stay on
 * the same code. Every change funnels into RefreshGutter, which rebuilds all markers from scratch.
 * Free helpers provide the Yes/No/Cancel prompts, where Cancel is thrown as EIdeAbort, and UTF-8
 * text file reading and writing.
 */
#include "UDwsIdePageAdapter.h"

#include "UDwsIdeDebugger.h"
#include "UDwsIdeLineShift.h"
#include "platform/Prompts.h"
#include "platform/SafeSave.h"
#include "scripting/ide/UDwsIdeConfig.h"

#include <Qsci/qsciscintilla.h>

#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace {

// The values double as Scintilla marker numbers, defined in CreateEditor and placed by
// RefreshGutter. MkBreakLine and MkCurrentLine are whole-line backgrounds; the others are margin
// symbols.
enum TMarker { MkBreak, MkBreakOff, MkExec, MkCurrent, MkBreakLine, MkCurrentLine };
constexpr int SymbolMargin = 0;
constexpr int NumberMargin = 1;

TModalResult Ask(TPromptIcon AIcon, const QString &AText, std::vector<TModalResult> AButtons)
{
  TMessagePrompt prompt;
  prompt.Icon = AIcon;
  prompt.Title = QStringLiteral("Confirm");
  prompt.Instruction = AText;
  prompt.Buttons = std::move(AButtons);
  return Prompts().Message(prompt);
}

} // namespace

bool AskYesNoCancel(const QString &AText)
{
  const TModalResult r = Ask(TPromptIcon::Error, AText, {MR_Yes, MR_No, MR_Cancel});
  // Any result other than Yes or No counts as Cancel and throws, which ends the command instead of
  // returning.
  if (r != MR_Yes && r != MR_No)
    throw EIdeAbort{};
  return r == MR_Yes;
}

bool AskYesNo(const QString &AText)
{
  // Anything but Yes reads as No; nothing is thrown.
  return Ask(TPromptIcon::Question, AText, {MR_Yes, MR_No}) == MR_Yes;
}

void ShowErrorBox(const QString &AText)
{
  TMessagePrompt prompt;
  prompt.Icon = TPromptIcon::Error;
  prompt.Title = QStringLiteral("Error");
  prompt.Instruction = AText;
  Prompts().Message(prompt);
}

bool ReadTextFile(const QString &AFileName, QString &AText)
{
  QFile file(AFileName);
  if (!file.open(QIODevice::ReadOnly))
    return false;
  AText = QString::fromUtf8(file.readAll());
  // A leading U+FEFF left by a UTF-8 byte-order mark is removed before the line ends are
  // normalised.
  if (AText.startsWith(QChar(0xFEFF)))
    AText.remove(0, 1);
  // CR LF must be replaced before lone CR, or each CR LF would become two line breaks. Example: "a
  // CR LF b CR c" becomes "a LF b LF c".
  AText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  AText.replace(u'\r', u'\n');
  return true;
}

QString WriteTextFile(const QString &AFileName, const QString &AText)
{
  QString text = AText;
  // An empty text stays empty and gives a zero-byte file; any other text gets a final line end, so
  // "x" is saved as x CR LF.
  if (!text.isEmpty() && !text.endsWith(u'\n'))
    text += u'\n';
  text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  return SaveFileAtomically(AFileName, text.toUtf8());
}

TIdePage::TIdePage(IDwsIdePageHost &AHost, const QString &AFileName, bool ALoadFile, QWidget *AParent)
  : QWidget(AParent), FHost(AHost), FEditor(new QsciScintilla(this))
{
  SetFileName(AFileName);
  CreateEditor();
  QString text;
  // When ALoadFile is false, or the file is absent or unreadable, the page starts empty and
  // writable, and its executable flags stay empty.
  if (ALoadFile && QFileInfo::exists(AFileName) && ReadTextFile(AFileName, text)) {
    FEditor->setText(text);
    ResetExecutableLines();
    FEditor->setReadOnly(!QFileInfo(AFileName).isWritable());
  }
  // Cleared after any loaded text is in, so a freshly opened page counts as unchanged.
  FEditor->setModified(false);
  RefreshGutter();
}

TIdePage::~TIdePage() = default;

void TIdePage::CreateEditor()
{
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FEditor);
  FEditor->setFrameStyle(QFrame::NoFrame);
  const TDwsIdeOptions &options = FHost.PageOptions();
  // An empty font name in the options falls back to Courier New at size 10.
  QFont font = options.EditorFontName.isEmpty() ? QFont(QStringLiteral("Courier New"), 10)
                                                : QFont(options.EditorFontName, options.EditorFontSize);
  font.setStyleHint(QFont::Monospace);
  if (options.EditorHighlighterClass) {
    QsciLexer *lexer = options.EditorHighlighterClass(FEditor);
    lexer->setDefaultFont(font);
    lexer->setFont(font);
    FEditor->setLexer(lexer);
  }
  FEditor->setFont(font);
  FEditor->setUtf8(true);
  FEditor->setEolMode(QsciScintilla::EolUnix);
  FEditor->setAutoIndent(true);
  FEditor->setIndentationsUseTabs(false);
  FEditor->setTabWidth(2);
  FEditor->setAutoCompletionSource(QsciScintilla::AcsNone);
  // Margin 0 shows markers and margin 1 shows line numbers sized for five digits. Both are
  // click-sensitive, so a click on either one toggles a breakpoint.
  FEditor->setMarginType(SymbolMargin, QsciScintilla::SymbolMargin);
  FEditor->setMarginWidth(SymbolMargin, 18);
  FEditor->setMarginSensitivity(SymbolMargin, true);
  FEditor->setMarginType(NumberMargin, QsciScintilla::NumberMargin);
  FEditor->setMarginWidth(NumberMargin, QStringLiteral("00000"));
  FEditor->setMarginSensitivity(NumberMargin, true);
  FEditor->setMarginsForegroundColor(QColor(128, 128, 128));
  FEditor->markerDefine(QsciScintilla::Circle, MkBreak);
  FEditor->setMarkerBackgroundColor(QColor(220, 0, 0), MkBreak);
  FEditor->setMarkerForegroundColor(QColor(128, 0, 0), MkBreak);
  FEditor->markerDefine(QsciScintilla::Circle, MkBreakOff);
  FEditor->setMarkerBackgroundColor(QColor(200, 200, 200), MkBreakOff);
  FEditor->setMarkerForegroundColor(QColor(128, 128, 128), MkBreakOff);
  FEditor->markerDefine(QsciScintilla::SmallRectangle, MkExec);
  FEditor->setMarkerBackgroundColor(QColor(0, 160, 0), MkExec);
  FEditor->setMarkerForegroundColor(QColor(0, 120, 0), MkExec);
  FEditor->markerDefine(QsciScintilla::RightArrow, MkCurrent);
  FEditor->setMarkerBackgroundColor(QColor(0, 100, 220), MkCurrent);
  FEditor->markerDefine(QsciScintilla::Background, MkBreakLine);
  FEditor->setMarkerBackgroundColor(QColor(160, 160, 255), MkBreakLine);
  FEditor->markerDefine(QsciScintilla::Background, MkCurrentLine);

  connect(FEditor, &QsciScintilla::marginClicked, this,
          [this](int, int ALine, Qt::KeyboardModifiers) { ToggleBreakpoint(ALine + 1); });
  // The raw modification notice carries the count of lines added or removed, which TextModified
  // needs to keep the flags and breakpoints aligned with the text.
  connect(FEditor, &QsciScintillaBase::SCN_MODIFIED, this,
          [this](int APosition, int AType, const char *, int, int ALinesAdded, int, int, int, int, int) {
            TextModified(APosition, AType, ALinesAdded);
          });
  connect(FEditor, &QsciScintilla::textChanged, this, [this] { FHost.PageTextChanged(); });
  // The filter sees each key press before the editor handles it.
  FEditor->installEventFilter(this);
}

void TIdePage::SetFileName(const QString &AFileName)
{
  FFileName = AFileName;
  setToolTip(AFileName);
}

QString TIdePage::Caption() const
{
  return BaseFileName(FFileName) + (IsProjectSourcefile() ? QStringLiteral(" *") : QString());
}

QString TIdePage::UnitName() const
{
  return IsProjectSourcefile() ? IdeMainModule : BaseFileName(FFileName);
}

bool TIdePage::IsProjectSourcefile() const
{
  // Only the suffix dws, in any letter case, marks the project source, whose unit name is
  // IdeMainModule.
  return QFileInfo(FFileName).suffix().compare(QStringLiteral("dws"), Qt::CaseInsensitive) == 0;
}

bool TIdePage::IsReadOnly() const
{
  return FEditor->isReadOnly();
}

void TIdePage::SetReadOnly(bool AValue)
{
  if (AValue == FEditor->isReadOnly())
    return;
  FEditor->setReadOnly(AValue);
  // For a file that exists, the owner and user write bits are also cleared or set to match. For a
  // file not on disk, only the editor changes.
  if (QFileInfo::exists(FFileName)) {
    QFile::Permissions perms = QFile::permissions(FFileName);
    const QFile::Permissions write = QFile::WriteOwner | QFile::WriteUser;
    QFile::setPermissions(FFileName, AValue ? perms & ~write : perms | write);
  }
}

bool TIdePage::IsModified() const
{
  return FEditor->isModified();
}

void TIdePage::SetModified(bool AValue)
{
  FEditor->setModified(AValue);
}

int TIdePage::LineCount() const
{
  return FEditor->lines();
}

bool TIdePage::SaveToFile(bool APromptOverwrite)
{
  // Answering No returns false without writing; Cancel throws from AskYesNoCancel.
  if (APromptOverwrite && QFileInfo::exists(FFileName) &&
      !AskYesNoCancel(QStringLiteral("File \"%1\" already exists. Overwrite it?").arg(FFileName)))
    return false;
  const QString error = WriteTextFile(FFileName, FEditor->text());
  if (!error.isEmpty()) {
    ShowErrorBox(error);
    // A failed write shows the error and then aborts the whole command, leaving the page marked
    // modified.
    throw EIdeAbort{};
  }
  FEditor->setModified(false);
  return true;
}

bool TIdePage::SaveIfModified(bool APrompt)
{
  if (!FEditor->isModified())
    return false;
  // A project source that is not yet on disk is saved without asking. Other pages ask only when
  // APrompt is set.
  const bool ask = APrompt && (!IsProjectSourcefile() || QFileInfo::exists(FFileName));
  bool written = false;
  if (!ask || AskYesNoCancel(QStringLiteral("File \"%1\" has changed. Save it now?")
                                 .arg(QFileInfo(FFileName).fileName())))
    written = SaveToFile(false);
  // The flag is cleared even after No, so a later call returns false at once without asking again.
  FEditor->setModified(false);
  return written;
}

void TIdePage::AddBreakpoint(int ALine, bool AEnabled)
{
  FHost.PageDebugger().AddBreakpoint(UnitName(), ALine, AEnabled);
  RefreshGutter();
}

void TIdePage::RemoveBreakpoint(int ALine)
{
  FHost.PageDebugger().RemoveBreakpoint(UnitName(), ALine);
  RefreshGutter();
}

int TIdePage::BreakpointState(int ALine) const
{
  const TDwsIdeDebugger &debugger = FHost.PageDebugger();
  const int index = debugger.FindBreakpoint(UnitName(), ALine);
  if (index < 0)
    return 0;
  // No breakpoint gives 0, an enabled one 1 and a disabled one 2. ToggleBreakpoint removes a
  // breakpoint in either set state.
  return debugger.Breakpoints()[size_t(index)].Enabled ? 1 : 2;
}

void TIdePage::ToggleBreakpoint(int ALine)
{
  // Lines outside 1..LineCount are ignored.
  if (ALine < 1 || ALine > LineCount())
    return;
  if (BreakpointState(ALine) != 0)
    RemoveBreakpoint(ALine);
  else
    AddBreakpoint(ALine, true);
}

bool TIdePage::IsExecutableLine(int ALine) const
{
  return ALine > 0 && size_t(ALine) < FExecutableLines.size() && FExecutableLines[size_t(ALine)];
}

void TIdePage::SetExecutableLines(const QList<int> &ALines)
{
  // The vector has one slot per line plus the unused index 0, and listed lines outside
  // 1..LineCount are dropped. For 3 lines and ALines {2, 7}, the vector is false, false, true,
  // false.
  FExecutableLines.assign(size_t(LineCount()) + 1, false);
  for (int line : ALines)
    if (line > 0 && line <= LineCount())
      FExecutableLines[size_t(line)] = true;
  RefreshGutter();
}

void TIdePage::ResetExecutableLines()
{
  FExecutableLines.assign(size_t(LineCount()) + 1, false);
  RefreshGutter();
}

void TIdePage::MarkCurrentLine(int ALine, int ACol)
{
  // Repeating the same line returns early, so neither the caret nor the gutter changes.
  if (ALine == FCurrentLine)
    return;
  FCurrentLine = ALine;
  int caretLine = 0, caretCol = 0;
  FEditor->getCursorPosition(&caretLine, &caretCol);
  // The caret moves only when it sits on another line; ACol counts from 1 and is clamped to column
  // 0. A non-positive ALine only removes the mark.
  if (ALine > 0 && ALine - 1 != caretLine)
    FEditor->setCursorPosition(ALine - 1, std::max(0, ACol - 1));
  if (ALine > 0)
    FEditor->ensureLineVisible(ALine - 1);
  RefreshGutter();
}

void TIdePage::RefreshGutter()
{
  // Every marker is deleted and rebuilt, so callers can change any of the sources and then call
  // this once.
  FEditor->markerDeleteAll();
  const bool paused = FHost.PageDebugger().IsPaused();
  // The current-line colour depends on whether the debugger is paused, and is set before any
  // marker is placed.
  FEditor->setMarkerBackgroundColor(paused ? QColor(240, 192, 160) : QColor(240, 160, 160), MkCurrentLine);
  const QString unit = UnitName();
  for (const TIdeBreakpoint &bp : FHost.PageDebugger().Breakpoints()) {
    // Breakpoint names match the unit case-insensitively. Breakpoints on lines the page does not
    // have are skipped.
    if (bp.SourceName.compare(unit, Qt::CaseInsensitive) != 0 || bp.Line < 1 || bp.Line > LineCount())
      continue;
    FEditor->markerAdd(bp.Line - 1, bp.Enabled ? MkBreak : MkBreakOff);
    // An enabled breakpoint on the current line gets no break background, which leaves the
    // current-line colour visible.
    if (bp.Enabled && bp.Line != FCurrentLine)
      FEditor->markerAdd(bp.Line - 1, MkBreakLine);
  }
  for (size_t line = 1; line < FExecutableLines.size(); ++line)
    if (FExecutableLines[line] && BreakpointState(int(line)) == 0)
      FEditor->markerAdd(int(line) - 1, MkExec);
  if (FCurrentLine > 0) {
    FEditor->markerAdd(FCurrentLine - 1, MkCurrent);
    FEditor->markerAdd(FCurrentLine - 1, MkCurrentLine);
  }
}

bool TIdePage::eventFilter(QObject *AWatched, QEvent *AEvent)
{
  if (AWatched == FEditor && AEvent->type() == QEvent::KeyPress) {
    // Any key press removes the execution-point mark.
    MarkCurrentLine(-1, 1);
    if (static_cast<QKeyEvent *>(AEvent)->text() == QStringLiteral("."))
      QMetaObject::invokeMethod(this, [this] { FHost.PageDotTyped(); }, Qt::QueuedConnection);
  }
  return QWidget::eventFilter(AWatched, AEvent);
}

void TIdePage::TextModified(int APosition, int AType, int ALinesAdded)
{
  // Only insertions or deletions that change the line count matter; edits within a single line
  // leave every line number as it was.
  if (ALinesAdded == 0 || !(AType & (QsciScintilla::SC_MOD_INSERTTEXT | QsciScintilla::SC_MOD_DELETETEXT)))
    return;
  int line = 0, col = 0;
  FEditor->lineIndexFromPosition(APosition, &line, &col);
  const int first = col == 0 ? line + 1 : line + 2;
  if (ALinesAdded > 0)
    FExecutableLines = FlagsAfterInsert(FExecutableLines, first, ALinesAdded, LineCount());
  else
    FExecutableLines = FlagsAfterDelete(FExecutableLines, first, -ALinesAdded, LineCount());
  // This unit's breakpoints move by the same signed count: positive for added lines, negative for
  // removed ones.
  FHost.PageDebugger().ShiftBreakpoints(UnitName(), first, ALinesAdded);
  // An execution point at or below the edit no longer matches the text, so it is dropped.
  if (FCurrentLine >= first)
    FCurrentLine = -1;
  RefreshGutter();
}
