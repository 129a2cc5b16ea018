#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

// A failed save: what() is "Cannot write file "<FileName>". <Reason>".
class EFileWriteError : public std::runtime_error {
public:
  EFileWriteError(const std::string &AFileName, const std::string &AReason);
  std::string FileName;
  std::string Reason;
};

// The one way the program replaces a file: the content goes to a new hidden file beside the
// target (".<name>.<n>.tmp"), every write is checked, the data is synced, the file renamed over the
// target and the folder synced, so that a failure, a kill or a power loss leaves the old file or
// the new one, never a part. Standard C++ and POSIX only, so that core/ can use it too.
class TAtomicFile {
public:
  // Resolves a link to the file it names, removes temporary files that earlier saves of the same
  // target left behind (those no running save holds), and creates the new one. Throws
  // EFileWriteError naming AFileName.
  explicit TAtomicFile(const std::string &AFileName);
  TAtomicFile(const TAtomicFile &) = delete;
  TAtomicFile &operator=(const TAtomicFile &) = delete;
  // Without Commit the temporary file is removed and the target stays as it was.
  ~TAtomicFile();

  // Writes all of AData or throws EFileWriteError (disk full, file too large, ...).
  void Write(std::string_view AData);
  // Syncs the data, renames it over the target and syncs the folder. Throws EFileWriteError; the
  // temporary file is then gone.
  void Commit();

  const std::string &FileName() const { return FFileName; }

private:
  [[noreturn]] void Fail(const std::string &AReason);
  [[noreturn]] void FailErrno();
  void Discard() noexcept;

  std::string FFileName; // as given, for messages
  std::string FTarget;   // the file replaced
  std::string FTemp;
  int FFd = -1;
};

// Writes AData to AFileName through a TAtomicFile. Throws EFileWriteError.
void WriteFileAtomically(const std::string &AFileName, std::string_view AData);
