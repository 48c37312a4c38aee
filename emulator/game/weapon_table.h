// Weapon types as the game numbers them, the group slot each one occupies (a ped carries one
// weapon per slot) and the model that represents it.
#pragma once

namespace emu::game {

constexpr int kWeaponSlots = 13;  // group slots 0..12; script commands number them 1..13

struct WeaponInfo {
    int type;
    int slot;   // group slot 0..12
    int model;  // 0 for bare hands
};

class WeaponTable {
public:
    // Null for a type the game does not have.
    static const WeaponInfo* Find(int weaponType);
};

}  // namespace emu::game
