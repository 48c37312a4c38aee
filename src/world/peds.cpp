#include "world/peds.h"

#include "bridge/command_ids.h"
#include "bridge/opcode_caller.h"
#include "host/corvane_globals.h"

Registry<Ped>& Peds::peds = *new Registry<Ped>();

void Peds::AddPed(int handle, void* gamePed) {
    if (peds.Contains(handle)) return;
    peds.Insert(handle, new Ped(handle, gamePed));
}

// A handle below 1 is the game's "none": a creation the game refused (its ped pool full, say) must
// not become a record every later command on it is refused for.
Ped* Peds::RegisterPed(int handle) {
    if (handle < 1 || peds.Contains(handle)) return nullptr;
    void* gamePed = GetPedFromRef != nullptr ? GetPedFromRef(handle) : nullptr;
    Ped* ped = new Ped(handle, gamePed);
    peds.Insert(handle, ped);
    return ped;
}

void Peds::RemovePed(int handle) { peds.Remove(handle); }

Ped* Peds::GetPed(int handle) { return peds.Find(handle); }

// Membership is tested first, so ref is read only from a record that is still alive.
bool Peds::IsValid(Ped* ped) { return peds.Holds(ped) && CommandByID(Command::DOES_CHAR_EXIST, ped->ref); }

std::map<int, Ped*> Peds::GetPedsMap() { return peds.Records(); }

// Each record asks the game whether its ped still exists when it has something to do with it.
void Peds::Update() {
    peds.ForEach([](Ped* ped) { ped->Update(); });
}
