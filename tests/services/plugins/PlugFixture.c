/* One plug-in fixture per PLUGFIX_ kind. Each records the calls made into it, readable through
 * FixtureCalls while the test keeps the library loaded. */
#include "sdk/BaxelPlugin.h"

#include <stddef.h>
#include <string.h>

/* Exports the symbols that the loader and TFixtureHandle look up with dlsym. */
#define EXPORT __attribute__((visibility("default")))

/* Space-separated names of the entry points called since the last FixtureReset. */
static char Calls[256];
static TPluginHostCallback Host;

static void Record(const char *ACall)
{
  /* The 2 covers the trailing space and the terminator; a name that would not fit is dropped
     instead of overflowing the buffer. */
  if (strlen(Calls) + strlen(ACall) + 2 < sizeof Calls) {
    strcat(Calls, ACall);
    strcat(Calls, " ");
  }
}

/* A copy of AText in a block of the host's memory. */
__attribute__((unused)) static char *HostText(const char *AText)
{
  /* The copy lives in host memory because the loader releases descriptions through the host, and
     the tests check that no host block is left over. */
  void *block = NULL;
  /* A nonzero result means the host refused, and NULL goes back to the caller. */
  if (Host(NULL, BAXEL_HOST_GETMEM, (int32_t)strlen(AText) + 1, &block) != 0)
    return NULL;
  memcpy(block, AText, strlen(AText) + 1);
  return block;
}

EXPORT const char *FixtureCalls(void)
{
  return Calls;
}

EXPORT void FixtureReset(void)
{
  Calls[0] = 0;
}

#if defined(PLUGFIX_Unresolved)
/* Defined nowhere: the library cannot be bound. */
extern void BaxelFixtureNowhere(void);
#endif

EXPORT intptr_t PluginSystemInit(TPluginHostCallback AHost)
{
  Record("Init");
  Host = AHost;
#if defined(PLUGFIX_Unresolved)
  /* Referencing this undefined function is what makes binding with RTLD_NOW fail. */
  BaxelFixtureNowhere();
#endif
#if defined(PLUGFIX_Declines)
  return 0;
#else
#if defined(PLUGFIX_Logs)
  /* Logs a host block and frees it, then logs a static string, so the log command must accept text
     the host did not allocate. */
  void *text = HostText("Hello from Talker");
  Host(NULL, BAXEL_HOST_LOG, 0, &text);
  Host(NULL, BAXEL_HOST_FREEMEM, 0, &text);
  void *plain = (void *)"; and goodbye";
  Host(NULL, BAXEL_HOST_LOG, 0, &plain);
#endif
  return 1;
#endif
}

EXPORT const char *PluginSystemGetDescription(void)
{
  Record("Describe");
#if defined(PLUGFIX_Good)
  return HostText(
      "{\"Caption\":\"Alpha\",\"LangId\":\"en\",\"Class\":\"Filter\","
      "\"GUID\":\"{0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0}\",\"Functions\":{\"Run\":\"go\",\"Count\":3}}");
#elif defined(PLUGFIX_Logs)
  return HostText("{\"Caption\":\"Talker\",\"GUID\":\"{11111111-2222-3333-4444-555555555555}\"}");
#elif defined(PLUGFIX_BadGuid)
  return HostText("{\"Caption\":\"NoId\",\"GUID\":\"11111111-2222-3333-4444-555555555555\"}");
#elif defined(PLUGFIX_NotJson)
  return HostText("Alpha, but not JSON");
#elif defined(PLUGFIX_Array)
  return HostText("[\"Alpha\"]");
#elif defined(PLUGFIX_NullDescr)
  return NULL;
#elif defined(PLUGFIX_Deep)
  /* Two runs of brackets plus the terminator, 200001 bytes of host memory. */
  enum { Levels = 100000 };
  char *deep = NULL;
  if (Host(NULL, BAXEL_HOST_GETMEM, 2 * Levels + 1, (void **)&deep) != 0)
    return NULL;
  memset(deep, '[', Levels);
  memset(deep + Levels, ']', Levels);
  deep[2 * Levels] = 0;
  return deep;
#else
  return HostText("{}");
#endif
}

#if !defined(PLUGFIX_NoDone)
EXPORT void PluginSystemDone(void)
{
  Record("Done");
#if defined(PLUGFIX_Logs)
  /* Logged after the description was read, so it is appended to that log entry. */
  void *last = (void *)" (done)";
  Host(NULL, BAXEL_HOST_LOG, 0, &last);
#endif
}
#endif
