#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string ErrnoText(int AError)
{
  return AError ? std::string(std::strerror(AError)) : std::string("The data could not be written");
}

// ".<name>.<digits>.tmp": the temporary files of saves of <name>.
bool IsTemporaryOf(const std::string &AEntry, const std::string &AName)
{
  const std::string prefix = "." + AName + ".", suffix = ".tmp";
  if (AEntry.size() <= prefix.size() + suffix.size() || AEntry.compare(0, prefix.size(), prefix) != 0 ||
      AEntry.compare(AEntry.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  for (size_t i = prefix.size(); i < AEntry.size() - suffix.size(); ++i)
    if (AEntry[i] < '0' || AEntry[i] > '9')
      return false;
  return true;
}

// A running save holds a lock on its temporary file; one nobody holds was left by a save that
// was killed or lost its power, and can go.
void RemoveLeftovers(const fs::path &ATarget)
{
  std::error_code ec;
  const std::string name = ATarget.filename().string();
  for (fs::directory_iterator it(ATarget.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path entry = it->path();
    if (!IsTemporaryOf(entry.filename().string(), name) || !it->is_regular_file(ec))
      continue;
    const int fd = ::open(entry.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
      continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
      ::unlink(entry.c_str());
    ::close(fd);
  }
}

bool SameFile(int AFd, const fs::path &APath)
{
  struct stat byFd {
  }, byName{};
  return ::fstat(AFd, &byFd) == 0 && ::stat(APath.c_str(), &byName) == 0 && byFd.st_dev == byName.st_dev &&
         byFd.st_ino == byName.st_ino;
}

} // namespace

EFileWriteError::EFileWriteError(const std::string &AFileName, const std::string &AReason)
  : std::runtime_error("Cannot write file \"" + AFileName + "\". " + AReason), FileName(AFileName),
    Reason(AReason)
{}

TAtomicFile::TAtomicFile(const std::string &AFileName) : FFileName(AFileName)
{
  fs::path target(AFileName);
  std::error_code ec;
  // Writing through a link replaces the file it points to, not the link.
  if (fs::is_symlink(target, ec)) {
    const fs::path real = fs::weakly_canonical(target, ec);
    if (!ec)
      target = real;
  }
  struct stat old {};
  const bool hasOld = ::stat(target.c_str(), &old) == 0;
  if (hasOld && !S_ISREG(old.st_mode))
    Fail("It is not a regular file");
  if (target.parent_path().empty())
    target = fs::path(".") / target;
  FTarget = target.string();
  RemoveLeftovers(target);

  static std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100 && FFd < 0; ++attempt) {
    const fs::path name = target.parent_path() / ("." + target.filename().string() + "." +
                                                  std::to_string(random() % 1000000000) + ".tmp");
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST)
        continue;
      FailErrno();
    }
    // Locked before anything is written; a save that cleaned up the name in between made it
    // another file, so the name is tried anew.
    if (::flock(fd, LOCK_EX) != 0 || !SameFile(fd, name)) {
      ::close(fd);
      continue;
    }
    FFd = fd;
    FTemp = name.string();
  }
  if (FFd < 0)
    Fail("No free name for a temporary file");
  if (hasOld && ::fchmod(FFd, old.st_mode & 07777) != 0)
    FailErrno();
}

TAtomicFile::~TAtomicFile()
{
  Discard();
}

void TAtomicFile::Discard() noexcept
{
  if (FFd >= 0) {
    ::unlink(FTemp.c_str());
    ::close(FFd);
    FFd = -1;
  }
}

void TAtomicFile::Fail(const std::string &AReason)
{
  Discard();
  throw EFileWriteError(FFileName, AReason);
}

void TAtomicFile::FailErrno()
{
  Fail(ErrnoText(errno));
}

void TAtomicFile::Write(std::string_view AData)
{
  if (FFd < 0)
    Fail("The file is closed");
  while (!AData.empty()) {
    const ssize_t n = ::write(FFd, AData.data(), AData.size());
    if (n < 0 && errno == EINTR)
      continue;
    // A short write is followed by another, which fails with the reason.
    if (n <= 0)
      FailErrno();
    AData.remove_prefix(size_t(n));
  }
}

void TAtomicFile::Commit()
{
  if (FFd < 0)
    Fail("The file is closed");
  if (::fsync(FFd) != 0)
    FailErrno();
  // The lock stays until the rename is done, so no other save takes the file for a left-over.
  if (::rename(FTemp.c_str(), FTarget.c_str()) != 0)
    FailErrno();
  ::close(FFd);
  FFd = -1;
  const int folder = ::open(fs::path(FTarget).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0)
    throw EFileWriteError(FFileName, "The folder could not be synced: " + ErrnoText(errno));
  const int synced = ::fsync(folder);
  const int error = errno;
  ::close(folder);
  // Some file systems cannot sync a folder (EINVAL); the rename is as safe as they make it.
  if (synced != 0 && error != EINVAL)
    throw EFileWriteError(FFileName, "The folder could not be synced: " + ErrnoText(error));
}

void WriteFileAtomically(const std::string &AFileName, std::string_view AData)
{
  TAtomicFile file(AFileName);
  file.Write(AData);
  file.Commit();
}
