/* The interface between BAXEL and its plug-ins.
 *
 * A plug-in is a shared library ("*.so") placed anywhere below the plug-ins folder of the
 * options. "Init Plugs" loads each library, calls PluginSystemInit with the host callback, asks
 * PluginSystemGetDescription for the description, calls PluginSystemDone and unloads the library
 * again. All three functions must be exported with C linkage under these names, as declared
 * below; a library lacking one is skipped without any call into it, and one that needs a symbol
 * nothing provides is not loaded at all.
 *
 * The description is one JSON object in UTF-8, for example
 *   {"Caption":"Alpha","LangId":"en","Class":"Filter",
 *    "GUID":"{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}","Functions":{"Run":"1"}}
 * "GUID" is required, in registry form with braces. The text must live in a block allocated
 * through the host callback (BAXEL_HOST_GETMEM), zero-terminated; the host frees it.
 *
 * Everything is called on BAXEL's user-interface thread. */
#ifndef BAXEL_PLUGIN_H
#define BAXEL_PLUGIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Host commands. The result is 0 when the command was carried out, 1 otherwise (an unknown
 * command, a null slot, a negative size, a block the host did not hand out, no log). */
enum {
  BAXEL_HOST_GETMEM = 1,     /* *AData := a new block of ASize bytes (NULL for 0) */
  BAXEL_HOST_FREEMEM = 2,    /* returns the block *AData to the host */
  BAXEL_HOST_REALLOCMEM = 3, /* resizes the block *AData to ASize bytes; *AData := its new address */
  BAXEL_HOST_NOP = 4,        /* nothing */
  BAXEL_HOST_RESERVED = 5,   /* *AData := NULL */
  BAXEL_HOST_LOG = 6         /* *AData is a zero-terminated UTF-8 text appended to the log */
};

/* The host callback handed to PluginSystemInit. AHost is ignored; AData is the address of a
 * pointer-sized slot that the host reads or writes. */
typedef uint32_t (*TPluginHostCallback)(void *AHost, uint32_t ACommand, int32_t ASize, void **AData);

/* The plug-in starts; a result of 0 declines (PluginSystemDone follows, nothing else). */
typedef intptr_t (*TPluginSystemInit)(TPluginHostCallback AHost);
/* The description JSON, in a block from BAXEL_HOST_GETMEM; NULL for none. */
typedef const char *(*TPluginSystemGetDescription)(void);
/* The plug-in shuts down. */
typedef void (*TPluginSystemDone)(void);

/* Exports a function from the plug-in whatever its build's default visibility. */
#if defined(_WIN32)
#define BAXEL_PLUGIN_EXPORT __declspec(dllexport)
#else
#define BAXEL_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

/* The three functions every plug-in defines. */
BAXEL_PLUGIN_EXPORT intptr_t PluginSystemInit(TPluginHostCallback AHost);
BAXEL_PLUGIN_EXPORT const char *PluginSystemGetDescription(void);
BAXEL_PLUGIN_EXPORT void PluginSystemDone(void);

#ifdef __cplusplus
}
#endif

#endif
