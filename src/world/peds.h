// Registry of the peds the mod tracks, keyed by script handle; it owns the records.
#pragma once

#include <map>

#include "world/ped.h"
#include "world/registry.h"

class Peds {
public:
    // Never destroyed: records live until they are removed, also through the end of the process.
    static Registry<Ped>& peds;

    // Creates a record unless the handle is already tracked.
    static void AddPed(int handle, void* gamePed);
    // For peds the mod created itself: null when the handle is already tracked, or below 1 (none).
    static Ped* RegisterPed(int handle);
    static void RemovePed(int handle);
    static Ped* GetPed(int handle);
    // A record still in the registry whose game ped still exists.
    static bool IsValid(Ped* ped);
    // A copy, so callers may remove records while they walk it. Walks that run every frame go
    // through ForEachPed instead, which copies nothing.
    static std::map<int, Ped*> GetPedsMap();
    // Visits the records tracked when the walk began that are still tracked, in handle order.
    template <typename Visit>
    static void ForEachPed(Visit&& visit) {
        peds.ForEach(visit);
    }
    static void Update();
};
