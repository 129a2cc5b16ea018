#pragma once

#include <QString>

#include <memory>
#include <vector>

class TAASession;

// The sessions of the run and the current one. No session is made yet: NewSession does nothing.
class TAASessionManager {
public:
  TAASessionManager();
  ~TAASessionManager();
  TAASessionManager(const TAASessionManager &) = delete;
  TAASessionManager &operator=(const TAASessionManager &) = delete;

  void Activate() { FIsActive = true; }
  void Deactivate() { FIsActive = false; }
  bool IsActive() const { return FIsActive; }
  // No effect.
  void NewSession(const QString &APath, const QString &ATitle);
  // The session at CurrIndex; none when there is no current session.
  TAASession *CurrentSession() const;
  int CurrIndex() const { return FCurrIndex; }
  // Whether the current session is in use (asked before the main window closes); never yet.
  bool Active() const { return FActive; }

private:
  bool FIsActive = false;
  std::vector<std::unique_ptr<TAASession>> FSessions;
  int FCurrIndex = -1;
  bool FActive = false;
};
