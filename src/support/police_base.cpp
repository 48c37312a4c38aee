/*
 * Runs one base through two checkpoints, one for delivering suspects and one for fetching
 * partners. The constructor binds their actions to this object, the setters move them, and Update
 * tests the player's or the vehicle's position against both, which calls the matching handler on
 * entry. The spheres are placed by Checkpoints::Update, and until that has happened nothing can be
 * entered. Delivery frees the suspects from the vehicle and removes them after a delay, while the
 * partner handler opens the spawn menu. Drawing the picture is independent of all this.
 */
#include "support/police_base.h"

#include <string>
#include <vector>

#include "bridge/cleo_functions.h"
#include "bridge/command_ids.h"
#include "bridge/opcode_caller.h"
#include "bridge/script_commands.h"
#include "host/corvane_globals.h"
#include "host/texts.h"
#include "hud/bottom_message.h"
#include "stops/trunk.h"
#include "support/checkpoints.h"
#include "support/partners.h"
#include "world/peds.h"
#include "world/vehicles.h"

namespace {

const float RADAR_ICON_SIZE = 50.0f;
const double PICTURE_MAX_DISTANCE = 20.0;
const double PICTURE_OPAQUE_DISTANCE = 15.0;
const int PRISONER_REMOVAL_DELAY_MS = 3000;
const int TRUNK_PED_REMOVAL_DELAY_MS = 2000;

// A zero offset from the car gives the car's own position.
CVector VehiclePosition(int vehicle) {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    CommandByID(Command::GET_OFFSET_FROM_CAR_IN_WORLD_COORDS, vehicle, 0.0f, 0.0f, 0.0f, &x, &y, &z);
    return CVector(x, y, z);
}

void ReplaceAll(std::string& text, const std::string& placeholder, const std::string& value) {
    // The search goes on behind the inserted value, so a value that contains the placeholder is
    // not replaced again without end. The placeholder must not be empty, since that matches at
    // every position.
    for (size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size())) {
        text.replace(at, placeholder.size(), value);
    }
}

// The record is looked up again when the time comes: it may be gone by then.
void QueueDestroyLater(int pedHandle, int delayMs) {
    CleoFunctions::AddWaitFunction(delayMs, [pedHandle]() {
        Ped* ped = Peds::GetPed(pedHandle);
        if (ped != nullptr) ped->QueueDestroy();
    });
}

// One suspect has a text of its own without a number. From two on, the count takes the place of
// {0}.
void ShowDeliveredCount(size_t delivered) {
    if (delivered == 1) {
        BottomMessage::SetMessage(TranslateText("suspect_placed_at_justice"), 3000);
        return;
    }
    std::string text = TranslateText("suspects_placed_at_justice");
    ReplaceAll(text, "{0}", std::to_string(delivered));
    BottomMessage::SetMessage(text, 3000);
}

}  // namespace

PoliceBase::PoliceBase() {
    leaveCriminalCheckpoint = Checkpoints::CreateCheckpoint(CVector());
    // The action holds this object's address, so the base must stay where it is for as long as the
    // checkpoint can fire.
    leaveCriminalCheckpoint->onEnter = [this]() { OnEnterLeaveCriminalCheckpoint(); };
    getPartnerCheckpoint = Checkpoints::CreateCheckpoint(CVector());
    getPartnerCheckpoint->onEnter = [this]() { OnEnterGetPartnerCheckpoint(); };
}

// The checkpoint list owns both objects. Without these calls their spheres would go on being
// updated with no base behind them.
PoliceBase::~PoliceBase() {
    Checkpoints::DestroyCheckpoint(leaveCriminalCheckpoint);
    Checkpoints::DestroyCheckpoint(getPartnerCheckpoint);
}

void PoliceBase::SetPosition(CVector point) { position = point; }

void PoliceBase::SetLeaveCriminalPosition(CVector point) {
    leaveCriminalPosition = point;
    // The sphere itself follows at the next Checkpoint::Update that finds the point more than 0.5
    // away from where it was placed.
    leaveCriminalCheckpoint->position = point;
}

void PoliceBase::SetGetPartnerPosition(CVector point) {
    getPartnerPosition = point;
    getPartnerCheckpoint->position = point;
}

// The icon is placed at the position held now, so SetPosition must be called first.
void PoliceBase::Init() {
    if (menuTrell == nullptr) return;
    menuTrell->AddRadarIcon(texturePoliceDP, position.x, position.y, position.z, RADAR_ICON_SIZE);
}

void PoliceBase::Update() {
    const int vehicle = GetVehiclePedIsUsing(GetPlayerPed());
    // A handle below 1 means the player is in no vehicle. Otherwise the vehicle's position is
    // tested instead of the player's.
    const CVector reference = vehicle >= 1 ? VehiclePosition(vehicle) : GetPlayerPosition();
    leaveCriminalCheckpoint->CheckEntered(reference);
    getPartnerCheckpoint->CheckEntered(reference);
}

void PoliceBase::OnPostDrawRadar() {}

void PoliceBase::OnDraw() {
    if (menuTrell == nullptr || g_playerPosition == nullptr) return;
    const double distance = Distance(*g_playerPosition, position);
    if (distance > PICTURE_MAX_DISTANCE) return;

    // Full size at the base point, about a third of it at the edge.
    const float size = static_cast<float>(((distance / -PICTURE_MAX_DISTANCE) * 0.65 + 1.0) * 100.0);
    // Opaque up to 15 m, then fading evenly over the last 5 m: at 17.5 m the alpha is 2.5 / 5 *
    // 255, cut to 127, and at 20 m it is 0.
    const uint8_t alpha = distance <= PICTURE_OPAQUE_DISTANCE
                              ? 255
                              : static_cast<uint8_t>((PICTURE_MAX_DISTANCE - distance) / 5.0 * 255.0);
    const MenuPoint screen = menuTrell->WorldToScreen(1, position.x, position.y, position.z);
    // Half the size is taken off both coordinates to centre the picture on the projected point.
    menuTrell->DrawSprite(texturePoliceDP, CRGBA(255, 255, 255, alpha), screen.x - size / 2.0f, screen.y - size / 2.0f,
                          size, size);
}

void PoliceBase::OnEnterLeaveCriminalCheckpoint() {
    const int vehicleRef = GetVehiclePedIsUsing(GetPlayerPed());
    if (vehicleRef < 1) {
        BottomMessage::SetMessage(TranslateText("not_in_a_vehicle"), 2000);
        return;
    }
    // A vehicle without a record leaves both lists empty and so ends in the message that nobody is
    // being transported.
    Vehicle* vehicle = Vehicles::GetVehicle(vehicleRef);

    std::vector<Ped*> prisoners;
    std::vector<int> trunkPeds;
    if (vehicle != nullptr) {
        for (int passenger : vehicle->GetCurrentPassengers()) {
            Ped* ped = Peds::GetPed(passenger);
            // Only arrested passengers are handed over. Others, such as a partner, keep their
            // seat.
            if (ped != nullptr && ped->arrested) prisoners.push_back(ped);
        }
        if (vehicle->trunk != nullptr) {
            vehicle->trunk->CheckForNulls();
            // This is a copy, so the loop below does not depend on what RemovePed does to the
            // trunk's own list.
            trunkPeds = vehicle->trunk->peds;
        }
    }
    if (prisoners.empty() && trunkPeds.empty()) {
        BottomMessage::SetMessage(TranslateText("not_transporting_in_vehicle"), 2000);
        return;
    }

    for (Ped* prisoner : prisoners) {
        // Handed over once: driving out and in again while the suspect is still getting out
        // must not count them a second time.
        prisoner->arrested = false;
        prisoner->LeaveCar();
        QueueDestroyLater(prisoner->ref, PRISONER_REMOVAL_DELAY_MS);
    }
    for (int handle : trunkPeds) {
        // The vehicle and its trunk cannot be null here, because trunkPeds is filled only when
        // both exist.
        vehicle->trunk->RemovePed(handle);
        QueueDestroyLater(handle, TRUNK_PED_REMOVAL_DELAY_MS);
    }
    ShowDeliveredCount(prisoners.size() + trunkPeds.size());
}

void PoliceBase::OnEnterGetPartnerCheckpoint() {
    if (GetVehiclePedIsUsing(GetPlayerPed()) >= 1) {
        BottomMessage::SetMessage(TranslateText("error_cant_be_inside_vehicle"), 3000);
        return;
    }
    Partners::CreateSpawnPartnerMenu();
}
