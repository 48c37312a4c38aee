// The loader's interface registry, data path and library look-ups.
#include "emulator/loader/loader.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

namespace emu::loader {
namespace {

// Text after the last slash, or the whole string when there is none: "/data/app/libgame.so" gives
// "libgame.so".
std::string BaseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct LoadBaseSearch {
    std::string fileName;
    uintptr_t base = 0;
};

// Callback for dl_iterate_phdr, called once per loaded object. The loader may list a full path, so
// only file names are compared. Returning 1 ends the walk, so the first match wins.
int FindLoadBase(struct dl_phdr_info* info, size_t, void* data) {
    auto* search = static_cast<LoadBaseSearch*>(data);
    if (info->dlpi_name != nullptr && BaseName(info->dlpi_name) == search->fileName) {
        search->base = static_cast<uintptr_t>(info->dlpi_addr);
        return 1;
    }
    return 0;
}

class Loader final : public IAML {
public:
    // The caller gets no reference of its own to the library, so it must not dlclose the result.
    void* GetLibHandle(const char* libraryName) override {
        if (libraryName == nullptr || *libraryName == '\0') return nullptr;
        // Only libraries already in the process, as on the device: the game is loaded before mods.
        void* handle = dlopen(libraryName, RTLD_NOW | RTLD_NOLOAD);
        if (handle != nullptr) {
            // NOLOAD still counts a reference; the library stays loaded through its first opener.
            dlclose(handle);
        }
        return handle;
    }

    uintptr_t GetLibAddress(const char* libraryName) override {
        if (libraryName == nullptr || *libraryName == '\0') return 0;
        // The base starts at 0 and stays 0 when no loaded object matches, which is the "not found"
        // result.
        LoadBaseSearch search{BaseName(libraryName), 0};
        dl_iterate_phdr(FindLoadBase, &search);
        return search.base;
    }

    void* ResolveSymbol(void* libraryHandle, const char* symbolName) override {
        if (libraryHandle == nullptr || symbolName == nullptr) return nullptr;
        return dlsym(libraryHandle, symbolName);
    }

    // The pointer goes into the loader's own string, so a later SetDataPath can invalidate it.
    const char* GetDataPath() override { return DataPath().c_str(); }

    std::string dataPath;
    // Kept apart from the string so that an empty path passed to SetDataPath still counts as
    // chosen.
    bool dataPathSet = false;
    // Borrowed pointers: erasing an entry does not destroy the interface, and whoever registers
    // one must keep it alive.
    std::map<std::string, void*> interfaces;
};

Loader& TheLoader() {
    static Loader loader;
    return loader;
}

// The per-process directory made when nobody chose a data root; removed again at exit so that
// test runs of thousands of processes leave nothing behind.
std::string& OwnDataDirectory() {
    // Allocated and never deleted, so the string still exists when the exit handler reads it,
    // whatever order static objects are destroyed in.
    static std::string* directory = new std::string();
    return *directory;
}

void RemoveOwnDataDirectory() {
    std::error_code ignored;
    if (!OwnDataDirectory().empty()) std::filesystem::remove_all(OwnDataDirectory(), ignored);
}

std::string DefaultDataPath() {
    const char* root = std::getenv("CORVANE_DATA_ROOT");
    if (root != nullptr && *root != '\0') return root;
    // A writable array, because mkdtemp replaces the X characters in place with the name it
    // created.
    char pattern[] = "/tmp/corvane-emu-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::fprintf(stderr, "AML: cannot create a data directory under /tmp: %s\n", std::strerror(errno));
        // This fallback is not stored in OwnDataDirectory, so the exit handler never deletes the
        // shared /tmp.
        return "/tmp";
    }
    OwnDataDirectory() = pattern;
    std::atexit(RemoveOwnDataDirectory);
    return pattern;
}

}  // namespace

void SetDataPath(const std::string& path) {
    Loader& loader = TheLoader();
    loader.dataPath = path;
    loader.dataPathSet = true;
}

// The default is worked out once and cached. Calling SetDataPath first means no temporary
// directory is made at all.
const std::string& DataPath() {
    Loader& loader = TheLoader();
    if (!loader.dataPathSet) {
        loader.dataPath = DefaultDataPath();
        loader.dataPathSet = true;
    }
    return loader.dataPath;
}

void RegisterInterface(const std::string& name, void* iface) {
    if (iface == nullptr) {
        UnregisterInterface(name);
        return;
    }
    TheLoader().interfaces[name] = iface;
}

void UnregisterInterface(const std::string& name) { TheLoader().interfaces.erase(name); }

IAML& Aml() { return TheLoader(); }

}  // namespace emu::loader

extern "C" __attribute__((visibility("default"))) void* GetInterface(const char* name) {
    if (name == nullptr) return nullptr;
    emu::loader::Loader& loader = emu::loader::TheLoader();
    // Tested before the map, so an entry registered under this name is never handed out. The cast
    // makes the void pointer hold the IAML address, which is what a caller casts it back to.
    if (std::strcmp(name, "AMLInterface") == 0) return static_cast<IAML*>(&loader);
    // The look-up builds a std::string from the name and can run out of memory; no exception may
    // cross into a C caller.
    try {
        const auto found = loader.interfaces.find(name);
        return found == loader.interfaces.end() ? nullptr : found->second;
    } catch (...) {
        return nullptr;
    }
}
