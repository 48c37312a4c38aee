#include "stops/inventory_item_manager.h"

void InventoryItemManager::Initialize() {}
