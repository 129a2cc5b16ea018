#pragma once

#include "core/KXProgress.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

// What one long operation tells its caller and how the caller stops it: progress through a
// TMyProgressProc (may be empty), a cancel flag, and a message. The caller owns it and hands a
// pointer down; an operation given null reports nothing and is never canceled.
class TKXFeedback {
public:
  TKXFeedback() = default;
  explicit TKXFeedback(TMyProgressProc AProgress) : FProgress(std::move(AProgress)) {}
  TKXFeedback(const TKXFeedback &) = delete;
  TKXFeedback &operator=(const TKXFeedback &) = delete;

  // Asks the operation to stop at its next check; safe from any thread and from the progress
  // callback. Holds until ResetCanceled.
  void Cancel() { FCanceled.store(true, std::memory_order_relaxed); }
  void ResetCanceled() { FCanceled.store(false, std::memory_order_relaxed); }
  // One relaxed load: cheap enough for an inner loop.
  bool IsCanceled() const { return FCanceled.load(std::memory_order_relaxed); }

  // ACurrent steps of AMaximum done; calls the progress callback, if any, on the caller's thread.
  void SetProgress(int32_t ACurrent, int32_t AMaximum) const
  {
    if (FProgress)
      FProgress(ACurrent, AMaximum);
  }
  // Set while no operation runs.
  void SetProgressProc(TMyProgressProc AProgress) { FProgress = std::move(AProgress); }
  const TMyProgressProc &ProgressProc() const { return FProgress; }

  // A line for the user on what the operation does now; safe from any thread. A report, like
  // SetProgress: operations given a const feedback set it too.
  void SetMessage(std::string AText) const
  {
    const std::lock_guard lock(FMessageLock);
    FMessage = std::move(AText);
  }
  std::string Message() const
  {
    const std::lock_guard lock(FMessageLock);
    return FMessage;
  }

private:
  TMyProgressProc FProgress;
  std::atomic<bool> FCanceled{false};
  mutable std::mutex FMessageLock;
  mutable std::string FMessage;
};

// For operations whose feedback may be null.
inline bool FeedbackCanceled(const TKXFeedback *AFeedback)
{
  return AFeedback && AFeedback->IsCanceled();
}
// Counts past the progress procedure's 32-bit range are scaled down together.
inline void FeedbackProgress(const TKXFeedback *AFeedback, int64_t ACurrent, int64_t AMaximum)
{
  if (!AFeedback)
    return;
  const int64_t scale = AMaximum > INT32_MAX ? AMaximum / INT32_MAX + 1 : 1;
  AFeedback->SetProgress(int32_t(ACurrent / scale), int32_t(AMaximum / scale));
}
