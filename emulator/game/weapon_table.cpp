/*
 * Looks up the slot and model of a weapon type in a fixed table that ends up in ped records
 * through World::GiveWeapon.
 */
#include "emulator/game/weapon_table.h"

namespace emu::game {
namespace {

// Slots: 0 hands, 1 melee, 2 handguns, 3 shotguns, 4 sub-machine guns, 5 assault rifles,
// 6 rifles, 7 heavy, 8 thrown, 9 special, 10 gifts, 11 goggles and parachute, 12 detonator.
constexpr WeaponInfo kWeapons[] = {
    {0, 0, 0},     {1, 0, 331},   {2, 1, 333},   {3, 1, 334},   {4, 1, 335},   {5, 1, 336},   {6, 1, 337},
    {7, 1, 338},   {8, 1, 339},   {9, 1, 341},   {10, 10, 321}, {11, 10, 322}, {12, 10, 323}, {13, 10, 324},
    {14, 10, 325}, {15, 10, 326}, {16, 8, 342},  {17, 8, 343},  {18, 8, 344},  {22, 2, 346},  {23, 2, 347},
    {24, 2, 348},  {25, 3, 349},  {26, 3, 350},  {27, 3, 351},  {28, 4, 352},  {29, 4, 353},  {30, 5, 355},
    {31, 5, 356},  {32, 4, 372},  {33, 6, 357},  {34, 6, 358},  {35, 7, 359},  {36, 7, 360},  {37, 7, 361},
    {38, 7, 362},  {39, 8, 363},  {40, 12, 364}, {41, 9, 365},  {42, 9, 366},  {43, 9, 367},  {44, 11, 368},
    {45, 11, 369}, {46, 11, 371},
};

}  // namespace

// Scans for an exact match, as the types have gaps: 24 gives slot 2 and model 348, while 19 to 21
// have no row and give null. The pointer leads into the constant table, so it stays valid and must
// not be freed.
const WeaponInfo* WeaponTable::Find(int weaponType) {
    for (const WeaponInfo& info : kWeapons) {
        if (info.type == weaponType) return &info;
    }
    return nullptr;
}

}  // namespace emu::game
