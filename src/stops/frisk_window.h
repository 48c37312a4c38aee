// The window listing what a frisked ped carries, and the label of one inventory entry.
#pragma once

#include <string>

#include "stops/item_definition.h"

class Ped;

// "Money (R$ 250)" when the item has an amount format with "~1~", else "Money x3".
std::string FormatAmount(const ItemDefinition& definition, int amount);

class FriskWindow {
public:
    // Blocks the ped buttons while the window is open; the list only shows, it takes nothing.
    static void OpenForPed(Ped* ped);
};
