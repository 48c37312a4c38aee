#include "stops/inventory_item_manager.h"

#include <filesystem>
#include <system_error>

#include "host/logger.h"
#include "settings/ini_reader_writer.h"
#include "settings/mod_data.h"

namespace {

const char* const ITEM_SECTION = "item";

ItemDefinition ReadDefinition(const IniReaderWriter& ini, const std::string& key) {
    const ItemDefinition defaults;
    ItemDefinition definition;
    definition.name = ini.Get(ITEM_SECTION, "name", key);
    definition.description = ini.Get(ITEM_SECTION, "description", defaults.description);
    definition.maxAmount = ini.GetInt(ITEM_SECTION, "max_amount", defaults.maxAmount);
    definition.isIllegal = ini.GetBool(ITEM_SECTION, "is_illegal", defaults.isIllegal);
    definition.chance = ini.GetDouble(ITEM_SECTION, "chance", defaults.chance);
    definition.flags = ini.Get(ITEM_SECTION, "flags", defaults.flags);
    definition.isStolen = ini.GetBool(ITEM_SECTION, "is_stolen", defaults.isStolen);
    definition.amountFormat = ini.Get(ITEM_SECTION, "amount_format", defaults.amountFormat);
    return definition;
}

bool IsItemFile(const std::filesystem::directory_entry& entry) {
    std::error_code error;
    return entry.is_regular_file(error) && entry.path().extension() == ".ini";
}

}  // namespace

std::unordered_map<std::string, std::shared_ptr<ItemDefinition>> InventoryItemManager::itemDefinitions;

void InventoryItemManager::Initialize() { LoadItems(); }

void InventoryItemManager::LoadItems() {
    if (modData == nullptr) return;
    const std::string folder = modData->GetFile("data/items");

    std::error_code error;
    std::filesystem::directory_iterator entry(folder, error);
    if (error) {
        logger->Error("InventoryItemManager: no items folder at %s", folder.c_str());
        return;
    }

    for (const std::filesystem::directory_iterator end; entry != end; entry.increment(error)) {
        if (error) break;
        if (!IsItemFile(*entry)) continue;
        const std::string key = entry->path().stem().string();
        IniReaderWriter ini;
        if (!ini.LoadFromFile(entry->path().string())) {
            logger->Error("InventoryItemManager: could not read %s", entry->path().string().c_str());
            continue;
        }
        ItemDefinition definition = ReadDefinition(ini, key);
        // The amount a ped carries is drawn from 1 to max_amount.
        if (definition.maxAmount < 1) {
            logger->Error("InventoryItemManager: item %s skipped, max_amount %d is below 1", key.c_str(),
                          definition.maxAmount);
            continue;
        }
        itemDefinitions[key] = std::make_shared<ItemDefinition>(std::move(definition));
        logger->Info("InventoryItemManager: loaded item %s", key.c_str());
    }
    if (error) logger->Error("InventoryItemManager: listing %s stopped: %s", folder.c_str(), error.message().c_str());
}
