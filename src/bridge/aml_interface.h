// The mod loader's side of the contract: the interface libAML.so hands out for "AMLInterface",
// the C entry point that hands out interfaces, and the mod info record the loader reads.
// Shared by the mod and by the stand-in loader; nothing else belongs here.
#pragma once

#include <cstdint>

// Operations of the loader interface. All calls happen on the game thread.
class IAML {
public:
    // Handle of an already loaded library by file name ("libGTASA.so"); null when not loaded.
    virtual void* GetLibHandle(const char* libraryName) = 0;
    // Load address of a loaded library; 0 when not loaded.
    virtual uintptr_t GetLibAddress(const char* libraryName) = 0;
    // Address of a symbol (mangled name) in the library behind the handle; null when absent.
    virtual void* ResolveSymbol(void* libraryHandle, const char* symbolName) = 0;
    // Directory under which "/mods/data/" lies; never null.
    virtual const char* GetDataPath() = 0;

protected:
    ~IAML() = default;
};

// Exported by libAML.so with C linkage. "AMLInterface" gives an IAML*, "menuTrell_v2" the menu
// interface when the menu library is installed; null for anything not available.
extern "C" typedef void* (*GetInterfaceFunction)(const char* interfaceName);

// The loader's mod info record, as returned by a mod's __GetModInfo. The layout is the loader's.
struct ModInfoRecord {
    char id[48];
    char name[48];
    char version[24];
    char author[48];
    uint16_t major;
    uint16_t minor;
    uint16_t revision;
    uint16_t build;
};
static_assert(sizeof(ModInfoRecord) == 176, "the loader reads the mod info record with this layout");

// Loader entry points every mod exports with C linkage.
extern "C" typedef ModInfoRecord* (*GetModInfoFunction)();
extern "C" typedef void (*ModEntryFunction)();
