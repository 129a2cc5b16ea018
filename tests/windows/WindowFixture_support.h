#pragma once

#include "common/QueuedDialogs.h"
#include "platform/QueuedPrompts.h"
#include "services/AppServices.h"
#include "services/MainHost.h"
#include "windows/WindowServices.h"
#include "windows/damDialogs.h"

#include <QMainWindow>

#include <memory>

class QMdiArea;

class TFrmMain;
class TProgram;

// What a window test stands on: prompts and modal dialogs answered from queues, services holding
// the shared file dialogs, and, when asked, the whole program started as the user starts it
// (its services then cover the fixture's). The test home and KXUtilsInitialize come first.
class TWindowFixture {
public:
  TWindowFixture();
  // Stops the program first, then takes the dialogs and prompts out of use.
  ~TWindowFixture();
  TWindowFixture(const TWindowFixture &) = delete;
  TWindowFixture &operator=(const TWindowFixture &) = delete;

  // Starts the program over an empty "Settings.ini", or, without settings, with none (so the
  // options dialog comes first); the main window is made the active window.
  void StartProgram(bool AWithSettings = true);
  // Makes the program without starting it; Program().Start() is up to the test.
  TProgram &MakeProgram(bool AWithSettings = true);
  void StopProgram();
  // Stops the program and starts it again over the settings files it left, as a next start does.
  void RestartProgram();

  TProgram &Program() { return *FProgram; }
  TFrmMain &Main();
  TQueuedPrompts &Prompts() { return FPrompts; }
  TQueuedDialogs &Dialogs() { return FDialogs; }
  // The fixture's own services (in use while no program runs).
  TWindowServices &OwnServices() { return FServices; }

private:
  TQueuedPrompts FPrompts;
  TPromptsOverride FPromptsUse{FPrompts};
  TQueuedDialogs FDialogs;
  TModalDialogsOverride FDialogsUse{FDialogs};
  TdamDialogs FSharedDialogs;
  TWindowServices FServices;
  TWindowServicesOverride FServicesUse{FServices};
  std::unique_ptr<TProgram> FProgram;
};

// The main host of windows built alone, without the program: a frame of its own holding the child
// area, one long operation at a time, progress ignored. Puts itself in use, in services of its own,
// for its lifetime; the program's services, once started, cover it.
class TStandaloneHost final : public IMainHost {
public:
  TStandaloneHost();
  ~TStandaloneHost() override;

  QMainWindow &Frame() { return FFrame; }

  QMdiArea *ChildArea() override { return FArea; }
  QMenuBar *MainMenuBar() override { return FFrame.menuBar(); }
  void UpdateCopyPaste() override {}
  void SetItemCountText(const QString &) override {}
  bool BeginProcess() override;
  void DrawProgress(int, int) override {}
  void EndProcess() override { FBusy = false; }
  bool IsBusy() const override { return FBusy; }
  TChildActivation *Activation() override { return nullptr; }

private:
  QMainWindow FFrame;
  QMdiArea *FArea; // owned by FFrame
  bool FBusy = false;
  TAppServices FServices;
  TServicesOverride FServicesUse{FServices};
};
