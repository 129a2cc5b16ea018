/*
 * Begins a host process on construction and ends it on destruction only if it began; progress
 * reaches the host only in between.
 */
#include "services/BusyScope.h"

#include "services/KXUtilsUI.h"
#include "services/MainHost.h"

TBusyScope::TBusyScope() : FStarted(MainHost() && MainHost()->BeginProcess())
{
  // Without a host nothing is shown.
  if (!FStarted && MainHost())
    ShowWarningMsg("Another operation is running.", "Busy", "Wait until it ends, or stop it, and try again.");
}

TBusyScope::~TBusyScope()
{
  if (FStarted && MainHost())
    MainHost()->EndProcess();
}

void TBusyScope::Progress(int ACurrent, int AMaximum) const
{
  if (FStarted && MainHost())
    MainHost()->DrawProgress(ACurrent, AMaximum);
}
