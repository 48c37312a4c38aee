// The stand-in loader (interfaces, libraries, symbols, data path) and the stand-in Android log.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "emulator/loader/loader.h"
#include "emulator/log/log.h"

namespace {

// Loader registrations are process-wide, so this test removes the name it registers. Lookups go by
// name: an unknown or null name gives nullptr, and a second registration under one name replaces
// the first, so a single unregister is enough to clear it.
TEST(EmulatorLoader, HandsOutTheLoaderAndRegisteredInterfacesOnly) {
    auto* aml = static_cast<IAML*>(GetInterface("AMLInterface"));
    ASSERT_NE(aml, nullptr);
    EXPECT_EQ(aml, &emu::loader::Aml());
    EXPECT_EQ(GetInterface("noSuchInterface"), nullptr);
    EXPECT_EQ(GetInterface(nullptr), nullptr);

    int first = 0;
    int second = 0;
    emu::loader::RegisterInterface("test_iface", &first);
    EXPECT_EQ(GetInterface("test_iface"), &first);
    emu::loader::RegisterInterface("test_iface", &second);  // replaced, not added
    EXPECT_EQ(GetInterface("test_iface"), &second);
    emu::loader::UnregisterInterface("test_iface");
    EXPECT_EQ(GetInterface("test_iface"), nullptr);
    // The loader's own interface cannot be taken away or replaced.
    emu::loader::RegisterInterface("AMLInterface", &first);
    // The attempt to register `first` under this name has no effect, so the pointer fetched at the
    // start still comes back.
    EXPECT_EQ(GetInterface("AMLInterface"), aml);
}

TEST(EmulatorLoader, FindsLoadedLibrariesAndTheirSymbols) {
    IAML& aml = emu::loader::Aml();
    // The test links the platform libraries, so they are loaded; nothing else is loaded for it.
    void* handle = aml.GetLibHandle("libAML.so");
    ASSERT_NE(handle, nullptr);
    // The symbol must resolve to the very function this test calls directly, which shows that the
    // handle refers to the library loaded in this process and not to a second copy.
    EXPECT_EQ(aml.ResolveSymbol(handle, "GetInterface"), reinterpret_cast<void*>(&GetInterface));
    EXPECT_EQ(aml.ResolveSymbol(handle, "NoSuchSymbol_xyz"), nullptr);
    // A null handle gives nullptr even for a symbol name that does exist, so a failed GetLibHandle
    // can be passed on without a check.
    EXPECT_EQ(aml.ResolveSymbol(nullptr, "GetInterface"), nullptr);
    EXPECT_NE(aml.GetLibAddress("libAML.so"), 0u);

    void* game = aml.GetLibHandle("libGTASA.so");
    ASSERT_NE(game, nullptr);
    EXPECT_NE(aml.ResolveSymbol(game, "_ZN14CRunningScript17ProcessOneCommandEv"), nullptr);

    EXPECT_EQ(aml.GetLibHandle("libNotLoadedAnywhere.so"), nullptr);
    EXPECT_EQ(aml.GetLibHandle(nullptr), nullptr);
    EXPECT_EQ(aml.GetLibAddress("libNotLoadedAnywhere.so"), 0u);
}

TEST(EmulatorLoader, DataPathDefaultsToAFreshDirectoryAndCanBeSet) {
    const char* root = std::getenv("CORVANE_DATA_ROOT");
    const std::string path = emu::loader::DataPath();
    // An empty variable counts as unset. Both situations are accepted, because the environment of
    // the test run decides which default applies.
    if (root != nullptr && *root != '\0') {
        EXPECT_EQ(path, root);
    } else {
        EXPECT_EQ(path.rfind("/tmp/corvane-emu-", 0), 0u) << path;
        struct stat status {};
        ASSERT_EQ(stat(path.c_str(), &status), 0);
        EXPECT_TRUE(S_ISDIR(status.st_mode));
        // A second call must return the same name. A new directory on each call would split a
        // program's files over several places.
        EXPECT_EQ(emu::loader::DataPath(), path) << "the directory is made once per process";
    }

    // The default has to be checked before this call, since SetDataPath replaces what both
    // DataPath and the interface's GetDataPath return.
    emu::loader::SetDataPath("/tmp/some/where");
    EXPECT_EQ(emu::loader::DataPath(), "/tmp/some/where");
    EXPECT_STREQ(emu::loader::Aml().GetDataPath(), "/tmp/some/where");
}

// The process's own data directory is removed when the process ends.
TEST(EmulatorLoader, AFreshDataDirectoryIsGoneWhenTheProcessEnds) {
    // With a data root given from outside, no fresh directory is made, so there is no removal to
    // observe.
    if (const char* root = std::getenv("CORVANE_DATA_ROOT"); root != nullptr && *root != '\0') {
        GTEST_SKIP() << "CORVANE_DATA_ROOT names the data root";
    }
    std::string made;
    // EXPECT_EXIT runs the block in a child process. The child's variables are out of the parent's
    // reach, so the path travels through a small file. The child leaves through std::exit, which
    // runs the normal exit handlers; _exit would skip them.
    EXPECT_EXIT(
        {
            const std::string path = emu::loader::DataPath();
            std::FILE* note = std::fopen("/tmp/corvane-emu-made-path", "w");
            if (note != nullptr) {
                std::fputs(path.c_str(), note);
                std::fclose(note);
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    std::FILE* note = std::fopen("/tmp/corvane-emu-made-path", "r");
    ASSERT_NE(note, nullptr);
    char buffer[256] = {};
    // An empty note would mean the child got no path, and the check after it would then prove
    // nothing.
    ASSERT_NE(std::fgets(buffer, sizeof buffer, note), nullptr);
    std::fclose(note);
    std::remove("/tmp/corvane-emu-made-path");
    made = buffer;
    ASSERT_EQ(made.rfind("/tmp/corvane-emu-", 0), 0u) << made;
    struct stat status {};
    // stat returns 0 for an existing path, so a non-zero result is the sign that the directory is
    // gone.
    EXPECT_NE(stat(made.c_str(), &status), 0) << made << " was left behind";
}

TEST(EmulatorLog, KeepsEveryLineWithPriorityAndTag) {
    emu::log::ClearLines();
    std::vector<std::string> heard;
    // The listener holds a reference to `heard`, so it has to be unset before this test returns.
    emu::log::SetListener([&heard](const emu::log::LogLine& line) {
        heard.push_back(line.tag + ":" + line.text);
        // A listener that logs must not recurse into itself.
        __android_log_write(ANDROID_LOG_DEBUG, "listener", "echo");
    });
    __android_log_write(ANDROID_LOG_INFO, "Corvane-RIVO", "started");
    __android_log_write(ANDROID_LOG_ERROR, nullptr, nullptr);

    const auto& lines = emu::log::Lines();
    // Two writes give four lines, because the listener's own echo is stored after each: started,
    // echo, the null line, echo.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].priority, ANDROID_LOG_INFO);
    EXPECT_EQ(lines[0].tag, "Corvane-RIVO");
    EXPECT_EQ(lines[0].text, "started");
    EXPECT_EQ(lines[1].tag, "listener");
    EXPECT_EQ(lines[2].priority, ANDROID_LOG_ERROR);
    EXPECT_EQ(lines[2].tag, "");
    // The echoes are stored but not passed back to the listener, so it heard two lines. The null
    // tag and text arrive as empty strings, which leaves just the colon.
    EXPECT_EQ(heard, (std::vector<std::string>{"Corvane-RIVO:started", ":"}));

    emu::log::SetListener(nullptr);
    emu::log::ClearLines();
    __android_log_write(ANDROID_LOG_WARN, "t", "x");
    // Clearing removes the stored lines but does not stop recording, and the unset listener hears
    // nothing more.
    EXPECT_EQ(emu::log::Lines().size(), 1u);
    EXPECT_EQ(heard.size(), 2u);
}

}  // namespace
