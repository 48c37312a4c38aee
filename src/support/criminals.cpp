/*
 * Keeps two parallel lists, the wanted peds and the handle each had when listed, and ties joining
 * the list to a criminal behaviour handed to AIController. Adding, removing and testing all go
 * through IndexOf, which accepts an entry only while the registry still gives the same record for
 * the stored handle. CheckIfCriminalsAreValid is the sweep that drops entries which no longer
 * pass.
 */
#include "support/criminals.h"

#include "bridge/command_ids.h"
#include "bridge/opcode_caller.h"
#include "support/ai_controller.h"
#include "support/ai_criminal.h"
#include "world/peds.h"

std::vector<Ped*>& Criminals::criminals = *new std::vector<Ped*>();
std::vector<int>& Criminals::s_criminalRefs = *new std::vector<int>();

namespace {

// The registry still holds this very record under the handle it had when listed.
bool IsSameLiveRecord(Ped* ped, int handle) { return ped != nullptr && Peds::GetPed(handle) == ped; }

}  // namespace

void Criminals::Update() {}

void Criminals::CheckIfCriminalsAreValid() {
    // Goes from the back, so erasing an entry does not shift those still to be visited.
    for (int i = static_cast<int>(criminals.size()) - 1; i >= 0; --i) {
        Ped* ped = criminals[i];
        // The registry test comes first and compares addresses only, so a freed record ends the
        // chain before Peds::IsValid is asked about it.
        const bool keep = IsSameLiveRecord(ped, s_criminalRefs[i]) && Peds::IsValid(ped) &&
                          CommandByID(Command::DOES_CHAR_EXIST, s_criminalRefs[i]);
        if (!keep) EraseAt(i);
    }
}

Ped* Criminals::AddCriminal(Ped* ped) {
    if (ped == nullptr) return nullptr;
    if (IndexOf(ped) >= 0) return ped;
    // A stale entry left by a freed record at the same address belongs to someone else.
    for (int i = static_cast<int>(criminals.size()) - 1; i >= 0; --i) {
        if (criminals[i] == ped) EraseAt(i);
    }

    // Both lists grow together here and shrink together in EraseAt, which keeps handle i with ped
    // i.
    criminals.push_back(ped);
    s_criminalRefs.push_back(ped->ref);
    AICriminal* ai = new AICriminal();
    AIController::AddAIToPed(ped, ai);
    ai->Start();
    return ped;
}

void Criminals::RemoveCriminal(Ped* ped) {
    const int index = IndexOf(ped);
    if (index < 0) return;
    EraseAt(index);
    AIController::RemoveAIsFromPed(ped);
}

bool Criminals::IsCriminal(Ped* ped) { return IndexOf(ped) >= 0; }

const std::vector<Ped*>& Criminals::GetCriminals() { return criminals; }

AIPed* Criminals::GetAIOfPed(Ped* ped) {
    const auto found = AIController::pedsAI.find(ped);
    return found != AIController::pedsAI.end() ? found->second : nullptr;
}

int Criminals::IndexOf(Ped* ped) {
    if (ped == nullptr) return -1;
    for (size_t i = 0; i < criminals.size(); ++i) {
        if (criminals[i] == ped && IsSameLiveRecord(ped, s_criminalRefs[i])) return static_cast<int>(i);
    }
    return -1;
}

void Criminals::EraseAt(int index) {
    criminals.erase(criminals.begin() + index);
    s_criminalRefs.erase(s_criminalRefs.begin() + index);
}
