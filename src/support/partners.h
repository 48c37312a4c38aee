// Partners: armed police peds the player picks up at a police base. Once they are in the player's
// group the game drives them; the mod only creates and removes them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/common_types.h"

class Ped;

struct PartnerWeapon {
    int weaponId;
    int modelId;
    const char* name;
};

// Every partner created, in creation order.
extern std::vector<Ped*> g_allPartners;
// The weapons a partner may carry, in menu order.
extern const std::vector<PartnerWeapon> g_weaponList;
// The entries last chosen in the partner menu; they outlive the menu.
extern int32_t g_currentSelectedSkinIndex;
extern int32_t g_currentSelectedWeaponIndex;

class Partners {
public:
    static void CreateSpawnPartnerMenu();
    // One partner with the chosen uniform and weapon, once their models are loaded.
    static void SpawnPartner(CVector position);
    // Queues every partner still in the world for removal and forgets them all.
    static void DestroyPartners();

    // The label of a uniform's option: "280, LS Officer".
    static std::string SkinOptionLabel(int skinIndex);
};
