#include "stops/test_window.h"

#include "bridge/command_ids.h"
#include "bridge/model_loader.h"
#include "bridge/opcode_caller.h"
#include "host/logger.h"
#include "hud/bottom_message.h"

namespace {

constexpr int kNightstick = 10;
constexpr int kM4 = 31;
constexpr int kPistol = 22;
constexpr int kPoliceSkin = 280;

bool HasWeaponInAnySlot(int ped, int weaponType) {
    for (int slot = 1; slot <= 13; ++slot) {
        int type = 0, ammo = 0, model = 0;
        CommandByID(Command::GET_CHAR_WEAPON_IN_SLOT, ped, slot, &type, &ammo, &model);
        if (type == weaponType) return true;
    }
    return false;
}

}  // namespace

void TestWindow::OpenWindow() { logger->Error("TestWindow: the test window is not available yet"); }

void TestWindow::TestEquip() {
    CommandByID(Command::SET_MAX_WANTED_LEVEL, 0);
    CommandByID(Command::ALTER_WANTED_LEVEL, 0, 0);

    int playerPed = 0;
    CommandByID(Command::GET_PLAYER_CHAR, 0, &playerPed);
    if (!HasWeaponInAnySlot(playerPed, kNightstick)) CommandByID(Command::GIVE_WEAPON_TO_CHAR, playerPed, kNightstick, 1);

    ModelLoader::AddModelToLoad(356);
    ModelLoader::AddModelToLoad(346);
    ModelLoader::AddModelToLoad(kPoliceSkin);
    ModelLoader::LoadAll([playerPed]() {
        CommandByID(Command::GIVE_WEAPON_TO_CHAR, playerPed, kM4, 800);
        CommandByID(Command::GIVE_WEAPON_TO_CHAR, playerPed, kPistol, 200);
        CommandByID(Command::SET_PLAYER_MODEL, 0, kPoliceSkin);
    });

    BottomMessage::SetMessage("Corvane started", 3000);
}
