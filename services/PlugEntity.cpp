/*
 * Stubs: the constructor keeps nothing, and RunInit and Run return false.
 */
#include "services/PlugEntity.h"

TPlugEntity::TPlugEntity(TPlugDescription *, bool)
{}

bool TPlugEntity::RunInit(const QString &)
{
  return false;
}

bool TPlugEntity::Run()
{
  return false;
}
