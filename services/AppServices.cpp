/*
 * Services() returns the set in use, empty by default; an override installs its own set and
 * restores the previous one when destroyed.
 */
#include "services/AppServices.h"

#include "services/SideBar.h"

namespace {

TAppServices GNoServices;
TAppServices *GServices = &GNoServices;

} // namespace

TAppServices &Services()
{
  return *GServices;
}

TServicesOverride::TServicesOverride(TAppServices &AServices) : FPrevious(GServices)
{
  GServices = &AServices;
}

TServicesOverride::~TServicesOverride()
{
  GServices = FPrevious;
}
