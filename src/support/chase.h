// Vehicles whose driver fled from a stop: the driver becomes a ped the mod controls, the car flees
// and everybody inside goes on the criminals list.
#pragma once

#include <cstddef>
#include <vector>

class Ped;
class Vehicle;

class Chase {
public:
    // In the order the chases started; a vehicle chased twice appears twice. Changed only through
    // the operations below.
    static std::vector<Vehicle*>& vehiclesInChase;

    // Drops vehicles whose record or game vehicle is gone.
    static void Update();
    static void StartChaseWithVehicle(Vehicle* vehicle);
    // Stops pursuing every chased vehicle: blips off, occupants off the criminals list. The cars
    // keep fleeing.
    static void AbortChase();
    static bool IsVehicleRunningFromCops(Vehicle* vehicle);

private:
    // The handle of each entry, index for index, to tell a freed record from a new one at the
    // same address.
    static std::vector<int>& s_vehicleRefs;

    static bool IsListedRecordLive(size_t index);
    // The driver is replaced by a new ped of the same model carrying the same record data.
    // Returns the new driver's handle, or -1 when it could not be made.
    static int ReplaceDriver(Vehicle* vehicle, Ped* driver);
    static void MakeFlee(Vehicle* vehicle);
    static void MarkOccupantsAsCriminals(Vehicle* vehicle);
};
