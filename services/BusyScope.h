#pragma once

// Brackets one long operation: BeginProcess now, EndProcess on every exit. When another operation
// already runs, Started() is false, the user is told why, and the caller must not start its work.
class TBusyScope {
public:
  TBusyScope();
  ~TBusyScope();
  TBusyScope(const TBusyScope &) = delete;
  TBusyScope &operator=(const TBusyScope &) = delete;

  bool Started() const { return FStarted; }
  // Reports progress to the host (nothing without one).
  void Progress(int ACurrent, int AMaximum) const;

private:
  bool FStarted = false;
};
