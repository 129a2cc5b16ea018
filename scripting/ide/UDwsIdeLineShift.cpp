/*
 * Keeps per-line editor data in step with inserted or deleted lines. Breakpoint lists are remapped
 * value by value. Flag vectors indexed by line get entries inserted or erased at the edit and are
 * then resized to the new line count.
 */
#include "scripting/ide/UDwsIdeLineShift.h"

#include <algorithm>

std::vector<int> LinesAfterInsert(const std::vector<int> &ALines, int AFirst, int ACount)
{
  std::vector<int> lines;
  lines.reserve(ALines.size());
  // Example: lines {3,5} with 2 lines inserted at 4 become {3,7}; a line equal to AFirst moves
  // too.
  for (int line : ALines)
    lines.push_back(line >= AFirst ? line + ACount : line);
  return lines;
}

std::vector<int> LinesAfterDelete(const std::vector<int> &ALines, int AFirst, int ACount)
{
  std::vector<int> lines;
  // Example: deleting 2 lines from 4 turns {3,4,5,7} into {3,5}: 4 and 5 go, and 7 becomes 5.
  for (int line : ALines) {
    if (line < AFirst)
      lines.push_back(line);
    else if (line >= AFirst + ACount)
      lines.push_back(line - ACount);
  }
  return lines;
}

std::vector<bool> FlagsAfterInsert(std::vector<bool> AFlags, int AFirst, int ACount, int ALineCount)
{
  // Index 0 never shifts; an edit past the vector's end changes nothing until the resize pads with
  // false.
  const auto first = static_cast<std::size_t>(std::max(AFirst, 1));
  if (first < AFlags.size())
    AFlags.insert(AFlags.begin() + static_cast<std::ptrdiff_t>(first), static_cast<std::size_t>(ACount),
                  false);
  AFlags.resize(static_cast<std::size_t>(ALineCount) + 1, false);
  return AFlags;
}

std::vector<bool> FlagsAfterDelete(std::vector<bool> AFlags, int AFirst, int ACount, int ALineCount)
{
  const auto first = static_cast<std::size_t>(std::max(AFirst, 1));
  if (first < AFlags.size()) {
    const auto last = std::min(AFlags.size(), first + static_cast<std::size_t>(ACount));
    AFlags.erase(AFlags.begin() + static_cast<std::ptrdiff_t>(first),
                 AFlags.begin() + static_cast<std::ptrdiff_t>(last));
  }
  AFlags.resize(static_cast<std::size_t>(ALineCount) + 1, false);
  return AFlags;
}
