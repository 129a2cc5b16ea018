/*
 * Sizes a memory budget from /proc/meminfo, formats byte counts and the messages of the stop and
 * budget exceptions, and gives TKXWorkGuard, which passes progress and messages to an optional
 * feedback. Its Check first tests cancel, then whether the operation's footprint plus the bytes
 * counted through Hold pass the budget fixed when the guard was made.
 */
#include "core/KXLimits.h"

#include "core/KXFeedback.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// A "Key:  N kB" line of /proc/meminfo, in bytes; 0 when absent.
size_t MemInfoBytes(const std::string &AKey)
{
  std::ifstream in("/proc/meminfo");
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, AKey.size() + 1, AKey + ":") == 0) {
      std::istringstream fields(line.substr(AKey.size() + 1));
      size_t kb = 0;
      fields >> kb;
      return kb * 1024;
    }
  return 0;
}

// "1 concept", "2 concepts": AItems is the plural.
std::string FoundText(int64_t AFound, const std::string &AItems)
{
  std::string items = AItems;
  // Only an exact count of 1 drops a trailing 's': (1, "concepts") gives "1 concept", (0,
  // "concepts") gives "0 concepts".
  if (AFound == 1 && !items.empty() && items.back() == 's')
    items.pop_back();
  return std::to_string(AFound) + " " + items;
}

} // namespace

EKXStopped::EKXStopped(int64_t AFound, const std::string &AItems)
  : std::runtime_error("Stopped after " + FoundText(AFound, AItems)), Found(AFound)
{}

EKXMemoryBudget::EKXMemoryBudget(const std::string &AWhat, size_t ABudget, int64_t AFound,
                                 const std::string &AItems)
  : std::runtime_error(AWhat + " needs more memory than " + MemoryText(ABudget) + " (" +
                       FoundText(AFound, AItems) + " found so far)"),
    Budget(ABudget), Found(AFound)
{}

size_t DefaultMemoryBudget()
{
  size_t bytes = MemInfoBytes("MemAvailable");
  if (bytes == 0)
    bytes = MemInfoBytes("MemTotal");
  if (bytes == 0)
    bytes = size_t(4) << 30;
  // Dividing before multiplying keeps the product in range: 8 GB available gives a 6 GB budget.
  return bytes / 4 * 3;
}

std::string MemoryText(size_t ABytes)
{
  char buf[32];
  // Below 1 GB the value is truncated: 1.5 MB of bytes prints "1 MB", and under 1024 bytes prints
  // "0 KB".
  if (ABytes >= (size_t(1) << 30))
    std::snprintf(buf, sizeof buf, "%.1f GB", double(ABytes) / double(size_t(1) << 30));
  else if (ABytes >= (size_t(1) << 20))
    std::snprintf(buf, sizeof buf, "%zu MB", ABytes >> 20);
  else
    std::snprintf(buf, sizeof buf, "%zu KB", ABytes >> 10);
  return buf;
}

TKXWorkGuard::TKXWorkGuard(const TKXFeedback *AFeedback, size_t ABudget, std::string AWhat,
                           std::string AItems)
  : FFeedback(AFeedback), FBudget(ABudget ? ABudget : DefaultMemoryBudget()), FWhat(std::move(AWhat)),
    FItems(std::move(AItems))
{}

bool TKXWorkGuard::StopRequested() const
{
  return FeedbackCanceled(FFeedback);
}

void TKXWorkGuard::Progress(int32_t ACurrent, int32_t AMaximum) const
{
  FeedbackProgress(FFeedback, ACurrent, AMaximum);
}

void TKXWorkGuard::SetMessage(std::string AText) const
{
  if (FFeedback)
    FFeedback->SetMessage(std::move(AText));
}

void TKXWorkGuard::Check(size_t AFootprint, int64_t AFound) const
{
  // A cancel wins over an exceeded budget, so the caller sees EKXStopped first.
  if (StopRequested())
    throw EKXStopped(AFound, FItems);
  if (AFootprint + Held() > FBudget)
    throw EKXMemoryBudget(FWhat, FBudget, AFound, FItems);
}
