#include "stops/inventory_item_manager.h"

std::unordered_map<std::string, std::shared_ptr<ItemDefinition>> InventoryItemManager::itemDefinitions;

void InventoryItemManager::Initialize() {}
