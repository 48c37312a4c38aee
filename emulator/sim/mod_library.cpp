/*
 * Loads the mod library into this process and calls into it by looking up exported symbols by
 * name. Load has to succeed first: it sets the handle that PreLoad, OnLoad and HasEntry look
 * symbols up in, and it copies the info record into m_info. The entry points are looked up afresh
 * on each call, so the handle is the only link to the library that is kept.
 */
#include "mod_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstring>

namespace emu::sim {

namespace {

// A field of the record is a fixed-size text that should end in NUL; a missing NUL is cut off.
std::string FieldText(const char* field, size_t size) {
    size_t length = strnlen(field, size);
    return std::string(field, length);
}

}  // namespace

bool ModLibrary::Load(const std::string& path, std::string& error) {
    // A bare file name means the file here, not a search of the library path.
    std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    // RTLD_NOW makes a symbol that cannot be resolved fail here with a message instead of in the
    // middle of a run. RTLD_LOCAL keeps the mod's symbols out of the lookups of libraries loaded
    // later.
    m_handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        // dlerror clears its message when read, so the result is kept and tested instead of
        // calling it twice.
        const char* reason = dlerror();
        error = "cannot load the mod library " + path + ": " + (reason ? reason : "unknown error");
        return false;
    }
    auto getModInfo = reinterpret_cast<GetModInfoFunction>(dlsym(m_handle, "__GetModInfo"));
    if (!getModInfo) {
        error = "the mod library " + path + " does not export __GetModInfo";
        return false;
    }
    const ModInfoRecord* record = getModInfo();
    if (!record) {
        error = "__GetModInfo of " + path + " returned no record";
        return false;
    }
    // The texts are copied into strings of our own, so Info() does not depend on the record
    // afterwards.
    m_info.id = FieldText(record->id, sizeof record->id);
    m_info.name = FieldText(record->name, sizeof record->name);
    m_info.version = FieldText(record->version, sizeof record->version);
    m_info.author = FieldText(record->author, sizeof record->author);
    m_info.major = record->major;
    m_info.minor = record->minor;
    m_info.revision = record->revision;
    m_info.build = record->build;
    return true;
}

// The handle is tested first because dlsym with a null handle may search the whole process instead
// of failing.
bool ModLibrary::HasEntry(const char* name) const { return m_handle && dlsym(m_handle, name) != nullptr; }

void ModLibrary::PreLoad() {
    if (auto entry = reinterpret_cast<ModEntryFunction>(dlsym(m_handle, "OnModPreLoad"))) entry();
}

void ModLibrary::OnLoad() {
    if (auto entry = reinterpret_cast<ModEntryFunction>(dlsym(m_handle, "OnModLoad"))) entry();
}

std::string DefaultModPath() {
    char buffer[PATH_MAX];
    // readlink writes no terminating NUL, so the string is built from the returned length. On
    // failure the length is -1 and the directory stays ".".
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    std::string directory = ".";
    if (length > 0) {
        std::string executable(buffer, size_t(length));
        size_t slash = executable.find_last_of('/');
        if (slash != std::string::npos) directory = executable.substr(0, slash);
    }
    return directory + "/libCorvaneTrell_64.so";
}

}  // namespace emu::sim
