#include "stops/test_window.h"

#include <functional>
#include <string>

#include "bridge/command_ids.h"
#include "bridge/model_loader.h"
#include "bridge/opcode_caller.h"
#include "bridge/script_commands.h"
#include "callouts/callouts.h"
#include "host/logger.h"
#include "host/pm_window.h"
#include "host/texts.h"
#include "hud/bottom_message.h"
#include "support/chase.h"
#include "support/partners.h"
#include "world/peds.h"
#include "world/vehicles.h"

namespace {

constexpr int kNightstick = 10;
constexpr int kM4 = 31;
constexpr int kPistol = 22;
constexpr int kPoliceSkin = 280;

constexpr float MENU_WIDTH = 800.0f;
const CRGBA CYAN_BLIP = CRGBA(0, 255, 255, 255);
constexpr int DANGEROUS_PED_TYPE = 4;
constexpr int DANGEROUS_PED_MODEL = 80;
constexpr int CHASE_CAR_MODEL = 404;
constexpr int CHASE_CREW_PED_TYPE = 23;
constexpr int CHASE_CREW_MODEL = 15;

// Goes through slots 1 to 13 and stops at the first match. The outputs are reset for each slot, so
// a slot for which nothing is written reads as type 0 and not as the previous slot's weapon.
bool HasWeaponInAnySlot(int ped, int weaponType) {
    for (int slot = 1; slot <= 13; ++slot) {
        int type = 0, ammo = 0, model = 0;
        CommandByID(Command::GET_CHAR_WEAPON_IN_SLOT, ped, slot, &type, &ammo, &model);
        if (type == weaponType) return true;
    }
    return false;
}

// Falls back to a lookup when registering returns no record. The result can still be null, so
// callers check it.
Ped* PedRecordOf(int handle) {
    Ped* ped = Peds::RegisterPed(handle);
    return ped != nullptr ? ped : Peds::GetPed(handle);
}

Vehicle* VehicleRecordOf(int handle) {
    Vehicle* vehicle = Vehicles::RegisterVehicle(handle);
    return vehicle != nullptr ? vehicle : Vehicles::GetVehicle(handle);
}

// Every button closes the window before it acts, so what it opens comes on top.
void AddClosingButton(IWindow* window, const std::string& label, std::function<void()> action) {
    window->AddButton(label.c_str(), [window, action]() {
        window->Close();
        action();
    });
}

// Callout types that can be announced; the number field's range is taken from it when the window
// opens.
int CalloutCount() { return static_cast<int>(CalloutRegistry::m_callouts.size()); }

// With no registered type, or an index outside the list, nothing is announced.
void SpawnTestCallout() {
    if (g_testCalloutIndex < 0 || g_testCalloutIndex >= CalloutCount()) return;
    Callouts::BroadcastCallout(CalloutRegistry::m_callouts[static_cast<size_t>(g_testCalloutIndex)]);
}

void FreezeCriminals() {
    for (Vehicle* vehicle : Chase::vehiclesInChase) {
        if (Vehicles::IsValid(vehicle)) CommandByID(Command::SET_CAR_CRUISE_SPEED, vehicle->ref, 0.0f);
    }
    BottomMessage::SetMessage(TranslateText("test_velocity_limited", "Velocity limited to 0"), 2000);
}

void SpawnDangerousPed() {
    BottomMessage::SetMessage(TranslateText("test_spawning_dangerous_ped", "Spawnando pedestre que reage a abordagem"),
                              3000);
    ModelLoader::AddModelToLoad(DANGEROUS_PED_MODEL);
    ModelLoader::LoadAll([]() {
        const CVector player = GetPlayerPosition();
        float x = 0.0f, y = 0.0f, z = 0.0f;
        CommandByID(Command::GET_CLOSEST_CHAR_NODE, player.x, player.y, player.z, &x, &y, &z);
        int handle = 0;
        CommandByID(Command::CREATE_CHAR, DANGEROUS_PED_TYPE, DANGEROUS_PED_MODEL, x, y, z, &handle);
        if (handle < 1) {
            logger->Error("TestWindow: the game did not create the dangerous ped");
            return;
        }
        Ped* ped = PedRecordOf(handle);
        if (ped == nullptr) return;
        ped->willSurrender = false;
        ped->ShowBlip(CYAN_BLIP);
    });
}

void CreateChaseCar() {
    ModelLoader::AddModelToLoad(CHASE_CAR_MODEL);
    ModelLoader::AddModelToLoad(CHASE_CREW_MODEL);
    ModelLoader::LoadAll([]() {
        const CVector player = GetPlayerPosition();
        float x = 0.0f, y = 0.0f, z = 0.0f;
        CommandByID(Command::GET_CLOSEST_CAR_NODE, player.x, player.y, player.z, &x, &y, &z);
        int carHandle = 0;
        CommandByID(Command::CREATE_CAR, CHASE_CAR_MODEL, x, y, z, &carHandle);
        if (carHandle < 1) {
            logger->Error("TestWindow: the game did not create the chase car");
            return;
        }
        Vehicle* car = VehicleRecordOf(carHandle);
        int driverHandle = 0, passengerHandle = 0;
        CommandByID(Command::CREATE_CHAR_INSIDE_CAR, carHandle, CHASE_CREW_PED_TYPE, CHASE_CREW_MODEL, &driverHandle);
        Ped* driver = driverHandle >= 1 ? PedRecordOf(driverHandle) : nullptr;
        // Goes into passenger seat 0, beside the driver created above. Either handle may stay 0,
        // in which case that person is simply left out.
        CommandByID(Command::CREATE_CHAR_AS_PASSENGER, carHandle, CHASE_CREW_PED_TYPE, CHASE_CREW_MODEL, 0,
                    &passengerHandle);
        Ped* passenger = passengerHandle >= 1 ? PedRecordOf(passengerHandle) : nullptr;
        if (car == nullptr) return;
        // Must be set before TryInitializePedsInside, which sets up the people inside according to
        // the car's state. The two willSurrender lines have to follow that call, or its outcome
        // could replace them.
        car->docs.stolen = true;
        car->TryInitializePedsInside();
        car->ShowBlip(CYAN_BLIP);
        // Whatever the stolen car's roll gave them, these two never give up: stopping the car starts a chase.
        if (driver != nullptr) driver->willSurrender = false;
        if (passenger != nullptr) passenger->willSurrender = false;
    });
}

}  // namespace

int32_t g_testCalloutIndex = 0;

void TestWindow::OpenWindow() {
    IWindow* window = CreatePM_Window(TranslateText("window_tests", "Corvane - tests"), "Tests", MENU_WIDTH);
    if (window == nullptr) return;
    AddClosingButton(window, TranslateText("test_equip", "Equip"), []() { TestWindow::TestEquip(); });
    window->AddIntField(TranslateText("test_callout_id", "Callout: ID").c_str(), &g_testCalloutIndex, 0,
                        CalloutCount() - 1, 1);
    AddClosingButton(window, TranslateText("test_callout_spawn", "Callout: Spawn"), []() { SpawnTestCallout(); });
    AddClosingButton(window, TranslateText("test_freeze_criminals", "Freeze criminals"), []() { FreezeCriminals(); });
    AddClosingButton(window, TranslateText("test_spawn_dangerous_ped", "Spawn dangerous ped"),
                     []() { SpawnDangerousPed(); });
    AddClosingButton(window, TranslateText("test_accept_callout", "Accept callout"),
                     []() { Callouts::AcceptCallout(); });
    AddClosingButton(window, TranslateText("test_partner", "Partner"), []() { Partners::CreateSpawnPartnerMenu(); });
    AddClosingButton(window, TranslateText("test_create_chase_car", "Create chase car"), []() { CreateChaseCar(); });
    AddClosingButton(window, "~r~" + TranslateText("close"), []() {});
}

void TestWindow::TestEquip() {
    CommandByID(Command::SET_MAX_WANTED_LEVEL, 0);
    CommandByID(Command::ALTER_WANTED_LEVEL, 0, 0);

    int playerPed = 0;
    CommandByID(Command::GET_PLAYER_CHAR, 0, &playerPed);
    if (!HasWeaponInAnySlot(playerPed, kNightstick))
        CommandByID(Command::GIVE_WEAPON_TO_CHAR, playerPed, kNightstick, 1);

    ModelLoader::AddModelToLoad(356);
    ModelLoader::AddModelToLoad(346);
    ModelLoader::AddModelToLoad(kPoliceSkin);
    ModelLoader::LoadAll([playerPed]() {
        CommandByID(Command::GIVE_WEAPON_TO_CHAR, playerPed, kM4, 800);
        CommandByID(Command::GIVE_WEAPON_TO_CHAR, playerPed, kPistol, 200);
        CommandByID(Command::SET_PLAYER_MODEL, 0, kPoliceSkin);
    });

    BottomMessage::SetMessage(TranslateText("mod_started", "Corvane started"), 3000);
}
