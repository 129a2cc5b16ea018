/*
 * Gives the user two ways to cancel a long operation through TKXFeedback: Esc anywhere in the
 * application, and a Stop button in the main window's status bar. The button appears only when the
 * host's child area sits in a QMainWindow. The destructor undoes both.
 */
#include "windows/WindowStop.h"

#include "core/KXFeedback.h"
#include "services/MainHost.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QPushButton>
#include <QStatusBar>

TWindowStop::TWindowStop(TKXFeedback &AFeedback) : FFeedback(AFeedback)
{
  qApp->installEventFilter(this);
  QMdiArea *area = MainHost() ? MainHost()->ChildArea() : nullptr;
  if (auto *main = area ? qobject_cast<QMainWindow *>(area->window()) : nullptr) {
    FButton = new QPushButton("Stop");
    FButton->setObjectName("BtnStopBuild");
    connect(FButton, &QPushButton::clicked, this, [this] { FFeedback.Cancel(); });
    main->statusBar()->addPermanentWidget(FButton);
  }
}

TWindowStop::~TWindowStop()
{
  qApp->removeEventFilter(this);
  // FButton is a QPointer, so it is null if the status bar already destroyed the button, and
  // deleting null does nothing.
  delete FButton;
}

bool TWindowStop::eventFilter(QObject *, QEvent *AEvent)
{
  if (AEvent->type() != QEvent::KeyPress || static_cast<QKeyEvent *>(AEvent)->key() != Qt::Key_Escape)
    return false;
  FFeedback.Cancel();
  // Esc is consumed, so no widget also reacts to it.
  return true;
}
