#include "stops/inventory.h"

#include <cstdint>
#include <limits>

#include "stops/inventory_item_manager.h"

namespace {

// Amounts come from data files; a sum that does not fit stays at the nearest limit instead of
// wrapping round to a nonsense count.
int32_t SaturatedSum(int32_t a, int32_t b) {
    const int64_t sum = int64_t(a) + int64_t(b);
    if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(sum);
}

}  // namespace

void Inventory::AddItem(const std::string& key, int32_t amount) {
    const auto found = InventoryItemManager::itemDefinitions.find(key);
    if (found == InventoryItemManager::itemDefinitions.end()) return;
    const std::shared_ptr<ItemDefinition>& definition = found->second;
    for (InventoryItem& item : items) {
        if (item.definition == definition) {
            item.amount = SaturatedSum(item.amount, amount);
            return;
        }
    }
    items.push_back(InventoryItem{definition, amount});
}
