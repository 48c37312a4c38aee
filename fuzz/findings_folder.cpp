// Linked into every fuzz target: its findings (the crash-*, leak-*, timeout-*, oom-* and
// slow-unit-* files libFuzzer writes) go to the fuzz build's findings/TARGET/ folder
// (build/fuzz/findings/TARGET/), never into the folder the target happens to be run from, unless
// the command line names a place itself (-artifact_prefix= or -exact_artifact_path=).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

bool NamesArtifactPlace(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.rfind("-artifact_prefix=", 0) == 0 || argument.rfind("-exact_artifact_path=", 0) == 0) {
            return true;
        }
    }
    return false;
}

// The targets are built into <fuzz build>/bin/; the folder is made if it is missing.
std::filesystem::path MakeFindingsFolder() {
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    const std::filesystem::path folder = target.parent_path().parent_path() / "findings" / target.filename();
    std::filesystem::create_directories(folder, error);
    if (error) return {};
    return folder;
}

}  // namespace

// libFuzzer calls this before it reads its flags, so an added flag counts as given.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    if (NamesArtifactPlace(*argc, *argv)) return 0;
    const std::filesystem::path folder = MakeFindingsFolder();
    if (folder.empty()) {
        std::fprintf(stderr, "fuzz: cannot make the findings folder; give -artifact_prefix=FOLDER/\n");
        std::exit(2);
    }
    static std::string prefix;
    static std::vector<char*> arguments;
    prefix = "-artifact_prefix=" + folder.string() + "/";
    arguments.assign(*argv, *argv + *argc);
    arguments.push_back(prefix.data());
    arguments.push_back(nullptr);
    *argc += 1;
    *argv = arguments.data();
    return 0;
}
