/*
 * Marks a child window busy for one long operation. It sets a flag the caller owns, holds a host
 * busy scope, and installs an application-wide event filter that drops user input aimed at the
 * window or any widget inside it. The destructor undoes only what the constructor actually
 * started.
 */
#include "windows/WindowBusy.h"

#include "services/MainHost.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace {

class TInputBlocker : public QObject {
public:
  explicit TInputBlocker(QWidget *AWindow) : FWindow(AWindow) {}

protected:
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override
  {
    switch (AEvent->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ContextMenu:
    case QEvent::Shortcut: {
      auto *widget = qobject_cast<QWidget *>(AWatched);
      // Returning true swallows the event. Input to widgets outside the window passes through.
      return widget && (widget == FWindow || FWindow->isAncestorOf(widget));
    }
    default: return false;
    }
  }

private:
  QWidget *FWindow;
};

} // namespace

TWindowBusy::TWindowBusy(QWidget &AWindow, bool &ABusy) : FBusy(ABusy)
{
  // When the window is already busy nothing starts and FHost stays empty, so Progress does
  // nothing.
  if (ABusy)
    return;
  FHost.emplace();
  // Without a host nothing else can run, so the work may start.
  if (MainHost() && !FHost->Started())
    return;
  FStarted = true;
  FBusy = true;
  FBlocker = std::make_unique<TInputBlocker>(&AWindow);
  qApp->installEventFilter(FBlocker.get());
}

TWindowBusy::~TWindowBusy()
{
  if (!FStarted)
    return;
  // The filter is removed before the flag is cleared, so input resumes only once the window is
  // free.
  qApp->removeEventFilter(FBlocker.get());
  FBusy = false;
}

void TWindowBusy::Progress(int ACurrent, int AMaximum) const
{
  if (FHost)
    FHost->Progress(ACurrent, AMaximum);
}

TMyProgressProc TWindowBusy::ProgressProc() const
{
  // The lambda captures this, so calling it after this object is gone is undefined.
  return [this](int32_t ACurrent, int32_t AMaximum) { Progress(ACurrent, AMaximum); };
}
