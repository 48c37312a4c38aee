// Escorting and carrying suspects. Filled in with the escort work.
#pragma once

class Ped;

class Escort {
public:
    static void Update();
    // A suspect is being carried by the player.
    static bool IsCarryingSomeone();
    static bool IsPedBeeingCarried(Ped* ped);
    // The options for the carried ped (its tap button opens them).
    static void OpenCarryingPedOptions(Ped* ped);
};
