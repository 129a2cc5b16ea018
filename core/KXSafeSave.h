#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

// Every file the core writes goes through here, on platform/AtomicFile: the content is written to
// a new file beside the target, checked and synced, then renamed over the target. A failed write
// throws std::runtime_error naming the file and the reason, and leaves the old file as it was.

// Calls AWrite with a stream on the new file; AWrite may throw, which abandons the save.
void SaveFileAtomically(const std::string &APath, const std::function<void(std::ostream &)> &AWrite);
void SaveFileAtomically(const std::string &APath, std::string_view AData);
