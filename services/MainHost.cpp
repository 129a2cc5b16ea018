/*
 * Returns the main-window host registered in the application services.
 */
#include "services/MainHost.h"

#include "services/AppServices.h"

IMainHost *MainHost()
{
  return Services().MainHost;
}
