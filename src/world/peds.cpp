#include "world/peds.h"

#include "bridge/command_ids.h"
#include "bridge/opcode_caller.h"
#include "host/corvane_globals.h"

std::map<int, Ped*>& Peds::peds = *new std::map<int, Ped*>();

void Peds::AddPed(int handle, void* gamePed) {
    if (peds.count(handle) != 0) return;
    peds[handle] = new Ped(handle, gamePed);
}

Ped* Peds::RegisterPed(int handle) {
    if (peds.count(handle) != 0) return nullptr;
    void* gamePed = GetPedFromRef != nullptr ? GetPedFromRef(handle) : nullptr;
    Ped* ped = new Ped(handle, gamePed);
    peds[handle] = ped;
    return ped;
}

void Peds::RemovePed(int handle) {
    const auto found = peds.find(handle);
    if (found == peds.end()) return;
    Ped* ped = found->second;
    peds.erase(found);
    delete ped;
}

Ped* Peds::GetPed(int handle) {
    if (handle < 0) return nullptr;
    const auto found = peds.find(handle);
    return found != peds.end() ? found->second : nullptr;
}

bool Peds::IsValid(Ped* ped) {
    if (ped == nullptr) return false;
    bool tracked = false;
    for (const auto& entry : peds) {
        if (entry.second == ped) {
            tracked = true;
            break;
        }
    }
    if (!tracked) return false;
    return CommandByID(Command::DOES_CHAR_EXIST, ped->ref);
}

std::map<int, Ped*> Peds::GetPedsMap() { return peds; }

void Peds::Update() {
    for (const auto& [handle, ped] : GetPedsMap()) {
        // An earlier record's update may have removed this one.
        if (GetPed(handle) != ped) continue;
        if (CommandByID(Command::DOES_CHAR_EXIST, handle)) ped->Update();
    }
}
