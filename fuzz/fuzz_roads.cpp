// The road list, line by line as the loader reads it: a line is either skipped or gives a road
// whose name has no surrounding blanks, no separator and no line break, at a finite point.
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

#include "fuzz_mod_folder.h"
#include "support/roads.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream file(fuzz::AsText(data, size));
    std::string line;
    while (std::getline(file, line)) {
        std::string name;
        float x = 0.0f, y = 0.0f;
        if (!Roads::ParseLine(line, name, x, y)) continue;
        if (name.empty() || name.front() == ' ' || name.front() == '\t' || name.back() == ' ' || name.back() == '\t')
            std::abort();
        if (name.find_first_of(",\n") != std::string::npos) std::abort();
        if (!std::isfinite(x) || !std::isfinite(y)) std::abort();
    }
    return 0;
}
