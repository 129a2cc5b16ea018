#pragma once

// What the machine gives a run: the native stack of its thread and the heap it may fill.

#include <cstdint>
#include <functional>

// The lowest frame address at which the calling thread may still enter script code. Below it the
// stack keeps a reserve for the native code that runs between two checks (a routine body nested
// as deep as the parser allows, a built-in, raising an error).
const char *StackFloor();

// Runs ABody on a large stack of the engine's own, on the calling thread, so that scripts nest as
// deep as that stack allows whatever thread compiles or runs them; the thread stays the same for
// the host, Qt and a debugger. Runs ABody in place when the thread is on such a stack already or
// none can be had. Exceptions of ABody come out of this call.
void OnScriptStack(const std::function<void()> &ABody);

// True when the stack pointer lies below AFloor. Reading the register directly keeps the hot
// call path free of a frame pointer, which the portable builtin would force on it.
inline bool StackExhausted(const char *AFloor)
{
  const char *sp;
#if defined(__x86_64__)
  asm("movq %%rsp, %0" : "=r"(sp));
#elif defined(__aarch64__)
  asm("mov %0, sp" : "=r"(sp));
#else
  sp = static_cast<const char *>(__builtin_frame_address(0));
#endif
  return sp < AFloor;
}

// Bytes of memory the process uses now: its resident size (the allocator's own count under the
// sanitizers, whose shadow and quarantine would swamp it); 0 where it cannot tell. Cheap enough to
// sample every few milliseconds: it takes no allocator lock.
int64_t MemoryInUse();

// The memory budget of a run unless the host sets one: a quarter of the machine's memory.
int64_t DefaultMemoryLimit();

// The bytes one compile may add to the process: its growth since the budget was made, as
// MemoryInUse gives it. The stages ask at every token, node or statement; a sample is taken every
// few thousand asks, so a compile passes the budget by a few megabytes at most.
class TMemoryBudget {
public:
  explicit TMemoryBudget(int64_t ALimit); // 0 or less: no bound
  bool Spent()
  {
    if (FSpent || FLimit <= 0 || (++FAsks & 4095) != 0)
      return FSpent;
    return Sample();
  }
  bool Exceeded() const { return FSpent; } // true once Spent has said so
  int64_t Limit() const { return FLimit; }

private:
  bool Sample();
  int64_t FLimit = 0, FBase = 0;
  uint32_t FAsks = 0;
  bool FSpent = false;
};
