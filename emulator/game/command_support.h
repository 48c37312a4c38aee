// Shared checks of the command handlers: a handle the game would dereference must resolve, a
// position may ask for the ground, results are written in the order of the signature.
#pragma once

#include "emulator/game/command_call.h"
#include "emulator/game/model_catalogue.h"
#include "emulator/game/path_network.h"
#include "emulator/game/world.h"

namespace emu::game {

// Scripts pass a height at or below this to mean "on the ground".
constexpr float kFindGroundHeight = -100.0f;

inline Vec3 PositionArgument(const CommandCall& call, int firstInput) {
    Vec3 position{call.Float(firstInput), call.Float(firstInput + 1), call.Float(firstInput + 2)};
    if (position.z <= kFindGroundHeight) position.z = PathNetwork::GroundHeight(position.x, position.y);
    return position;
}

// The game dereferences whatever a handle resolves to; a stale handle would crash it, so the
// command is refused instead.
inline PedRecord* NeedPed(World& world, CommandCall& call, int handle) {
    PedRecord* ped = world.Ped(handle);
    if (!ped) call.Fail("no such ped");
    return ped;
}

inline VehicleRecord* NeedVehicle(World& world, CommandCall& call, int handle) {
    VehicleRecord* vehicle = world.Vehicle(handle);
    if (!vehicle) call.Fail("no such vehicle");
    return vehicle;
}

// A model is usable for creation only once it is in memory; the game crashes otherwise.
inline bool NeedLoadedModel(World& world, CommandCall& call, int model, bool (*rightKind)(int), const char* wrongKind) {
    if (!rightKind(model)) {
        call.Fail(wrongKind);
        return false;
    }
    if (!world.ModelStreaming().IsLoaded(model)) {
        call.Fail("model not loaded");
        return false;
    }
    return true;
}

inline void SetPositionResults(CommandCall& call, Vec3 position) {
    call.SetFloat(0, position.x);
    call.SetFloat(1, position.y);
    call.SetFloat(2, position.z);
}

}  // namespace emu::game
