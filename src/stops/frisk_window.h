// The window listing what a frisked ped carries. Filled in with the frisk work.
#pragma once

class Ped;

class FriskWindow {
public:
    static void OpenForPed(Ped* ped);
};
