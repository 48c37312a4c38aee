// Police vehicle definitions: any bytes in a unit's backup.ini load into a usable unit, or none.
#include <cstdlib>

#include "fuzz_mod_folder.h"
#include "support/police_vehicles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteModFile("data/police_vehicles/vehicles/unit/backup.ini", data, size);
    PoliceVehicleList list;
    PoliceVehicles::LoadVehiclesFromFolder(fuzz::ModFolder().GetFile("data/police_vehicles/vehicles"), list);
    for (const PoliceVehicleData& unit : list) {
        if (unit.vehicleModelId < 0 || unit.pedSkinId < 0 || unit.occupants < 1 || unit.occupants > 4) std::abort();
        if (!(unit.chance >= 0.0f && unit.chance <= 1000.0f)) std::abort();
    }
    return 0;
}
