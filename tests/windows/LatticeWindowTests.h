#pragma once

#include "WindowFixture_support.h"
#include "common/TestHome.h"
#include "scripting/KXDWSBase.h"
#include "scripting/KXScriptBase.h"
#include "scripting/ScriptServices.h"
#include "services/MainHost.h"

#include <QByteArray>
#include <QPoint>
#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMainWindow;
class QsciScintilla;
class TFrmMain;
class TMDIIndepFCALattice;
class TMDIReport;

//    a b c
// o1 X X .
// o2 X . X
// o3 . X X
// o4 X . .
// Concepts: {}, a, b, c, ab, ac, bc, abc.
extern const char *const SmallCXT;
// Both objects have b, and a brings b.
extern const char *const ImplCXT;
// The small context as CSV.
extern const char *const SmallCSV;
// 15 objects each with an attribute of its own and one of five shared by three: 22 concepts, the
// 15 single objects on the second level below the top.
QByteArray WideCXT();

// Passes everything on to the main window and writes down the progress and status texts.
class TRecordingHost final : public IMainHost {
public:
  explicit TRecordingHost(TFrmMain &AMain);
  ~TRecordingHost() override;

  QStringList Calls;

  QMdiArea *ChildArea() override;
  QMenuBar *MainMenuBar() override;
  void UpdateCopyPaste() override;
  void SetItemCountText(const QString &AText) override;
  bool BeginProcess() override;
  void DrawProgress(int ACurrent, int AMaximum) override;
  void EndProcess() override;
  bool IsBusy() const override;
  TChildActivation *Activation() override;

private:
  TFrmMain &FMain;
};

// Chooses the queued ids instead of showing the selection dialog; loads like the real chooser.
class TQueuedChooser final : public IScriptChooser {
public:
  std::deque<int> Ids; // -1: the user cancelled
  std::vector<TScriptType> Kinds;
  std::optional<int> Choose(TScriptBase &, TScriptType AType, TDMDWSBase *) override;
  void LoadIntoEditor(int AId) override;
};

// Stops every run at its first poll, after AtPoll (when set) acted as the user meanwhile.
class TStopAtOnce final : public IScriptRunMonitor {
public:
  std::function<void()> AtPoll;
  int Polls = 0;
  void RunStarted(IScriptRun &) override {}
  void RunPoll(IScriptRun &AModule) override;
  void RunEnded(IScriptRun &) override {}
};

// What the lattice window's tests stand on: a test home, a folder for their files, the window
// fixture and, per test, either the started program (AWithProgram) or a host of their own with the
// window built alone. Every paint checks that the cached diagram is not stale; a test class calls
// InitTestCase, Init, Cleanup and CleanupTestCase from its slots of those names.
class TLatticeWindowTests {
public:
  explicit TLatticeWindowTests(bool AWithProgram) : FWithProgram(AWithProgram) {}

protected:
  void InitTestCase();
  void CleanupTestCase();
  void Init();
  void Cleanup();

  // The program's main window; only with the program.
  TFrmMain &Main() { return FFixture->Main(); }
  // The window holding the child area: the main window, or the host's frame.
  QMainWindow &Frame();

  // Writes AText into AName in the test's folder; the path, or empty when it cannot be written.
  QString WriteFile(const QString &AName, const char *AText);
  // A new lattice window, made through the main window's "Local artifacts" or alone.
  TMDIIndepFCALattice *NewWindow();
  // A new window that opened APath through its Open action.
  TMDIIndepFCALattice *OpenedWindow(const QString &APath, int AFilterIndex = 1);
  // The small context's window maximized in a large frame, its line diagram shown.
  TMDIIndepFCALattice *SmallDiagramMaximized();
  // The next parameters dialog is filled in with these values (by position) and accepted.
  void AnswerParams(int ACount, bool AIndices, bool AToFile);
  QsciScintilla *ResultEditor(TMDIIndepFCALattice &AWindow, int AIndex);
  QString ReportText(TMDIReport &AReport);
  // Stores a script of kind AType and queues it as the next choice; the store then uses AChooser.
  int QueueScript(TQueuedChooser &AChooser, TScriptType AType, const QString &ACaption, const QString &AText);
  QString LastLogLine();
  // When the window's run first lets events through, stops it by Esc or by its Stop button (which
  // must show) and sets AAsked.
  void StopOnFirstProgress(TMDIIndepFCALattice &AWindow, bool AByEsc, bool &AAsked);
  // Every list, the drawer and the panels show the lattice as it is now.
  void VerifyNoStaleConcepts(TMDIIndepFCALattice &AWindow);
  // The pixel at the centre of concept AIndex's node in the diagram's client area.
  QPoint NodeCentre(TMDIIndepFCALattice &AWindow, int AIndex);

  TTestHome FHome;
  QTemporaryDir FDir;
  std::unique_ptr<TWindowFixture> FFixture;
  std::unique_ptr<TStandaloneHost> FHost;
  TQueuedPrompts *FPrompts = nullptr;
  TQueuedDialogs *FDialogs = nullptr;

private:
  bool FWithProgram;
};
