#pragma once

#include <csignal>
#include <sys/resource.h>

// While it lives, this process's writes past ABytes of a file fail (EFBIG), as writes on a full
// disk fail with ENOSPC; the signal that would end the process is ignored meanwhile.
class TFileSizeLimit {
public:
  explicit TFileSizeLimit(rlim_t ABytes)
  {
    getrlimit(RLIMIT_FSIZE, &FOld);
    FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = FOld;
    limit.rlim_cur = ABytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~TFileSizeLimit()
  {
    setrlimit(RLIMIT_FSIZE, &FOld);
    std::signal(SIGXFSZ, FOldHandler);
  }
  TFileSizeLimit(const TFileSizeLimit &) = delete;
  TFileSizeLimit &operator=(const TFileSizeLimit &) = delete;

private:
  rlimit FOld{};
  void (*FOldHandler)(int) = nullptr;
};
