// Item definitions for frisks. Loading them from the data folder comes with the frisk work.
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
};
