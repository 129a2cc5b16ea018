#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

class TKXFeedback;

// A long operation that was asked to stop: "Stopped after N concepts".
class EKXStopped : public std::runtime_error {
public:
  EKXStopped(int64_t AFound, const std::string &AItems);
  int64_t Found;
};

// A long operation that would pass its memory budget:
// "The lattice needs more memory than 512 MB (N concepts found so far)".
class EKXMemoryBudget : public std::runtime_error {
public:
  EKXMemoryBudget(const std::string &AWhat, size_t ABudget, int64_t AFound, const std::string &AItems);
  size_t Budget;
  int64_t Found;
};

// Three quarters of the memory the machine has available now (its whole memory when that is
// not known, 4 GB when neither is).
size_t DefaultMemoryBudget();
// "64 KB", "512 MB", "1.5 GB".
std::string MemoryText(size_t ABytes);

// The bounds of one long operation: the caller's feedback, whose cancel stops it (not owned, may
// be null), and a memory budget in bytes (0 takes DefaultMemoryBudget() when the guard is made).
class TKXWorkGuard {
public:
  TKXWorkGuard(const TKXFeedback *AFeedback, size_t ABudget, std::string AWhat, std::string AItems);

  size_t Budget() const { return FBudget; }
  bool StopRequested() const;
  // ACurrent steps of AMaximum done, to the feedback's progress (nothing without a feedback).
  void Progress(int32_t ACurrent, int32_t AMaximum) const;
  // What the operation does now, to the feedback's message (nothing without a feedback).
  void SetMessage(std::string AText) const;
  // Counts bytes that the operation's consumer holds on its behalf (the lines of its results);
  // safe from several threads.
  void Hold(size_t ABytes) const { FHeld.fetch_add(ABytes, std::memory_order_relaxed); }
  size_t Held() const { return FHeld.load(std::memory_order_relaxed); }
  // Throws EKXStopped when asked to stop, else EKXMemoryBudget when AFootprint (bytes the
  // operation holds) and Held() pass the budget; AFound names the progress in the message.
  void Check(size_t AFootprint, int64_t AFound) const;

private:
  const TKXFeedback *FFeedback;
  size_t FBudget;
  std::string FWhat, FItems;
  mutable std::atomic<size_t> FHeld{0};
};
