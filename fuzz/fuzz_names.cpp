// The name lists: any bytes load, and no name handed out is empty or carries a line end.
#include <cstdlib>

#include "fuzz_mod_folder.h"
#include "world/names.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteModFile("data/names/male.txt", data, size);
    fuzz::WriteModFile("data/names/female.txt", data, size / 2);
    Names::Initialize();
    for (bool male : {true, false}) {
        const std::string name = Names::GetName(male);
        if (name.empty() || name.find_first_of("\r\n") != std::string::npos) std::abort();
    }
    return 0;
}
