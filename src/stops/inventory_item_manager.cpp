#include "stops/inventory_item_manager.h"

#include <cstdint>
#include <filesystem>
#include <system_error>

#include "host/logger.h"
#include "settings/ini_reader_writer.h"
#include "settings/load_report.h"
#include "settings/mod_data.h"

namespace {

const char* const ITEM_SECTION = "item";

// More of one item than this on one ped is a typing error.
const int32_t MAX_ITEM_AMOUNT = 1000000;

ItemDefinition ReadDefinition(const IniReaderWriter& ini, LoadReport& report, const std::string& key) {
    const ItemDefinition defaults;
    ItemDefinition definition;
    definition.name = ini.Get(ITEM_SECTION, "name", key);
    definition.nameEnglish = ini.Get(ITEM_SECTION, "name_en", "");
    definition.description = ini.Get(ITEM_SECTION, "description", defaults.description);
    definition.maxAmount =
        report.ReadInt(ini, ITEM_SECTION, "max_amount", defaults.maxAmount, INT32_MIN, MAX_ITEM_AMOUNT);
    definition.isIllegal = report.ReadBool(ini, ITEM_SECTION, "is_illegal", defaults.isIllegal);
    // A fraction: 0 never, 1 on every ped.
    definition.chance = report.ReadDouble(ini, ITEM_SECTION, "chance", defaults.chance, 0.0, 1.0);
    definition.flags = ini.Get(ITEM_SECTION, "flags", defaults.flags);
    definition.isStolen = report.ReadBool(ini, ITEM_SECTION, "is_stolen", defaults.isStolen);
    definition.amountFormat = ini.Get(ITEM_SECTION, "amount_format", defaults.amountFormat);
    definition.amountFormatEnglish = ini.Get(ITEM_SECTION, "amount_format_en", "");
    return definition;
}

bool IsItemFile(const std::filesystem::directory_entry& entry) {
    // With the error_code a file that cannot be examined counts as no item file instead of
    // throwing. The extension comparison is case-sensitive, so ".INI" does not match.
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
    LoadReport folderReport(folder);
    if (error) {
        folderReport.Add("no such folder, peds carry no items");
        folderReport.Log();
        return;
    }

    // A failed increment ends the loop with error still set, which is reported after it; a
    // range-based for would throw instead.
    for (const std::filesystem::directory_iterator end; entry != end; entry.increment(error)) {
        if (error) break;
        if (!IsItemFile(*entry)) continue;
        const std::string key = entry->path().stem().string();
        LoadReport report(entry->path().string());
        IniReaderWriter ini;
        if (!ini.LoadFromFile(entry->path().string())) {
            report.Add("could not be read, the item is left out");
            report.Log();
            continue;
        }
        report.AddReaderProblems(ini);
        if (ini.Sections().count(ITEM_SECTION) == 0) report.Add("no [item] section, every field takes its default");
        ItemDefinition definition = ReadDefinition(ini, report, key);
        // The amount a ped carries is drawn from 1 to max_amount.
        if (definition.maxAmount < 1) {
            report.AddFormat("item %s left out, max_amount %d is below 1", key.c_str(), definition.maxAmount);
            report.Log();
            continue;
        }
        report.Log();
        // On a repeated key this swaps the pointer and leaves the old definition alone. Inventory
        // entries holding the old one keep it alive, and Inventory::AddItem, which compares
        // pointers, then sees the new one as a different item.
        itemDefinitions[key] = std::make_shared<ItemDefinition>(std::move(definition));
        logger->Info("InventoryItemManager: loaded item %s", key.c_str());
    }
    if (error) folderReport.Add("listing stopped: " + error.message());
    if (itemDefinitions.empty()) folderReport.Add("no usable item in it, peds carry no items");
    folderReport.Log();
}
