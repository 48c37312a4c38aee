// The models the world knows: peds (with their sex), vehicles (with seats and whether they fly as
// helicopters), weapons and map objects. A model outside the catalogue never loads.
#pragma once

namespace emu::game {

enum class ModelKind { Unknown, Ped, Vehicle, Weapon, Object };

constexpr int kModelIdLimit = 20000;  // every catalogued id lies below

class ModelCatalogue {
public:
    static ModelKind KindOf(int model);
    static bool IsKnown(int model) { return KindOf(model) != ModelKind::Unknown; }
    static bool IsPed(int model) { return KindOf(model) == ModelKind::Ped; }
    static bool IsVehicle(int model) { return KindOf(model) == ModelKind::Vehicle; }
    static bool IsMalePed(int model);
    // Seats besides the driver's.
    static int PassengerSeats(int vehicleModel);
    static bool IsHelicopter(int vehicleModel);
};

}  // namespace emu::game
