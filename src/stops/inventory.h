// What a ped carries: items with their amounts, in the order they were first added.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "stops/item_definition.h"

struct InventoryItem {
    std::shared_ptr<ItemDefinition> definition;
    int32_t amount = 0;
};

class Inventory {
public:
    // The ped's inventory has been filled (it is filled once).
    bool initialized = false;
    std::vector<InventoryItem> items;

    // Adds to the entry of that item, or appends one; a key without a definition adds nothing.
    void AddItem(const std::string& key, int32_t amount);
};
