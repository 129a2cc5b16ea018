#include "services/ChildActivation.h"

#include "services/FormBaseChild.h"

#include <QMdiArea>
#include <QMdiSubWindow>

TChildActivation::TChildActivation(QMdiArea *AArea) : QObject(AArea)
{
  connect(AArea, &QMdiArea::subWindowActivated, this, &TChildActivation::SubWindowActivated);
}

TMDIChildBase *TChildActivation::Active() const
{
  return FActive.data();
}

// A null window means the whole program lost focus (a dialog, another program): the active child
// stays what it was, as it does for the user.
void TChildActivation::SubWindowActivated(QMdiSubWindow *AWindow)
{
  Activate(AWindow ? qobject_cast<TMDIChildBase *>(AWindow->widget()) : nullptr);
}

void TChildActivation::Activate(TMDIChildBase *AChild)
{
  if (!AChild || AChild == FActive)
    return;
  if (TMDIChildBase *old = FActive.data())
    old->FormDeactivate();
  FActive = AChild;
  AChild->FormActivate();
}

void TChildActivation::Forget(TMDIChildBase *AChild)
{
  if (!AChild || AChild != FActive)
    return;
  AChild->FormDeactivate();
  FActive = nullptr;
}
