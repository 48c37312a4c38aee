// A unit's trunk.ini: any bytes load into finite trunk and seat points.
#include <cmath>
#include <cstdlib>

#include "fuzz_mod_folder.h"
#include "support/police_vehicles.h"

namespace {

bool Finite(const CVector& point) { return std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A fixed, valid backup.ini makes the folder load as a unit, so only trunk.ini changes from
    // input to input.
    static const uint8_t backup[] = "[backup]\nvehicle_model_id = 596\nped_skin_id = 280\n";
    // sizeof counts the literal's closing zero byte, which must not land in the file.
    fuzz::WriteModFile("data/police_vehicles/vehicles/unit/backup.ini", backup, sizeof backup - 1);
    fuzz::WriteModFile("data/police_vehicles/vehicles/unit/trunk.ini", data, size);
    PoliceVehicleList list;
    PoliceVehicles::LoadVehiclesFromFolder(fuzz::ModFolder().GetFile("data/police_vehicles/vehicles"), list);
    // Bad trunk data must not cost the unit itself. The check also guarantees that front() below
    // has an element.
    if (list.size() != 1) std::abort();
    if (!Finite(list.front().trunkOffset) || !Finite(list.front().seatPosition)) std::abort();
    return 0;
}
