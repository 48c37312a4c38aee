// Item definitions for frisks. Filled in with the frisk and inventory work.
#pragma once

class InventoryItemManager {
public:
    static void Initialize();
};
