#include "stops/pullover.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>
#include "bridge/command_ids.h"
#include "host/texts.h"

#include "audio/audio_collection.h"
#include "bridge/cleo_functions.h"
#include "bridge/model_loader.h"
#include "bridge/opcode_caller.h"
#include "bridge/script_commands.h"
#include "host/corvane_globals.h"
#include "host/logger.h"
#include "hud/bottom_message.h"
#include "stops/escort.h"
#include "stops/trunk.h"
#include "support/chase.h"
#include "support/criminals.h"
#include "world/held_records.h"
#include "world/peds.h"
#include "world/vehicles.h"

bool g_blockInteractions = false;

namespace {

const int32_t AIMING_REFRESH_MS = 300;

const float SEARCH_AHEAD_IN_VEHICLE = 7.0f;
const float SEARCH_AHEAD_ON_FOOT = 4.0f;
const float SEARCH_RADIUS = 5.0f;

const int MESSAGE_TIME_MS = 3000;
const int ENGINE_OFF_DELAY_MS = 1000;
const int GET_CLOSE_DELAY_MS = 2500;

const int ATTACK_WEAPON_MODEL = 346;
const int ATTACK_WEAPON_TYPE = 22;
const int ATTACK_WEAPON_AMMO = 500;

const CRGBA SUSPECT_BLIP_COLOR = CRGBA(255, 0, 0, 255);

int32_t s_aimingRefreshTimer = 0;
// The refresh under way probes the tracked peds a slice a frame, in increasing handle order, so
// that its probes (one per ped, 140 in a full street) are spread over its 300 ms instead of all
// landing on one frame: the handle probed last (-1 before the first), and whether the refresh is
// done (a targeted ped found, or every ped probed).
int s_lastProbedHandle = -1;
bool s_refreshDone = false;
bool s_refreshFound = false;

// Probes up to `probes` tracked peds after the last one probed; a targeted ped is stored at once and
// ends the refresh, and the stored ped is forgotten as soon as a probe finds him no longer targeted.
void ProbeForAimingPed(size_t probes) {
    const auto& peds = Peds::peds.Records();
    auto next = peds.upper_bound(s_lastProbedHandle);
    for (; next != peds.end() && probes > 0; ++next, --probes) {
        const int handle = next->first;
        s_lastProbedHandle = handle;
        if (CommandByID(Command::IS_PLAYER_TARGETTING_CHAR, 0, handle)) {
            aimingPed = handle;
            s_refreshDone = true;
            s_refreshFound = true;
            return;
        }
        if (handle == aimingPed) aimingPed = -1;
    }
    if (next == peds.end()) s_refreshDone = true;
}

// Enough probes a frame for every tracked ped to be probed within the refresh's 300 ms.
size_t ProbesThisFrame() {
    const size_t tracked = Peds::peds.Size();
    const size_t dt = g_deltaTime;
    return (tracked * dt + AIMING_REFRESH_MS - 1) / AIMING_REFRESH_MS;
}

void ShowTranslated(const char* key, int timeMs) { BottomMessage::SetMessage(TranslateText(key), timeMs); }

bool IsPlayerInAnyCar() { return IS_CHAR_IN_ANY_CAR(GetPlayerPed()); }

// Called once per owner, so the voice line is left to FreeVehicle, which plays it a single time
// for the whole car. An owner without a record is skipped.
void ReleaseOwner(int handle) {
    Ped* owner = Peds::GetPed(handle);
    if (owner == nullptr) return;
    Criminals::RemoveCriminal(owner);
    owner->HideBlip();
    owner->surrendered = false;
    owner->canInteract = false;
}

// Escorted, carried, in a police vehicle's trunk or arrested in its back seat.
bool IsInOfficersHands(int handle) {
    Ped* ped = Peds::GetPed(handle);
    if (ped == nullptr) return false;
    if (ped == g_escortingPed || ped == g_carryingPed || ped->arrested) return true;
    for (const auto& entry : Vehicles::GetVehiclesMap()) {
        const Trunk* trunk = entry.second->trunk;
        if (trunk != nullptr && std::find(trunk->peds.begin(), trunk->peds.end(), handle) != trunk->peds.end())
            return true;
    }
    return false;
}

// A suspect in the officer's hands stays with the officer when the car is let go: he is no longer
// one of its owners, so he is neither sent back in nor released with it.
void DropOwnersInOfficersHands(Vehicle* vehicle) {
    // Collected first and removed in a second pass, because erasing from passengerOwners inside
    // the loop over it would invalidate that loop. With passengers 5, 7 and 9 of whom 7 is held,
    // the list ends as 5 and 9.
    std::vector<int> held;
    if (IsInOfficersHands(vehicle->driverOwner)) held.push_back(vehicle->driverOwner);
    for (int owner : vehicle->passengerOwners) {
        if (IsInOfficersHands(owner)) held.push_back(owner);
    }
    for (int handle : held) {
        if (vehicle->driverOwner == handle) vehicle->driverOwner = -1;
        auto& owners = vehicle->passengerOwners;
        owners.erase(std::remove(owners.begin(), owners.end(), handle), owners.end());
        Ped* ped = Peds::GetPed(handle);
        // The ped is not null here, since only handles with a record were collected. His link is
        // cleared only if it names this vehicle, so ownership of another car survives.
        if (ped->ownedVehicle == vehicle->ref) ped->ownedVehicle = -1;
    }
}

void DriveOffOnceOwnersAreIn(Vehicle* vehicle) {
    const int handle = vehicle->ref;
    CleoFunctions::AddWaitForFunction(
        "passengers_enter_vehicle_to_free",
        [vehicle, handle]() {
            if (!IsStillVehicle(vehicle, handle)) return true;
            // Compares numbers, not identities: with two owners, any two occupants end the wait.
            // With no owners left it ends at once.
            return vehicle->GetCurrentOccupants().size() >= vehicle->GetOwners().size();
        },
        [vehicle, handle]() {
            if (!IsStillVehicle(vehicle, handle)) return;
            const int driver = vehicle->GetCurrentDriver();
            // The count can be reached while the driver's seat is empty, so the driver is checked
            // separately.
            if (!CommandByID(Command::DOES_CHAR_EXIST, driver)) return;
            Ped* driverPed = Peds::GetPed(driver);
            if (driverPed != nullptr) driverPed->StartDrivingRandomly();
        });
}

// Both timers start now, so the message comes 1.5 seconds after the stop (2500 against 1000 ms).
// It is shown even if the vehicle has gone by then.
void StopDrivenVehicleLater(Vehicle* vehicle) {
    const int handle = vehicle->ref;
    CleoFunctions::AddWaitFunction(ENGINE_OFF_DELAY_MS, [vehicle, handle]() {
        if (IsStillVehicle(vehicle, handle)) CommandByID(Command::BOAT_STOP, handle);
    });
    CleoFunctions::AddWaitFunction(GET_CLOSE_DELAY_MS,
                                   []() { ShowTranslated("pullover_get_close_to_vehicle", MESSAGE_TIME_MS); });
}

// The weapon is handed over in the load callback because the game needs its model in memory first.
// The attack order does not wait for that.
void ArmAndAttack(Ped* ped) {
    const int handle = ped->ref;
    ModelLoader::AddModelToLoad(ATTACK_WEAPON_MODEL);
    ModelLoader::LoadAll([handle]() {
        // The ped may be gone by the time the weapon model is in.
        if (!CommandByID(Command::DOES_CHAR_EXIST, handle)) return;
        CommandByID(Command::GIVE_WEAPON_TO_CHAR, handle, ATTACK_WEAPON_TYPE, ATTACK_WEAPON_AMMO);
    });
    CommandByID(Command::TASK_KILL_CHAR_ON_FOOT, handle, GetPlayerPed());
}

}  // namespace

// Every 300 ms the targeted ped is looked for again among the tracked peds; the refresh ends with
// the ped found, or with none (-1) when no probe of it held.
void Pullover::Update() {
    s_aimingRefreshTimer += static_cast<int32_t>(g_deltaTime);
    const bool refreshEnds = s_aimingRefreshTimer >= AIMING_REFRESH_MS;
    if (!s_refreshDone) ProbeForAimingPed(refreshEnds ? Peds::peds.Size() : ProbesThisFrame());
    if (!refreshEnds) return;
    s_aimingRefreshTimer = 0;
    if (!s_refreshFound) aimingPed = -1;
    s_lastProbedHandle = -1;
    s_refreshDone = false;
    s_refreshFound = false;
}

// The leading :: selects the global function; without it the name would resolve to this method,
// which takes no argument.
int Pullover::FindAimingPed() { return ::FindAimingPed(Peds::peds.Records()); }

void Pullover::OnClickWidget() {
    logger->Info("Clicked pullover widget");
    if (IsPlayerInAnyCar()) {
        logger->Info("TryPulloverFromVehicle");
        TryPulloverClosestVehicle();
        return;
    }
    logger->Info("TryPulloverOnFoot");
    TryPulloverOnFoot();
}

void Pullover::TryPulloverFromVehicle() { TryPulloverClosestVehicle(); }

void Pullover::TryPulloverOnFoot() {
    logger->Info("try pullover on foot");
    if (aimingPed == -1) {
        TryPulloverClosestVehicle();
        return;
    }
    Ped* ped = Peds::GetPed(aimingPed);
    if (ped != nullptr) {
        PulloverPed(ped);
    } else {
        logger->Error("Pullover: the targeted ped %d has no record", aimingPed);
    }
    // Forgotten after use, so a second click before the next refresh goes to the vehicle search
    // and does not stop the same ped twice.
    aimingPed = -1;
}

void Pullover::TryPulloverClosestVehicle() {
    logger->Info("TryPulloverClosestVehicle");
    const int playerPed = GetPlayerPed();
    const float ahead = IS_CHAR_IN_ANY_CAR(playerPed) ? SEARCH_AHEAD_IN_VEHICLE : SEARCH_AHEAD_ON_FOOT;
    // The centre lies farther ahead when the player is driving. With a radius of 5, a centre 7
    // ahead covers 2 to 12 units in front, and one 4 ahead covers from 1 behind to 9 in front.
    const CVector point = PedOffset(playerPed, 0.0f, ahead, 0.0f);

    Vehicle* vehicle = Vehicles::GetClosestVehicleNotPlayer(point, point, SEARCH_RADIUS);
    if (vehicle != nullptr) {
        PulloverVehicle(vehicle);
        return;
    }
    if (IS_CHAR_IN_ANY_CAR(playerPed)) {
        ShowTranslated("pullover_from_vehicle_fail", MESSAGE_TIME_MS);
    } else {
        ShowTranslated("pullover_on_foot_fail", MESSAGE_TIME_MS);
    }
}

void Pullover::PulloverPed(Ped* ped) {
    if (ped == nullptr) return;
    // An injured ped can be interacted with straight away, without surrendering, getting a blip or
    // being listed as a criminal.
    if (ped->isInjured) {
        ped->canInteract = true;
        return;
    }
    AudioCollection::PlayAsVoice(audioPulloverPed);

    // Only a ped who will not surrender and is also willing to kill goes on to attack. With both
    // flags false he still surrenders.
    if (ped->willSurrender || !ped->willKillCops) {
        ped->surrendered = true;
        ped->canInteract = true;
        ped->SetCanDoHandsup();
        ped->ShowBlip(SUSPECT_BLIP_COLOR);
        Criminals::AddCriminal(ped);
        return;
    }
    ped->ShowBlip(SUSPECT_BLIP_COLOR);
    Criminals::AddCriminal(ped);
    ArmAndAttack(ped);
}

void Pullover::PulloverVehicle(Vehicle* vehicle) {
    if (vehicle == nullptr) return;
    // Its driver already fled: stopping it again would put in another driver and chase it twice.
    if (Chase::IsVehicleRunningFromCops(vehicle)) {
        logger->Info("Pullover: vehicle %d is already fleeing", vehicle->ref);
        return;
    }
    const int driverHandle = vehicle->GetCurrentDriver();
    const bool hasDriver = driverHandle > 0;
    Ped* driver = hasDriver ? Peds::GetPed(driverHandle) : nullptr;
    // Without a record there is no willSurrender to read, so the vehicle is left as it is. Having
    // no driver at all is no error: the car is simply marked as pulled over.
    if (hasDriver && driver == nullptr) {
        logger->Error("Pullover: the driver %d of vehicle %d has no record", driverHandle, vehicle->ref);
        return;
    }

    if (hasDriver) {
        ShowTranslated("officer_pullover_vehicle", MESSAGE_TIME_MS);
        AudioCollection::PlayAsVoice(audioPulloverCar);
        if (!driver->willSurrender) {
            ShowTranslated("suspect_ran_away", MESSAGE_TIME_MS);
            // The chase takes over from here, and returning now keeps the vehicle from being
            // marked as pulled over.
            Chase::StartChaseWithVehicle(vehicle);
            return;
        }
    }

    vehicle->ShowBlip(SUSPECT_BLIP_COLOR);
    vehicle->pulledOver = true;
    if (hasDriver) {
        StopDrivenVehicleLater(vehicle);
    } else {
        ShowTranslated("pullover_get_close_to_vehicle", MESSAGE_TIME_MS);
    }
}

void Pullover::FreePed(Ped* ped) {
    if (ped == nullptr) return;
    AudioCollection::PlayAsVoice(audioFreePed);
    ped->canInteract = false;
    ped->surrendered = false;
    ped->ClearAnim();
    ped->HideBlip();
    Criminals::RemoveCriminal(ped);
}

void Pullover::FreeVehicle(Vehicle* vehicle) {
    if (vehicle == nullptr) return;
    vehicle->HideBlip();
    vehicle->pulledOver = false;
    // Must come before the owner steps below, which work from the owners the vehicle still has.
    DropOwnersInOfficersHands(vehicle);
    vehicle->ValidateOwners();
    vehicle->MakeOwnersEnter();
    for (int owner : vehicle->GetOwners()) ReleaseOwner(owner);
    AudioCollection::PlayAsVoice(audioFreePed);
    // Waits only for the owners that remain: of a driver and two passengers, one of them carried
    // by the officer, two have to be back inside, provided ValidateOwners kept both.
    DriveOffOnceOwnersAreIn(vehicle);
}
