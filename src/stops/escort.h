// Taking a suspect away after a stop: escorted on foot into the back seat of the officer's car, or
// carried in front of the officer and put into a police vehicle's trunk.
#pragma once

class Ped;
class Vehicle;

// The suspect following the officer on foot, and the one being carried; at most one of each.
// Both are cleared as soon as their record is destroyed, so they are never left dangling.
extern Ped* g_escortingPed;
extern Ped* g_carryingPed;
// The player's ped was in a vehicle at the previous update.
extern bool g_pedWasInAVehicle;

class Escort {
public:
    static void Update();
    static void OnPlayerEnterVehicle();
    static void OpenEscortWindow(Ped* ped);
    // The options for the carried ped (its tap button opens them).
    static void OpenCarryingPedOptions(Ped* ped);
    static void EscortPed(Ped* ped);

    static bool IsEscortingSomeone();
    static bool IsCarryingSomeone();
    static bool IsPedBeeingCarried(Ped* ped);
    // The police vehicle whose trunk point the carried suspect stands in, or null.
    static Vehicle* GetClosestOpenTrunk();

    // Called by a ped record as it is destroyed.
    static void OnPedDestroyed(Ped* ped);
};
