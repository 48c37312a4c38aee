#include "stops/inventory.h"

#include "stops/inventory_item_manager.h"

void Inventory::AddItem(const std::string& key, int32_t amount) {
    const auto found = InventoryItemManager::itemDefinitions.find(key);
    if (found == InventoryItemManager::itemDefinitions.end()) return;
    const std::shared_ptr<ItemDefinition>& definition = found->second;
    for (InventoryItem& item : items) {
        if (item.definition == definition) {
            item.amount += amount;
            return;
        }
    }
    items.push_back(InventoryItem{definition, amount});
}
