#pragma once

#include <vector>

// How breakpoints and executable-line flags of an editor page follow edits. Lines count from 1;
// AFirst is the first inserted or deleted line.

// Breakpoint lines after ACount lines were inserted at AFirst.
std::vector<int> LinesAfterInsert(const std::vector<int> &ALines, int AFirst, int ACount);

// Breakpoint lines after ACount lines were deleted from AFirst on; those on deleted lines go.
std::vector<int> LinesAfterDelete(const std::vector<int> &ALines, int AFirst, int ACount);

// Executable-line flags indexed by line number (index 0 unused), resized to ALineCount + 1.
std::vector<bool> FlagsAfterInsert(std::vector<bool> AFlags, int AFirst, int ACount, int ALineCount);
std::vector<bool> FlagsAfterDelete(std::vector<bool> AFlags, int AFirst, int ACount, int ALineCount);
