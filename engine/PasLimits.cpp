#include "engine/PasLimits.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define BAXEL_SANITIZER_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define BAXEL_SANITIZER_HEAP 1
#endif

#if defined(BAXEL_SANITIZER_HEAP)
#include <sanitizer/allocator_interface.h>
#endif
#include <fcntl.h>

namespace {

#if defined(BAXEL_SANITIZER_HEAP)
constexpr size_t BaseReserve = 1024 * 1024; // sanitized frames are several times larger
#else
constexpr size_t BaseReserve = 256 * 1024;
#endif

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define BAXEL_THREAD_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define BAXEL_THREAD_SANITIZER 1
#endif

#if defined(BAXEL_THREAD_SANITIZER)
// ThreadSanitizer keeps its own fixed-size stack of the calls in progress, which a deep native
// stack would run past: scripts get a shallower stack there.
constexpr size_t MaxScriptStack = 1024 * 1024;
#else
constexpr size_t MaxScriptStack = SIZE_MAX;
#endif

constexpr size_t MaxStack = size_t(256) << 20;

const char *ComputeStackFloor()
{
  const char *here = static_cast<const char *>(__builtin_frame_address(0));
  pthread_attr_t attr;
  void *low = nullptr;
  size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getstack(&attr, &low, &size);
    pthread_attr_destroy(&attr);
  }
  if (!low || size == 0 || here < static_cast<const char *>(low) ||
      here > static_cast<const char *>(low) + size) {
    // bounds unknown: allow the smallest stack a thread commonly has below this frame
    return here - 512 * 1024 + 128 * 1024;
  }
  // an unlimited stack grows until it meets the heap: a run gets a fixed share of it
  if (size > MaxStack) {
    low = static_cast<char *>(low) + (size - MaxStack);
    size = MaxStack;
  }
  // an eighth of the stack on top of the fixed part, never more than half of it
  const size_t reserve = std::min(BaseReserve + size / 8, size / 2);
  const char *floor = static_cast<const char *>(low) + reserve;
  if (here > floor && size_t(here - floor) > MaxScriptStack)
    floor = here - MaxScriptStack;
  return floor;
}

} // namespace

const char *StackFloor()
{
  thread_local const char *const floor = ComputeStackFloor();
  return floor;
}

int64_t MemoryInUse()
{
#if defined(BAXEL_SANITIZER_HEAP)
  return int64_t(__sanitizer_get_current_allocated_bytes());
#else
  // the allocator's statistics would walk every free block under its lock
  const int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return 0;
  char text[128];
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0)
    return 0;
  text[n] = 0;
  long long total = 0, resident = 0;
  if (std::sscanf(text, "%lld %lld", &total, &resident) != 2)
    return 0;
  return int64_t(resident) * sysconf(_SC_PAGESIZE);
#endif
}

int64_t DefaultMemoryLimit()
{
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  const int64_t machine = pages > 0 && pageSize > 0 ? int64_t(pages) * pageSize : int64_t(4) << 30;
  return std::max<int64_t>(machine / 4, int64_t(256) << 20);
}
