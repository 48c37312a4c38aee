#include "support/ai_controller.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "host/logger.h"
#include "world/peds.h"
#include "world/vehicles.h"

std::map<Ped*, AIPed*>& AIController::pedsAI = *new std::map<Ped*, AIPed*>();
std::map<Vehicle*, AIVehicle*>& AIController::vehicleAIs = *new std::map<Vehicle*, AIVehicle*>();
uint32_t AIController::s_passNumber = 0;
uint32_t AIController::s_lastSearchPass = 0;

namespace {

// What one map's pass needs to know while behaviours change the map under it.
template <typename Behaviour>
struct PassState {
    bool inPass = false;
    // The behaviour whose Update is on the stack: removing it then only takes it out of the map,
    // and it is destroyed once its Update has returned.
    Behaviour* running = nullptr;
    bool runningRemoved = false;
    // Attached during this pass; a new object may reuse the address of one destroyed earlier in
    // the pass, and must still wait for the next frame.
    std::vector<Behaviour*> attachedDuringPass;
    // The pass walks a copy of the map taken at its start. Kept between passes so that a steady
    // frame reuses its room instead of allocating a copy.
    std::vector<std::pair<void*, Behaviour*>> snapshot;
};

PassState<AIPed> g_pedPass;
PassState<AIVehicle> g_vehiclePass;

template <typename Behaviour>
void Destroy(PassState<Behaviour>& pass, Behaviour* behaviour) {
    if (behaviour == nullptr) return;
    if (behaviour == pass.running) {
        pass.runningRemoved = true;
        return;
    }
    delete behaviour;
}

template <typename Entity, typename Behaviour>
void Attach(std::map<Entity*, Behaviour*>& live, PassState<Behaviour>& pass, Entity* entity, Behaviour* ai) {
    auto found = live.find(entity);
    if (found != live.end()) {
        Behaviour* replaced = found->second;
        found->second = ai;
        if (replaced != ai) Destroy(pass, replaced);
    } else {
        live[entity] = ai;
    }
    // The running behaviour may have been removed and then attached again within its own update.
    if (ai == pass.running) pass.runningRemoved = false;
    if (pass.inPass) pass.attachedDuringPass.push_back(ai);
}

template <typename Entity, typename Behaviour>
void Detach(std::map<Entity*, Behaviour*>& live, PassState<Behaviour>& pass, Entity* entity) {
    auto found = live.find(entity);
    if (found == live.end()) return;
    Behaviour* behaviour = found->second;
    live.erase(found);
    Destroy(pass, behaviour);
}

template <typename Behaviour>
void RunOne(PassState<Behaviour>& pass, Behaviour* behaviour) {
    pass.running = behaviour;
    pass.runningRemoved = false;
    try {
        behaviour->Update();
    } catch (const std::exception& error) {
        logger->Error("AIController: behaviour update failed: %s", error.what());
    } catch (...) {
        logger->Error("AIController: behaviour update failed");
    }
    pass.running = nullptr;
    if (pass.runningRemoved) delete behaviour;
    pass.runningRemoved = false;
}

// isOwnEntity tells whether the entity is still valid and still the one the behaviour was given.
template <typename Entity, typename Behaviour, typename IsOwnEntity, typename Remove>
void RunPass(std::map<Entity*, Behaviour*>& live, PassState<Behaviour>& pass, IsOwnEntity isOwnEntity, Remove remove) {
    pass.snapshot.assign(live.begin(), live.end());
    pass.inPass = true;
    pass.attachedDuringPass.clear();
    for (const auto& [key, behaviour] : pass.snapshot) {
        Entity* entity = static_cast<Entity*>(key);
        auto found = live.find(entity);
        if (found == live.end()) continue;
        // The live entry is alive even when the snapshot's behaviour was replaced meanwhile.
        Behaviour* current = found->second;
        if (!isOwnEntity(entity, current)) {
            remove(entity);
            continue;
        }
        const bool attachedMeanwhile = std::find(pass.attachedDuringPass.begin(), pass.attachedDuringPass.end(),
                                                 current) != pass.attachedDuringPass.end();
        if (current == behaviour && !attachedMeanwhile) RunOne(pass, current);
    }
    pass.inPass = false;
    pass.attachedDuringPass.clear();
}

}  // namespace

void AIController::AddAIToPed(Ped* ped, AIPed* ai) {
    if (ped == nullptr || ai == nullptr) return;
    ai->pedRef = ped->ref;
    Attach(pedsAI, g_pedPass, ped, ai);
}

void AIController::AddAIToVehicle(Vehicle* vehicle, AIVehicle* ai) {
    if (vehicle == nullptr || ai == nullptr) return;
    ai->vehicleRef = vehicle->ref;
    Attach(vehicleAIs, g_vehiclePass, vehicle, ai);
}

void AIController::RemoveAIsFromPed(Ped* ped) {
    if (ped == nullptr) return;
    Detach(pedsAI, g_pedPass, ped);
}

void AIController::RemoveAIsFromVehicle(Vehicle* vehicle) {
    if (vehicle == nullptr) return;
    Detach(vehicleAIs, g_vehiclePass, vehicle);
}

uint32_t AIController::PassNumber() { return s_passNumber; }

bool AIController::TakeSearchTurn() {
    if (s_lastSearchPass == s_passNumber) return false;
    s_lastSearchPass = s_passNumber;
    return true;
}

void AIController::Update() {
    ++s_passNumber;
    // A record's address may be reused by a later record, so the handle the behaviour was given
    // must still be the record's.
    RunPass(
        vehicleAIs, g_vehiclePass,
        [](Vehicle* vehicle, AIVehicle* ai) { return Vehicles::IsValid(vehicle) && vehicle->ref == ai->vehicleRef; },
        [](Vehicle* vehicle) { RemoveAIsFromVehicle(vehicle); });
    RunPass(
        pedsAI, g_pedPass, [](Ped* ped, AIPed* ai) { return Peds::IsValid(ped) && ped->ref == ai->pedRef; },
        [](Ped* ped) { RemoveAIsFromPed(ped); });
}
