// Per-entity behaviours: the controller owns them, keyed by the entity's record, and updates each
// once per frame while its entity is valid.
#pragma once

#include <cstdint>
#include <map>

#include "support/ai_ped.h"
#include "support/ai_vehicle.h"

class Ped;
class Vehicle;

class AIController {
public:
    // Never destroyed, like the registries the keys come from.
    static std::map<Ped*, AIPed*>& pedsAI;
    static std::map<Vehicle*, AIVehicle*>& vehicleAIs;

    // Fills in the behaviour's handle and stores it for the entity; a behaviour the entity already
    // had is destroyed. The caller starts the behaviour. Null arguments are ignored.
    static void AddAIToPed(Ped* ped, AIPed* ai);
    static void AddAIToVehicle(Vehicle* vehicle, AIVehicle* ai);
    static void RemoveAIsFromPed(Ped* ped);
    static void RemoveAIsFromVehicle(Vehicle* vehicle);

    // Vehicle behaviours first, then ped behaviours. Each pass walks a copy and looks at the live
    // map before every call, so a behaviour may attach or remove behaviours (its own included).
    static void Update();

    // The number of the pass under way (or the last one): work that all the behaviours of one car
    // share is done once a pass.
    static uint32_t PassNumber();
    // The 3 s target searches of the behaviours take turns, one search a pass: a search that falls
    // due in a frame another one took waits for the next, so that no frame takes them all. True
    // when the caller may search now.
    static bool TakeSearchTurn();

private:
    static uint32_t s_passNumber;
    static uint32_t s_lastSearchPass;
};
