// The list of peds the police currently want. Being on it gives a ped the criminal behaviour;
// the backup officers hunt whoever is on it.
#pragma once

#include <vector>

class Ped;
class AIPed;

class Criminals {
public:
    // In the order of addition, without duplicates. Changed only through the operations below.
    static std::vector<Ped*>& criminals;

    static void Update();
    // Drops entries whose record or game ped is gone.
    static void CheckIfCriminalsAreValid();
    // Puts the ped on the list and starts its criminal behaviour; a ped already on it is returned
    // unchanged.
    static Ped* AddCriminal(Ped* ped);
    // Takes the ped off the list and destroys its behaviour at once.
    static void RemoveCriminal(Ped* ped);
    static bool IsCriminal(Ped* ped);
    static const std::vector<Ped*>& GetCriminals();
    static AIPed* GetAIOfPed(Ped* ped);

private:
    // The handle each entry had when it was added, index for index: a record's address may be
    // reused by a later record, and only the handle tells them apart without touching the
    // (possibly freed) old one.
    static std::vector<int>& s_criminalRefs;

    static int IndexOf(Ped* ped);
    static void EraseAt(int index);
};
