#include "support/partners.h"

#include "audio/radio_sounds.h"
#include "bridge/command_ids.h"
#include "bridge/model_loader.h"
#include "bridge/opcode_caller.h"
#include "bridge/script_commands.h"
#include "host/logger.h"
#include "host/pm_window.h"
#include "host/texts.h"
#include "world/peds.h"

namespace {

constexpr float MENU_WIDTH = 800.0f;
constexpr float SELECTOR_WIDTH = 450.0f;
constexpr int PARTNER_PED_TYPE = 8;
constexpr int PARTNER_AMMO = 10000;
constexpr int PARTNER_HEALTH = 500;

// The handle of each partner, index for index with g_allPartners, to tell a freed record from a
// new one made at the same address.
std::vector<int> s_partnerRefs;

// A negative index is refused before the cast to an unsigned type. With an empty list even index 0
// fails.
bool IsIndexOf(int32_t index, size_t size) { return index >= 0 && static_cast<size_t>(index) < size; }

// When RegisterPed gives no record, the one already held for the handle is tried. The result can
// still be null.
Ped* RecordOf(int handle) {
    Ped* ped = Peds::RegisterPed(handle);
    return ped != nullptr ? ped : Peds::GetPed(handle);
}

void JoinPlayersGroup(int partner) {
    int group = 0;
    CommandByID(Command::GET_PLAYER_GROUP, 0, &group);
    // A member, never the leader: the game's leader command takes (group, ped), and naming the
    // partner there would put the player out of his own group.
    CommandByID(Command::SET_GROUP_MEMBER, group, partner);
}

void CreatePartner(CVector position, int skinModel, int weaponId) {
    int handle = 0;
    CommandByID(Command::CREATE_CHAR, PARTNER_PED_TYPE, skinModel, position.x, position.y, position.z, &handle);
    // The handle starts at 0, so a command that writes nothing also ends here.
    if (handle < 1) {
        logger->Error("Partners: the game did not create the partner");
        return;
    }
    Ped* partner = RecordOf(handle);
    // This leaves the ped to the game's own clean-up. A partner may therefore vanish long before
    // DestroyPartners runs, which is why that method tests each entry.
    CommandByID(Command::MARK_CHAR_AS_NO_LONGER_NEEDED, handle);
    if (partner != nullptr) {
        // The two lists grow only here and are cleared together, so handle i stays with partner i.
        g_allPartners.push_back(partner);
        s_partnerRefs.push_back(handle);
    }
    JoinPlayersGroup(handle);
    CommandByID(Command::GIVE_WEAPON_TO_CHAR, handle, weaponId, PARTNER_AMMO);
    CommandByID(Command::SET_CHAR_HEALTH, handle, PARTNER_HEALTH);
}

void AddSkinSelector(IWindow* window) {
    ISelector* selector = window->AddSelector(TranslateText("partner_skin_id", "Skin ID").c_str(), SELECTOR_WIDTH);
    if (selector == nullptr) return;
    selector->AddOnChange([selector]() { g_currentSelectedSkinIndex = selector->GetSelectedIndex(); });
    for (size_t i = 0; i < g_policeSkins.size(); ++i) {
        selector->AddOption(static_cast<int>(i), Partners::SkinOptionLabel(static_cast<int>(i)).c_str());
    }
    // The menu shows what a spawn would use: the uniform chosen last time.
    selector->SetSelectedIndex(IsIndexOf(g_currentSelectedSkinIndex, g_policeSkins.size()) ? g_currentSelectedSkinIndex
                                                                                           : 0);
}

void AddWeaponSelector(IWindow* window) {
    ISelector* selector = window->AddSelector(TranslateText("partner_weapon_id", "Weapon ID").c_str(), SELECTOR_WIDTH);
    if (selector == nullptr) return;
    selector->AddOnChange([selector]() { g_currentSelectedWeaponIndex = selector->GetSelectedIndex(); });
    for (size_t i = 0; i < g_weaponList.size(); ++i) {
        const char* name = g_weaponList[i].name;
        selector->AddOption(static_cast<int>(i), TranslateText(TextKeyOf("weapon_", name).c_str(), name).c_str());
    }
    selector->SetSelectedIndex(
        IsIndexOf(g_currentSelectedWeaponIndex, g_weaponList.size()) ? g_currentSelectedWeaponIndex : 0);
}

}  // namespace

std::vector<Ped*> g_allPartners;

// Each row holds the weapon id, the model to load for it and the menu name. The two ids do not run
// in step: weapon 29 uses model 353, but 30 uses 355 and 32 uses 372. The stored choice is a
// position in this list, so moving rows changes what it means.
const std::vector<PartnerWeapon> g_weaponList = {
    {22, 346, "Pistol 9mm"},      {23, 347, "Silenced Pistol"},
    {24, 348, "Desert Eagle"},    {25, 349, "Shotgun"},
    {26, 350, "Sawnoff Shotgun"}, {27, 351, "Combat Shotgun"},
    {28, 352, "Micro Uzi"},       {29, 353, "MP5"},
    {30, 355, "AK-47"},           {31, 356, "M4"},
    {32, 372, "Tec-9"},           {33, 357, "Country Rifle"},
    {34, 358, "Sniper Rifle"},    {35, 359, "RPG"},
    {36, 360, "HS Rocket"},       {37, 361, "Flamethrower"},
    {38, 362, "Minigun"},
};

int32_t g_currentSelectedSkinIndex = 0;
int32_t g_currentSelectedWeaponIndex = 0;

std::string Partners::SkinOptionLabel(int skinIndex) {
    if (!IsIndexOf(skinIndex, g_policeSkins.size())) return std::string();
    const PoliceSkin& skin = g_policeSkins[static_cast<size_t>(skinIndex)];
    return std::to_string(skin.modelId) + ", " + TranslateText(TextKeyOf("skin_", skin.name).c_str(), skin.name);
}

void Partners::CreateSpawnPartnerMenu() {
    IWindow* window = CreatePM_Window(TranslateText("window_partners"), "Partners", MENU_WIDTH);
    if (window == nullptr) return;
    AddSkinSelector(window);
    AddWeaponSelector(window);
    // The position is worked out at the click, one unit in front of the player, and not when the
    // menu opens.
    window->AddButton(TranslateText("spawn_partner").c_str(), [window]() {
        window->Close();
        SpawnPartner(PedOffset(GetPlayerPed(), 0.0f, 1.0f, 0.0f));
    });
    window->AddButton(TranslateText("remove_partners").c_str(), [window]() {
        window->Close();
        DestroyPartners();
    });
    window->AddButton(("~r~" + TranslateText("close")).c_str(), [window]() { window->Close(); });
}

void Partners::SpawnPartner(CVector position) {
    logger->Info("Partners: SpawnPartner");
    // Both globals can be written from outside this class, so they are checked again before they
    // index the lists.
    if (!IsIndexOf(g_currentSelectedSkinIndex, g_policeSkins.size()) ||
        !IsIndexOf(g_currentSelectedWeaponIndex, g_weaponList.size())) {
        logger->Error("Partners: no uniform or weapon is chosen");
        return;
    }
    const int skinModel = g_policeSkins[static_cast<size_t>(g_currentSelectedSkinIndex)].modelId;
    const PartnerWeapon weapon = g_weaponList[static_cast<size_t>(g_currentSelectedWeaponIndex)];
    ModelLoader::AddModelToLoad(skinModel);
    ModelLoader::AddModelToLoad(weapon.modelId);
    // The callback takes its values by copy, so a later change of the menu choice cannot alter a
    // partner whose models are still loading.
    ModelLoader::LoadAll([position, skinModel, weapon]() { CreatePartner(position, skinModel, weapon.weaponId); });
}

void Partners::DestroyPartners() {
    for (size_t i = 0; i < g_allPartners.size(); ++i) {
        Ped* partner = g_allPartners[i];
        // Peds::IsValid is asked before the record's handle is read. The handle must then match
        // the stored one, or a later ped at the same address would be removed in the partner's
        // place.
        const bool samePartner = i < s_partnerRefs.size() && Peds::IsValid(partner) && partner->ref == s_partnerRefs[i];
        if (samePartner) partner->QueueDestroy();
    }
    // Entries that failed the test are forgotten too, so both lists start again from index 0.
    g_allPartners.clear();
    s_partnerRefs.clear();
}
