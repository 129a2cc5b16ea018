#pragma once

#include <filesystem>

// The shared data folder's file AName, looked for beside the test's source folder and each folder
// above it (a worktree lies deeper than the main tree); empty when there is none.
inline std::filesystem::path SharedDataFile(const char *AName, const char *AStart = BAXEL_TEST_DATA)
{
  for (std::filesystem::path dir = std::filesystem::path(AStart).lexically_normal(); dir.has_relative_path();
       dir = dir.parent_path()) {
    const std::filesystem::path candidate = dir / "shared" / "data" / AName;
    if (std::filesystem::exists(candidate))
      return candidate;
  }
  return {};
}
