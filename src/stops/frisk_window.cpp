#include "stops/frisk_window.h"

#include "host/corvane_globals.h"
#include "host/pm_window.h"
#include "host/texts.h"
#include "stops/pullover.h"
#include "world/ped.h"

namespace {

const char* const AMOUNT_TOKEN = "~1~";

std::string Translated(const char* key) { return menuTrell != nullptr ? menuTrell->Translate(key) : key; }

}  // namespace

std::string FormatAmount(const ItemDefinition& definition, int amount) {
    // An item file may give the name and the amount for a player who reads English.
    const bool english = PlayerReadsEnglish();
    const std::string& name = english && !definition.nameEnglish.empty() ? definition.nameEnglish : definition.name;
    const std::string& format =
        english && !definition.amountFormatEnglish.empty() ? definition.amountFormatEnglish : definition.amountFormat;
    const std::string amountText = std::to_string(amount);
    const size_t token = format.find(AMOUNT_TOKEN);
    if (token == std::string::npos) return name + " x" + amountText;

    std::string formatted = format;
    formatted.replace(token, std::char_traits<char>::length(AMOUNT_TOKEN), amountText);
    return name + " (" + formatted + ")";
}

void FriskWindow::OpenForPed(Ped* ped) {
    if (ped == nullptr) return;
    IWindow* window = CreatePM_Window(Translated("window_frisk"), "Frisk", 800.0f);
    if (window == nullptr) return;
    g_blockInteractions = true;
    window->AddOnClose([]() { g_blockInteractions = false; });

    if (ped->inventory.items.empty())
        window->AddText(TranslateText("frisk_nothing_found", "~r~Nothing here...").c_str());
    for (const InventoryItem& item : ped->inventory.items) {
        if (item.definition == nullptr) continue;
        window->AddButton(FormatAmount(*item.definition, item.amount).c_str(), []() {});
    }
    window->AddButton(("~y~" + Translated("close")).c_str(), [window]() { window->Close(); });
}
