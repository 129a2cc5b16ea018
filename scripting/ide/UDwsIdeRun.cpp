/*
 * Compiles the project source and runs it, either under the debugger or as a timed run without it,
 * and keeps the messages list, output pane, status bar, gutters and debug frames in step. The
 * compiled program is kept in FProgram until an edit drops it. Edits made during a run only set
 * FProgramStale, and the end of the debug run then drops the program. Script output goes through
 * TOutputLines into STD lines of the output pane. A timed run is wrapped in TTimedRunScope, which
 * publishes it in FTimedRun so EndDebugging can cancel it. Code suggestions analyse unsaved editor
 * texts by placing them in a temporary folder ahead of the engine's paths.
 */
#include "scripting/ide/UDwsIdeForm.h"

#include "scripting/ide/UDwsIdeCallStackFrame.h"
#include "scripting/ide/UDwsIdeCodeProposalForm.h"
#include "scripting/ide/UDwsIdeDebugger.h"
#include "scripting/ide/UDwsIdeLocalVariablesFrame.h"
#include "scripting/ide/UDwsIdeWatchesFrame.h"
#include "engine/PasSymbols.h"
#include "scripting/KXDWSBase.h"
#include "scripting/ScriptServices.h"
#include "services/PlainMessage.h"

#include <Qsci/qsciscintilla.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// These item-data roles store a message's source position, so a double click can jump to it.
constexpr int PosFileRole = Qt::UserRole;
constexpr int PosLineRole = Qt::UserRole + 1;
constexpr int PosColRole = Qt::UserRole + 2;

QString ElapsedText(qint64 ANanoseconds)
{
  const double ms = double(ANanoseconds) / 1e6;
  // Under one second the time is shown in milliseconds, otherwise in seconds, each to three
  // decimals: 1234567890 ns gives Completed in 1.235 s.
  if (ms < 1000)
    return QStringLiteral("Completed in %1 ms").arg(ms, 0, 'f', 3);
  return QStringLiteral("Completed in %1 s").arg(ms / 1000, 0, 'f', 3);
}

// A routine's type reads "(a: Integer): String", or "()" and nothing at all without parameters.
bool TakesNoArguments(const TPasSymbol &ASymbol)
{
  // A type that does not start with ( counts as having no parameters, as does one starting with
  // (). "(a: Integer): String" fails both tests.
  return !ASymbol.Type.startsWith(u'(') || ASymbol.Type.startsWith(QStringLiteral("()"));
}

QString MessagesText(const std::vector<TPasMessage> &AMessages)
{
  QString text;
  for (const TPasMessage &m : AMessages)
    text += m.ToString() + QStringLiteral("\r\n");
  return text;
}

// Printed text turned into whole "STD: " lines.
class TOutputLines {
public:
  explicit TOutputLines(std::function<void(const QString &)> ALine) : FLine(std::move(ALine)) {}
  ~TOutputLines()
  {
    // Text after the last line break is still emitted as a final line when the buffer is
    // destroyed.
    if (!FPending.isEmpty())
      FLine(FPending);
  }
  TOutputLines(const TOutputLines &) = delete;
  TOutputLines &operator=(const TOutputLines &) = delete;
  void Add(const QString &AText)
  {
    FPending += AText;
    qsizetype end;
    // Text may arrive in pieces of any size. Each complete line is emitted once its LF arrives,
    // with a trailing CR removed. Add("ab") followed by Add("c CR LF d") emits "abc" and keeps "d"
    // pending.
    while ((end = FPending.indexOf(u'\n')) >= 0) {
      QString line = FPending.left(end);
      if (line.endsWith(u'\r'))
        line.chop(1);
      FPending.remove(0, end + 1);
      FLine(line);
    }
  }

private:
  std::function<void(const QString &)> FLine;
  QString FPending;
};

// The engine's folders with a first folder holding the text of every unit and include page as
// it stands in its editor, for as long as it lives.
class TBufferedSources {
public:
  TBufferedSources(TPasFileSystem &AFileSystem, const std::vector<std::pair<QString, QString>> &AFiles)
    : FFileSystem(AFileSystem), FOld(AFileSystem.Paths())
  {
    // If the temporary folder could not be created, the search paths are left as they were.
    if (!FDir.isValid())
      return;
    for (const auto &[name, text] : AFiles)
      WriteTextFile(FDir.filePath(name), text);
    // The temporary folder is placed ahead of all the old paths.
    FFileSystem.ClearPaths();
    FFileSystem.AddPath(FDir.path() + u'/');
    for (const QString &path : FOld)
      FFileSystem.AddPath(path);
  }
  ~TBufferedSources()
  {
    // The former paths are put back in their original order. FDir is destroyed after this body
    // runs, which removes the folder.
    FFileSystem.ClearPaths();
    for (const QString &path : FOld)
      FFileSystem.AddPath(path);
  }
  TBufferedSources(const TBufferedSources &) = delete;
  TBufferedSources &operator=(const TBufferedSources &) = delete;

private:
  TPasFileSystem &FFileSystem;
  QStringList FOld;
  QTemporaryDir FDir;
};

// A run without the debugger, as the run monitor and Program Reset see it.
class TTimedRun final : public IScriptRun {
public:
  // The control is given this run's feedback, and EndDebugging cancels that feedback through
  // FTimedRun.
  explicit TTimedRun(TPasRunControl &AControl) : FControl(AControl) { FControl.SetFeedback(&FFeedback); }
  TKXFeedback &Feedback() override { return FFeedback; }
  bool IsRunning() const override { return FRunning; }
  bool Stopped() const { return FFeedback.IsCanceled(); }
  void SetRunning(bool AValue) { FRunning = AValue; }
  TPasRunControl &Control() { return FControl; }

private:
  TPasRunControl &FControl;
  TKXFeedback FFeedback;
  bool FRunning = false;
};

// While it lives the run is the window's timed run and the program's run monitor keeps the
// window painted and offers to stop it; without a monitor only painting and timers go on.
class TTimedRunScope {
public:
  TTimedRunScope(TTimedRun &ARun, IScriptRun *&ASlot) : FRun(ARun), FSlot(ASlot), FMonitor(ScriptServices().ScriptRunMonitor)
  {
    // With a monitor, the monitor is polled every ScriptPollIntervalMs. Without one, only
    // non-input events are processed, so the window repaints and timers fire while clicks and keys
    // wait.
    if (FMonitor)
      FRun.Control().SetPoll([this] { FMonitor->RunPoll(FRun); }, ScriptPollIntervalMs);
    else
      FRun.Control().SetPoll([] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); },
                             ScriptPollIntervalMs);
    FRun.SetRunning(true);
    // FSlot refers to the form's FTimedRun. For the life of the scope this makes IsRunActive true
    // and lets EndDebugging reach the run.
    FSlot = &FRun;
    if (FMonitor)
      FMonitor->RunStarted(FRun);
  }
  ~TTimedRunScope()
  {
    // The run is marked finished and unpublished before the monitor hears of its end.
    FRun.SetRunning(false);
    FSlot = nullptr;
    if (FMonitor)
      FMonitor->RunEnded(FRun);
  }
  TTimedRunScope(const TTimedRunScope &) = delete;
  TTimedRunScope &operator=(const TTimedRunScope &) = delete;

private:
  TTimedRun &FRun;
  IScriptRun *&FSlot;
  IScriptRunMonitor *FMonitor;
};

} // namespace

bool TDwsIdeForm::IsProgramCompiled() const
{
  // A program with compile errors is kept in FProgram but does not count as compiled.
  return FProgram && !FProgram->HasErrors();
}

bool TDwsIdeForm::IsRunActive() const
{
  // Either a debug run or a timed run blocks compiling, starting new runs and dropping the
  // program.
  return FDebugger->IsRunning() || FTimedRun;
}

QString TDwsIdeForm::ReadProjectSource()
{
  // Every modified page is saved without asking, so the files on disk match the editors before
  // compiling.
  for (const auto &page : FPages)
    if (page->SaveIfModified(false) == TSaveResult::Abandoned)
      throw EIdeAbort{};
  const QString name = ProjectSourceFileName();
  // An empty name or an unreadable file is reported as an EDwsIde error.
  if (name.isEmpty() || !QFileInfo(name).isReadable())
    throw EDwsIde(QStringLiteral("Cannot open file \"%1\"").arg(name));
  return ReadTextFile(name);
}

bool TDwsIdeForm::CompileProgram(bool AForce)
{
  // Without AForce, an already compiled program is reused; a program with errors is compiled
  // again.
  if (!AForce && IsProgramCompiled())
    return true;
  // The running program stays as it is until its run ends.
  if (IsRunActive() || !FScript)
    return false;
  ClearMessageLines();
  AddMessageLine(QStringLiteral("Compile started"));
  const QString text = ReadProjectSource();
  // The new result replaces the old program even when it has errors, so FProgram then holds those
  // messages.
  FProgram = FScript->Compile(text);
  FProgramStale = false;
  const std::vector<TPasMessage> &messages = FProgram->Messages();
  if (FProgram->HasErrors()) {
    SetStatusMessage(QStringLiteral("Error(s)"));
    ListCompileMessages();
    AddMessageLine(QStringLiteral("Compile complete - error(s)"));
    // The last message is the one shown in the editor and in the error box.
    ShowScriptPosition(messages.back().Pos);
    ShowErrorBox(messages.back().ToString());
    return false;
  }
  SetStatusMessage(QStringLiteral("Compiled"));
  if (messages.empty()) {
    AddMessageLine(QStringLiteral("Compile complete - success"));
  } else {
    ListCompileMessages();
    AddMessageLine(QStringLiteral("Compile complete with hints/warnings"));
  }
  return true;
}

void TDwsIdeForm::ListCompileMessages()
{
  for (const TPasMessage &m : FProgram->Messages())
    AddMessageLine(QStringLiteral("  ") + m.ToString(), m.Pos);
}

void TDwsIdeForm::AddMessageLine(const QString &AText, const TSourcePos &APos)
{
  auto *item = new QListWidgetItem(AText, FMessages);
  if (APos.Line > 0) {
    item->setData(PosFileRole, APos.File.isEmpty() ? IdeMainModule : APos.File);
    item->setData(PosLineRole, APos.Line);
    item->setData(PosColRole, APos.Col);
  }
  // Each added line brings tab 0 of the bottom tabs to the front.
  FBottomTabs->setCurrentIndex(0);
}

void TDwsIdeForm::ClearMessageLines()
{
  FMessages->clear();
}

void TDwsIdeForm::ClearOutput()
{
  FOutput->clear();
}

void TDwsIdeForm::AddOutputLine(const QString &APrefix, const QString &AText)
{
  FOutput->appendPlainText(APrefix + AText);
}

void TDwsIdeForm::MessagesDoubleClicked()
{
  const QListWidgetItem *item = FMessages->currentItem();
  if (!item || !FProgram || item->data(PosLineRole).toInt() <= 0)
    return;
  ShowScriptPosition(
      {item->data(PosFileRole).toString(), item->data(PosLineRole).toInt(), item->data(PosColRole).toInt()});
}

void TDwsIdeForm::ShowScriptPosition(const TSourcePos &APos)
{
  if (APos.Line <= 0)
    return;
  // An empty file name or IdeMainModule goes to the project source page; other names are looked up
  // by unit name. A position in a unit with no open page is ignored.
  const int index = APos.File.isEmpty() || APos.File == IdeMainModule ? FindProjectSourcePage()
                                                                      : FindPageByUnitName(APos.File);
  if (index < 0)
    return;
  ActivatePage(index);
  PageAt(index)->MarkCurrentLine(APos.Line, APos.Col);
  PageAt(index)->Editor()->setFocus();
}

void TDwsIdeForm::SetStatusMessage(const QString &AText)
{
  FStatus[3]->setText(AText);
}

void TDwsIdeForm::EditorChange(TEditorPage &)
{
  // The program cannot be dropped during a run, so it is only marked stale, and the end of
  // DebugRun drops it.
  if (IsRunActive()) {
    FProgramStale = true;
    return;
  }
  // Only a program without errors is dropped here, together with all executable-line marks and the
  // messages.
  if (IsProgramCompiled()) {
    ClearAllExecutableLines();
    ClearMessageLines();
    DropProgram();
  }
}

void TDwsIdeForm::DropProgram()
{
  FProgram.reset();
}

void TDwsIdeForm::ShowAllExecutableLines()
{
  if (!FProgram)
    return;
  for (const auto &page : FPages)
    page->ShowExecutableLines();
}

std::vector<int> TDwsIdeForm::GetBreakpointableLines(const QString &AUnitName)
{
  try {
    // A failed compile, a Cancel and IDE errors all give an empty list, so callers get no
    // breakpointable lines instead of an exception.
    if (!CompileProgram(false))
      return {};
  } catch (const EIdeAbort &) {
    return {};
  } catch (const EDwsIde &) {
    return {};
  }
  // The project source is passed to BreakpointableLines as an empty unit name.
  const QList<int> lines = BreakpointableLines(*FProgram, AUnitName == IdeMainModule ? QString() : AUnitName);
  return {lines.begin(), lines.end()};
}

void TDwsIdeForm::ClearAllExecutableLines()
{
  for (const auto &page : FPages)
    page->ResetExecutableLines();
}

void TDwsIdeForm::ClearAllCurrentLines()
{
  for (const auto &page : FPages)
    page->MarkCurrentLine(-1, 1);
}

void TDwsIdeForm::actBuildExecute()
{
  if (IsRunActive())
    return;
  if (CompileProgram(true))
    ShowAllExecutableLines();
}

void TDwsIdeForm::actRunExecute()
{
  // Run while paused continues the paused run and never starts a second one.
  if (FDebugger->IsPaused()) {
    FDebugger->Resume();
    return;
  }
  if (IsRunActive())
    return;
  DebugRun();
}

void TDwsIdeForm::DebugRun()
{
  if (!CompileProgram(false))
    return;
  ShowAllExecutableLines();
  TPasRunResult result;
  {
    // The inner block destroys the line buffer before EndDebug, so an unterminated last piece of
    // output reaches the pane first.
    TOutputLines output([this](const QString &ALine) { AddOutputLine(QStringLiteral("STD: "), ALine); });
    result = FDebugger->BeginDebug(FProgram, [&output](const QString &AText) { output.Add(AText); });
  }
  FDebugger->EndDebug();
  ClearAllExecutableLines();
  // A run the user ended has completed as asked; its abort message is no error to show.
  const bool endedByUser = FEndRequested && result.Aborted;
  // Reset so the next run starts without a pending end request.
  FEndRequested = false;
  if (result.Messages.empty() || endedByUser) {
    SetStatusMessage(QStringLiteral("Program completed"));
  } else {
    SetStatusMessage(QStringLiteral("Errors"));
    ShowScriptPosition(result.Messages.back().Pos);
    ShowErrorBox(MessagesText(result.Messages));
  }
  // Edits made during the run take effect now: the program compiled before them is dropped, and
  // the next run recompiles.
  if (FProgramStale) {
    ClearMessageLines();
    DropProgram();
    FProgramStale = false;
  }
  if (FCloseAfterRun) {
    FCloseAfterRun = false;
    // Closing is deferred to the event loop instead of happening inside this call.
    QTimer::singleShot(0, this, &QWidget::close);
  }
}

void TDwsIdeForm::EndDebugging()
{
  if (FTimedRun)
    FTimedRun->Feedback().Cancel();
  // Only an active debug run records the request, which lets DebugRun tell a user's end from a
  // script error. A timed run is stopped through its feedback instead.
  FEndRequested = FDebugger->IsRunning();
  FDebugger->EndDebug();
}

void TDwsIdeForm::DebuggerStateChanged()
{
  switch (FDebugger->State()) {
  case TPasDebugState::Running:
    // Leaving a pause removes the execution-point marks on all pages.
    ClearAllCurrentLines();
    SetStatusMessage(QStringLiteral("Running"));
    break;
  case TPasDebugState::Paused: {
    SetStatusMessage(QStringLiteral("Paused"));
    const TSourcePos pos = FDebugger->CurrentPos();
    // A pause in a unit without a page opens it, so the paused line can be shown.
    if (pos.File != IdeMainModule && FindPageByUnitName(pos.File) < 0 && FScript)
      if (const QString file = FScript->FileSystem().Resolve(pos.File + QStringLiteral(".pas")); !file.isEmpty())
        OpenEditorPage(file, true);
    ShowScriptPosition(pos);
    RedrawFrames();
    break;
  }
  case TPasDebugState::Done:
    ClearAllCurrentLines();
    RedrawFrames();
    break;
  default: break;
  }
  for (const auto &page : FPages)
    page->RefreshMarks();
  UpdateActions();
}

void TDwsIdeForm::RedrawFrames()
{
  FLocals->Redraw();
  FCallStack->Redraw();
  FWatches->Redraw();
}

void TDwsIdeForm::actRunWithoutDebuggingExecute()
{
  if (IsRunActive())
    return;
  SetStatusMessage(QStringLiteral("Running"));
  // Events are processed so the Running status can be painted before the compile and run begin.
  QCoreApplication::processEvents();
  if (!CompileProgram(false))
    return;
  TimedRun([this](TPasRunControl &AControl, const TPasOutputSink &ASink) {
    return FProgram->Run(&AControl, ASink);
  });
}

void TDwsIdeForm::TimedRun(const std::function<TPasRunResult(TPasRunControl &, const TPasOutputSink &)> &ARun)
{
  TPasRunResult result;
  TPasRunControl control;
  // Timed runs also read console input through the debugger's ReadInput handler.
  control.ReadLine = FDebugger->ReadInput;
  TTimedRun run(control);
  QElapsedTimer timer;
  {
    const TTimedRunScope scope(run, FTimedRun);
    timer.start();
    TOutputLines output([this](const QString &ALine) { AddOutputLine(QStringLiteral("STD: "), ALine); });
    result = ARun(control, [&output](const QString &AText) { output.Add(AText); });
  }
  // The timer is read after the scope has closed, so the measured time also covers flushing the
  // last output line and the monitor's end notice.
  const qint64 elapsed = timer.nsecsElapsed();
  // No messages means success. Messages with an abort after a user stop mean a requested stop.
  // Anything else is shown as errors in a plain message window.
  if (result.Messages.empty()) {
    SetStatusMessage(ElapsedText(elapsed));
  } else if (run.Stopped() && result.Aborted) {
    // Stopped by the user as asked: no error to show.
    SetStatusMessage(QStringLiteral("Script aborted"));
  } else {
    SetStatusMessage(QStringLiteral("Errors"));
    ShowPlainMessage(MessagesText(result.Messages), IdeCaption);
  }
}

QString TDwsIdeForm::WordAtCaret() const
{
  QsciScintilla *editor = ActiveEditor();
  if (!editor)
    return {};
  int line = 0, col = 0;
  editor->getCursorPosition(&line, &col);
  // The word under the caret is taken as the function name.
  return editor->wordAtLineIndex(line, col);
}

bool TDwsIdeForm::IsFunctionName(const QString &AName) const
{
  // The symbol lookup needs an active page, a non-empty name and a program without errors.
  return HasActivePage() && !AName.isEmpty() && IsProgramCompiled() && ::IsFunctionName(*FProgram, AName);
}

bool TDwsIdeForm::IsRunnableFunction(const QString &AName) const
{
  if (!IsFunctionName(AName))
    return false;
  const TPasSymbol *symbol = FindSymbol(*FProgram, AName);
  return symbol && TakesNoArguments(*symbol);
}

void TDwsIdeForm::actRunFunctionMethodAtCursorExecute()
{
  RunFunctionByName(WordAtCaret(), true);
}

void TDwsIdeForm::RunFunctionByName(const QString &AName, bool AConfirm)
{
  if (IsRunActive())
    return;
  // The program is compiled on demand; a failed compile has already reported its own errors.
  if (!IsProgramCompiled() && !CompileProgram(false))
    return;
  const TPasSymbol *symbol = FindSymbol(*FProgram, AName);
  // A name that is not found, or that is not a routine, throws EDwsIde with the name in the text.
  if (!symbol || !::IsFunctionName(*FProgram, AName))
    throw EDwsIde(QStringLiteral("Cannot locate function/method with name \"%1\"").arg(AName));
  // Nothing here could supply the arguments; found out before asking.
  if (!TakesNoArguments(*symbol)) {
    ShowErrorBox(
        QStringLiteral("Function/method \"%1\" takes arguments and cannot be run from here").arg(AName));
    return;
  }
  if (AConfirm && !AskYesNo(QStringLiteral("Run function/method \"%1\"?").arg(AName)))
    return;
  SetStatusMessage(QStringLiteral("Running"));
  QCoreApplication::processEvents();
  // The symbol's own Name, not the word typed at the caret, is passed to CallByName.
  const QString name = symbol->Name;
  TimedRun([this, name](TPasRunControl &AControl, const TPasOutputSink &ASink) {
    return CallByName(*FProgram, name, {}, &AControl, ASink);
  });
}

void TDwsIdeForm::actStepOverExecute()
{
  // Step commands do nothing while the debugger cannot step.
  if (FDebugger->CanStep())
    FDebugger->StepOver();
}

void TDwsIdeForm::actTraceIntoExecute()
{
  if (FDebugger->CanStep())
    FDebugger->StepInto();
}

void TDwsIdeForm::actProgramResetExecute()
{
  EndDebugging();
}

void TDwsIdeForm::actShowExecutionPointExecute()
{
  ShowScriptPosition(FDebugger->CurrentPos());
}

QString TDwsIdeForm::SymbolListText() const
{
  return FProgram ? ViewSymbolsText(*FProgram) : QString();
}

void TDwsIdeForm::actViewSymbolsExecute()
{
  if (FProgram)
    ShowPlainMessage(SymbolListText(), IdeCaption);
}

void TDwsIdeForm::actCodeProposalInvokeExecute()
{
  ShowCodeSuggestions(csCodeProposal);
}

void TDwsIdeForm::CodeSuggestion(TEditorPage &)
{
  ShowCodeSuggestions(csAutoComplete);
}

void TDwsIdeForm::ShowCodeSuggestions(TCodeSuggestionMode AMode)
{
  TEditorPage *page = ActivePage();
  if (!page || !FScript)
    return;
  // Suggestions read the editors, not the files: nothing is saved for them.
  std::vector<std::pair<QString, QString>> buffers;
  for (const auto &p : FPages)
    if (!p->IsProjectSourcefile())
      buffers.emplace_back(QFileInfo(p->FileName()).fileName(), p->Editor()->text());
  std::vector<TPasSuggestion> found;
  try {
    // The buffered sources live only inside the try block, so the engine's search paths are
    // restored as soon as the suggestions are computed or an exception leaves the block.
    const TBufferedSources sources(FScript->FileSystem(), buffers);
    int line = 0, col = 0;
    page->Editor()->getCursorPosition(&line, &col);
    const QString file = page->IsProjectSourcefile() ? QString() : page->UnitName();
    // Editor positions count from 0 and are passed from 1. The project source is passed with an
    // empty unit name.
    found = Suggestions(*FScript, page->Editor()->text(), line + 1, col + 1, file);
  } catch (const std::exception &) {
    // Any standard exception simply results in no suggestions.
    return;
  }
  // An empty list would only swallow the next key.
  if (found.empty())
    return;
  TDwsIdeSuggestions suggestions;
  suggestions.reserve(found.size());
  for (const TPasSuggestion &s : found)
    suggestions.push_back({int(s.Category), s.Code, s.Caption});
  FCodeProposalForm->OpenAtCaret(*page->Editor(), AMode, std::move(suggestions));
}
