// Item definitions: any bytes in an item file load, and every definition kept can be carried.
#include <cmath>
#include <cstdlib>

#include "fuzz_mod_folder.h"
#include "stops/inventory_item_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteModFile("data/items/fuzzed.ini", data, size);
    InventoryItemManager::itemDefinitions.clear();
    InventoryItemManager::LoadItems();
    for (const auto& [key, definition] : InventoryItemManager::itemDefinitions) {
        if (definition == nullptr || definition->maxAmount < 1) std::abort();
        if (!(definition->chance >= 0.0 && definition->chance <= 1.0)) std::abort();
    }
    InventoryItemManager::itemDefinitions.clear();
    return 0;
}
