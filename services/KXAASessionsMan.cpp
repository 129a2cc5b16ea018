/*
 * Owns the sessions of the run and finds the current one by index.
 */
#include "services/KXAASessionsMan.h"

#include "services/KXAASession.h"

TAASessionManager::TAASessionManager() = default;

TAASessionManager::~TAASessionManager() = default;

void TAASessionManager::NewSession(const QString &, const QString &)
{}

// An index of -1 or one past the end gives null.
TAASession *TAASessionManager::CurrentSession() const
{
  return FCurrIndex >= 0 && size_t(FCurrIndex) < FSessions.size() ? FSessions[size_t(FCurrIndex)].get()
                                                                  : nullptr;
}
