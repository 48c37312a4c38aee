// The list of criminals the police are after. Filled in with the chase work.
#pragma once

class Ped;

class Criminals {
public:
    static void CheckIfCriminalsAreValid();
    static void Update();
    static bool IsCriminal(Ped* ped);
    static Ped* AddCriminal(Ped* ped);
    static void RemoveCriminal(Ped* ped);
};
