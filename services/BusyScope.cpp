#include "services/BusyScope.h"

#include "services/MainHost.h"

TBusyScope::TBusyScope() : FStarted(MainHost() && MainHost()->BeginProcess())
{}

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
