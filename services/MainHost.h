#pragma once

class QMdiArea;
class QMenuBar;
class QString;
class TChildActivation;

// What child windows and long operations need of the main window. The program puts its main
// window in the services (TAppServices::MainHost); tests put a small host of their own there.
class IMainHost {
public:
  IMainHost() = default;
  IMainHost(const IMainHost &) = delete;
  IMainHost &operator=(const IMainHost &) = delete;
  virtual ~IMainHost() = default;

  // The area that holds the child windows.
  virtual QMdiArea *ChildArea() = 0;
  // The main menu bar; a child's own submenu is merged in at index 6.
  virtual QMenuBar *MainMenuBar() = 0;
  // Sets Cut, Copy and Paste for the active child.
  virtual void UpdateCopyPaste() = 0;
  // Writes the status-bar label of the active child's item count.
  virtual void SetItemCountText(const QString &AText) = 0;
  // Starts a long operation; false (and nothing changes) while another one runs.
  virtual bool BeginProcess() = 0;
  // Shows progress and keeps the program painted and usable.
  virtual void DrawProgress(int ACurrent, int AMaximum) = 0;
  // Ends the long operation started by the matching successful BeginProcess.
  virtual void EndProcess() = 0;
  // Whether a long operation runs; windows refuse to close meanwhile.
  virtual bool IsBusy() const = 0;
  // Who follows the activation of the children.
  virtual TChildActivation *Activation() = 0;
};

// The host in the services in use, or none.
IMainHost *MainHost();
