#pragma once

#include "core/KXProgress.h"
#include "services/BusyScope.h"

#include <memory>
#include <optional>

class QObject;
class QWidget;

// One long operation of a child window: the host is busy for its lifetime (BeginProcess at once,
// EndProcess on every exit), so neither the window nor the program closes under the work; the
// window's busy flag is set; and the user's input to the window is swallowed, since the progress
// lets events through and none of them may act on data that is changing. Not started when the
// window or the host is busy already: then the caller starts nothing.
class TWindowBusy {
public:
  TWindowBusy(QWidget &AWindow, bool &ABusy);
  ~TWindowBusy();
  TWindowBusy(const TWindowBusy &) = delete;
  TWindowBusy &operator=(const TWindowBusy &) = delete;

  bool Started() const { return FStarted; }
  // Shows progress through the host's DrawProgress (nothing without a host).
  void Progress(int ACurrent, int AMaximum) const;
  // Progress as a callback for long routines; valid while this object lives.
  TMyProgressProc ProgressProc() const;

private:
  bool &FBusy;
  std::optional<TBusyScope> FHost;
  std::unique_ptr<QObject> FBlocker;
  bool FStarted = false;
};
