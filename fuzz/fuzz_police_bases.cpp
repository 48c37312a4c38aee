// Police bases: any bytes in a base file load into a base with finite points, or into none.
#include <cmath>
#include <cstdlib>

#include "fuzz_mod_folder.h"
#include "support/police_base.h"
#include "support/police_bases.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteModFile("data/bases/fuzzed.ini", data, size);
    PoliceBases::LoadBases();
    for (PoliceBase* base : PoliceBases::Bases) {
        const CVector at = base->position;
        if (!std::isfinite(at.x) || !std::isfinite(at.y) || !std::isfinite(at.z)) std::abort();
        delete base;
    }
    PoliceBases::Bases.clear();
    return 0;
}
