// Registry of the vehicles the mod tracks, keyed by script handle; it owns the records.
#pragma once

#include <map>
#include <vector>

#include "host/common_types.h"

#include "world/registry.h"
#include "world/vehicle.h"

class Vehicles {
public:
    // Never destroyed: records live until they are removed, also through the end of the process.
    static Registry<Vehicle>& vehicles;

    static void AddVehicle(int handle, void* gameVehicle);
    // For vehicles the mod created itself: null when the handle is already tracked.
    static Vehicle* RegisterVehicle(int handle);
    static void RemoveVehicle(int handle);
    static Vehicle* GetVehicle(int handle);
    // A record still in the registry whose game vehicle still exists.
    static bool IsValid(Vehicle* vehicle);
    // A copy, so callers may remove records while they walk it. Walks that run every frame go
    // through ForEachVehicle instead, which copies nothing.
    static std::map<int, Vehicle*> GetVehiclesMap();
    // Visits the records tracked when the walk began that are still tracked, in handle order.
    template <typename Visit>
    static void ForEachVehicle(Visit&& visit) {
        vehicles.ForEach(visit);
    }
    static void Update();

    // Tracked vehicles within the radius of the centre (the edge included), in handle order.
    static std::vector<Vehicle*> GetAllCarsInSphere(CVector centre, float radius);
    // Of the vehicles around the centre, the one nearest to from; the first of equals wins.
    static Vehicle* GetClosestVehicle(CVector centre, CVector from, float radius);
    static Vehicle* GetClosestVehicleNotPlayer(CVector centre, CVector from, float radius);
};
