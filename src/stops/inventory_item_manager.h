// The item definitions a ped's inventory is drawn from, one INI file per item in the mod's
// "data/items" folder.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "stops/item_definition.h"

class InventoryItemManager {
public:
    // Item key (the file name without its extension) -> definition.
    static std::unordered_map<std::string, std::shared_ptr<ItemDefinition>> itemDefinitions;

    static void Initialize();
    // Reads every ".ini" file directly inside the items folder; a file that cannot be read and an
    // item that could never be handed out are left out, a later file replaces an earlier key.
    static void LoadItems();
};
