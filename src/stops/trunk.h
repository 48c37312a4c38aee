// The peds a police vehicle carries in its trunk: seated on the vehicle at the unit's seat point,
// left and right in turn, taken out at the trunk point behind it. The seat point is adjusted in
// game with two preview peds and saved per unit model in its trunk.ini.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PoliceVehicleData;

class Trunk {
public:
    int32_t vehicleRef;
    // Ped handles, in order of entry.
    std::vector<int> peds;

    explicit Trunk(int vehicle) : vehicleRef(vehicle) {}

    void AddPedToTrunk(int pedHandle);
    // Ignored when the ped is not in the trunk.
    void RemovePed(int pedHandle);
    void RemoveAllPeds();
    // Drops the peds whose record is gone.
    void CheckForNulls();

    void CreatePreviewPeds();
    // Seats the first two peds again after the seat point changed; any others stay out.
    void UpdatePreviewPeds();

    // The seat point editor of the vehicle's unit; closing it saves the unit's trunk.ini.
    static void OpenCustomizeMenu(int vehicleRef);
    // Writes every trunk key of the unit into a fresh trunk.ini in its folder.
    static bool SaveTrunkSettings(const PoliceVehicleData& unit);
};
