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
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif
#include <fcntl.h>
#include <sys/mman.h>
#include <ucontext.h>

#include <exception>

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
#include <sanitizer/tsan_interface.h>
// ThreadSanitizer keeps its own fixed-size stack of the calls in progress, which a deep native
// stack would run past: scripts get a shallower stack there.
constexpr size_t MaxScriptStack = 1024 * 1024;
#else
constexpr size_t MaxScriptStack = SIZE_MAX;
#endif

constexpr size_t MaxStack = size_t(256) << 20;
// Address space only: pages are taken as a run goes deep and given back when it ends.
constexpr size_t ScriptStackSize = size_t(256) << 20;

const char *FloorIn(const char *ALow, size_t ASize, const char *AHere)
{
  // an unlimited stack grows until it meets the heap: a run gets a fixed share of it
  if (ASize > MaxStack) {
    ALow += ASize - MaxStack;
    ASize = MaxStack;
  }
  // an eighth of the stack on top of the fixed part, never more than half of it
  const size_t reserve = std::min(BaseReserve + ASize / 8, ASize / 2);
  const char *floor = ALow + reserve;
  if (AHere > floor && size_t(AHere - floor) > MaxScriptStack)
    floor = AHere - MaxScriptStack;
  return floor;
}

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
  return FloorIn(static_cast<const char *>(low), size, here);
}

// The floor of the engine's stack the thread runs on now; null on the thread's own stack.
thread_local const char *tScriptFloor = nullptr;

// One switch onto an engine stack and back; the sanitizers are told of both (they keep their
// own view of the stack the thread is on).
struct TStackSwitch {
  const std::function<void()> *Body = nullptr;
  std::exception_ptr Error;
  char *Low = nullptr;
  ucontext_t Caller{}, Callee{};
  void *FakeStack = nullptr;
  const void *CallerBottom = nullptr;
  size_t CallerSize = 0;
  void *CallerFiber = nullptr, *Fiber = nullptr;
};

void OnStack(unsigned AHigh, unsigned ALow)
{
  auto *s = reinterpret_cast<TStackSwitch *>((uintptr_t(AHigh) << 32) | uintptr_t(ALow));
#if defined(BAXEL_SANITIZER_HEAP) && !defined(BAXEL_THREAD_SANITIZER)
  __sanitizer_finish_switch_fiber(nullptr, &s->CallerBottom, &s->CallerSize);
#endif
  tScriptFloor = FloorIn(s->Low, ScriptStackSize, s->Low + ScriptStackSize);
  try {
    (*s->Body)();
  } catch (...) {
    s->Error = std::current_exception();
  }
  tScriptFloor = nullptr;
#if defined(BAXEL_SANITIZER_HEAP) && !defined(BAXEL_THREAD_SANITIZER)
  __sanitizer_start_switch_fiber(nullptr, s->CallerBottom, s->CallerSize);
#endif
#if defined(BAXEL_THREAD_SANITIZER)
  __tsan_switch_to_fiber(s->CallerFiber, 0);
#endif
  swapcontext(&s->Callee, &s->Caller);
}

} // namespace

const char *StackFloor()
{
  if (tScriptFloor)
    return tScriptFloor;
  thread_local const char *const floor = ComputeStackFloor();
  return floor;
}

void OnScriptStack(const std::function<void()> &ABody)
{
  if (tScriptFloor) {
    ABody();
    return;
  }
  const long page = sysconf(_SC_PAGESIZE);
  void *map = mmap(nullptr, ScriptStackSize + size_t(page), PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
  if (map == MAP_FAILED) {
    ABody();
    return;
  }
  char *guard = static_cast<char *>(map);
  mprotect(guard, size_t(page), PROT_NONE);
  TStackSwitch s;
  s.Body = &ABody;
  s.Low = guard + page;
#if defined(BAXEL_SANITIZER_HEAP) && !defined(BAXEL_THREAD_SANITIZER)
  // A new mapping may lie where an earlier run's stack was, and frames an exception unwound there
  // are still marked in the sanitizer's shadow (it leaves stacks this large to us).
  __asan_unpoison_memory_region(s.Low, ScriptStackSize);
#endif
  getcontext(&s.Callee);
  s.Callee.uc_stack.ss_sp = s.Low;
  s.Callee.uc_stack.ss_size = ScriptStackSize;
  s.Callee.uc_link = nullptr;
  const auto self = uintptr_t(&s);
  makecontext(&s.Callee, reinterpret_cast<void (*)()>(&OnStack), 2, unsigned(self >> 32), unsigned(self));
#if defined(BAXEL_THREAD_SANITIZER)
  s.CallerFiber = __tsan_get_current_fiber();
  s.Fiber = __tsan_create_fiber(0);
  __tsan_switch_to_fiber(s.Fiber, 0);
#elif defined(BAXEL_SANITIZER_HEAP)
  __sanitizer_start_switch_fiber(&s.FakeStack, s.Low, ScriptStackSize);
#endif
  swapcontext(&s.Caller, &s.Callee);
#if defined(BAXEL_THREAD_SANITIZER)
  __tsan_destroy_fiber(s.Fiber);
#elif defined(BAXEL_SANITIZER_HEAP)
  __sanitizer_finish_switch_fiber(s.FakeStack, nullptr, nullptr);
#endif
  munmap(map, ScriptStackSize + size_t(page));
  if (s.Error)
    std::rethrow_exception(s.Error);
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

TMemoryBudget::TMemoryBudget(int64_t ALimit) : FLimit(ALimit), FBase(ALimit > 0 ? MemoryInUse() : 0) {}

bool TMemoryBudget::Sample()
{
  FSpent = MemoryInUse() - FBase > FLimit;
  return FSpent;
}

int64_t DefaultMemoryLimit()
{
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  const int64_t machine = pages > 0 && pageSize > 0 ? int64_t(pages) * pageSize : int64_t(4) << 30;
  return std::max<int64_t>(machine / 4, int64_t(256) << 20);
}
