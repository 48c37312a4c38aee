#include "stops/trunk.h"

#include <algorithm>
#include "bridge/command_ids.h"
#include "host/texts.h"

#include "bridge/cleo_functions.h"
#include "bridge/model_loader.h"
#include "bridge/opcode_caller.h"
#include "bridge/script_commands.h"
#include "host/corvane_globals.h"
#include "host/logger.h"
#include "host/pm_window.h"
#include "hud/bottom_message.h"
#include "settings/ini_reader_writer.h"
#include "support/police_vehicles.h"
#include "world/peds.h"
#include "world/vehicles.h"

namespace {

const int PREVIEW_PED_MODEL = 193;
// The two delays differ so that the first ped is seated before the second, which puts them on
// opposite sides.
const int FIRST_PREVIEW_SEAT_DELAY_MS = 20;
const int SECOND_PREVIEW_SEAT_DELAY_MS = 50;
const float SEAT_FIELD_MIN = -1000.0f;
const float SEAT_FIELD_MAX = 1000.0f;
const float SEAT_FIELD_STEP = 0.1f;

// The trunk of a tracked vehicle, looked up again whenever it is needed: the record, and the trunk
// with it, may be gone between a request and the moment it is carried out.
Trunk* TrunkOfVehicle(int vehicleRef) {
    Vehicle* vehicle = Vehicles::GetVehicle(vehicleRef);
    return vehicle != nullptr ? vehicle->trunk : nullptr;
}

// Returns -1 for any failure, even if the game wrote 0, so callers need to test only for a handle
// below 1.
int CreatePreviewPed(const CVector& at) {
    int ped = -1;
    CommandByID(Command::CREATE_CHAR, static_cast<int>(PEDTYPE_SPECIAL), PREVIEW_PED_MODEL, at.x, at.y, at.z, &ped);
    if (ped < 1) {
        logger->Error("Trunk: preview ped could not be created");
        return -1;
    }
    Peds::RegisterPed(ped);
    return ped;
}

void SeatPreviewPedLater(int delayMs, int vehicleRef, int ped) {
    if (ped < 1) return;
    CleoFunctions::AddWaitFunction(delayMs, [vehicleRef, ped]() {
        Trunk* trunk = TrunkOfVehicle(vehicleRef);
        if (trunk != nullptr) {
            trunk->AddPedToTrunk(ped);
            return;
        }
        // Nothing to seat it in any more: it would only stand around in the air.
        Ped* preview = Peds::GetPed(ped);
        if (preview != nullptr) preview->QueueDestroy();
    });
}

void EmptyTrunkAndDestroyItsPeds(int vehicleRef) {
    Trunk* trunk = TrunkOfVehicle(vehicleRef);
    if (trunk == nullptr) return;
    // Copied first, because RemoveAllPeds empties the list. The peds are detached from the car
    // before their destruction is queued.
    const std::vector<int> seated = trunk->peds;
    trunk->RemoveAllPeds();
    for (int handle : seated) {
        Ped* ped = Peds::GetPed(handle);
        if (ped != nullptr) ped->QueueDestroy();
    }
}

// The window writes straight into the float behind the pointer, so it must outlive the window. The
// change handler then reseats the preview peds at the new value.
void AddSeatField(IWindow* window, const char* label, float* value, int vehicleRef) {
    INumberField* field = window->AddFloatField(label, value, SEAT_FIELD_MIN, SEAT_FIELD_MAX, SEAT_FIELD_STEP);
    if (field == nullptr) return;
    field->AddOnChange([vehicleRef]() {
        Trunk* trunk = TrunkOfVehicle(vehicleRef);
        if (trunk != nullptr) trunk->UpdatePreviewPeds();
    });
}

}  // namespace

void Trunk::AddPedToTrunk(int pedHandle) {
    Vehicle* vehicle = Vehicles::GetVehicle(vehicleRef);
    // Only a police unit defines where a suspect sits.
    if (vehicle == nullptr || vehicle->policeData == nullptr) {
        logger->Error("Trunk: vehicle %d has no police unit, ped %d not seated", vehicleRef, pedHandle);
        return;
    }
    if (!GameVehicleExists(vehicleRef) || !GamePedExists(pedHandle)) {
        logger->Error("Trunk: vehicle %d or ped %d is gone, nothing seated", vehicleRef, pedHandle);
        return;
    }

    peds.push_back(pedHandle);
    const CVector seat = vehicle->policeData->seatPosition;
    logger->Info("put into turret");

    // Suspects sit left and right in turn.
    const bool evenEntry = (peds.size() - 1) % 2 == 0;
    const float x = evenEntry ? seat.x : -seat.x;
    CommandByID(Command::ATTACH_CHAR_TO_CAR, pedHandle, vehicleRef, x, seat.y, seat.z, 0, 0.0f, 0);

    logger->Info("play anim");
    Ped* ped = Peds::GetPed(pedHandle);
    if (ped != nullptr) {
        ped->SetAnim("cower", "PED");
        ped->canInteract = false;
    }
    BottomMessage::SetMessage(TranslateText("put_in_trunk", "Colocado no porta-malas"), 2000);
}

void Trunk::RemovePed(int pedHandle) {
    if (std::find(peds.begin(), peds.end(), pedHandle) == peds.end()) return;

    const bool gamePedExists = GamePedExists(pedHandle);
    if (gamePedExists) CommandByID(Command::DETACH_CHAR_FROM_CAR, pedHandle);

    Ped* ped = Peds::GetPed(pedHandle);
    if (ped != nullptr && gamePedExists) {
        ped->ClearAnim();
        if (GameVehicleExists(vehicleRef)) {
            Vehicle* vehicle = Vehicles::GetVehicle(vehicleRef);
            const CVector offset = vehicle != nullptr ? vehicle->escortOffset : CVector(0.0f, -4.0f, 0.0f);
            float x = 0.0f, y = 0.0f, z = 0.0f;
            CommandByID(Command::GET_OFFSET_FROM_CAR_IN_WORLD_COORDS, vehicleRef, offset.x, offset.y, offset.z, &x, &y,
                        &z);
            ped->SetPosition(CVector(x, y, z));
        }
        BottomMessage::SetMessage(TranslateText("taken_from_trunk", "Retirado do porta-malas"), 2000);
    } else {
        logger->Info("Trunk: ped %d is gone, only taken off the list", pedHandle);
    }

    const auto entry = std::find(peds.begin(), peds.end(), pedHandle);
    if (entry != peds.end()) peds.erase(entry);
}

void Trunk::RemoveAllPeds() {
    // A copy is walked because RemovePed erases from peds, which would invalidate the loop's
    // iterators.
    const std::vector<int> seated = peds;
    for (int handle : seated) RemovePed(handle);
}

// Rebuilds the list from handles that still have a valid record, keeping their order. It detaches
// nobody and moves nobody.
void Trunk::CheckForNulls() {
    std::vector<int> valid;
    for (int handle : peds) {
        if (Peds::IsValid(Peds::GetPed(handle))) valid.push_back(handle);
    }
    peds = valid;
}

void Trunk::CreatePreviewPeds() {
    logger->Info("CreatePreviewPeds");
    const int owner = vehicleRef;
    ModelLoader::AddModelToLoad(PREVIEW_PED_MODEL);
    ModelLoader::LoadAll([owner]() {
        const CVector above = PedOffset(GetPlayerPed(), 0.0f, 0.0f, 10.0f);
        const int first = CreatePreviewPed(above);
        const int second = CreatePreviewPed(above);

        BottomMessage::SetMessage(Vehicles::GetVehicle(owner) != nullptr
                                      ? TranslateText("trunk_vehicle_ok", "vehicle ok")
                                      : TranslateText("trunk_vehicle_not_ok", "vehicle not ok"),
                                  3000);

        SeatPreviewPedLater(FIRST_PREVIEW_SEAT_DELAY_MS, owner, first);
        SeatPreviewPedLater(SECOND_PREVIEW_SEAT_DELAY_MS, owner, second);
    });
}

void Trunk::UpdatePreviewPeds() {
    if (peds.empty()) return;
    // The handles are saved before RemoveAllPeds clears the list. Adding them back in the same
    // order reads the current seat position and keeps each ped on its side.
    std::vector<int> previews(peds.begin(), peds.begin() + std::min<size_t>(peds.size(), 2));
    RemoveAllPeds();
    for (int handle : previews) AddPedToTrunk(handle);
}

void Trunk::OpenCustomizeMenu(int vehicleRef) {
    Vehicle* vehicle = Vehicles::GetVehicle(vehicleRef);
    if (vehicle == nullptr || vehicle->policeData == nullptr) {
        logger->Error("Trunk: vehicle %d has no police unit to customise", vehicleRef);
        return;
    }
    // Definitions are never moved or freed, so the window may keep pointing into this one.
    PoliceVehicleData* unit = vehicle->policeData;

    IWindow* window = CreatePM_Window(TranslateText("window_customize_trunk"), "Trunk", 800.0f);
    if (window == nullptr) return;
    window->AddOnClose([unit, vehicleRef]() {
        // The fields have already changed the unit in memory; this writes the result to disk.
        // There is no cancel path, so closing the window in any way keeps the last values.
        SaveTrunkSettings(*unit);
        EmptyTrunkAndDestroyItsPeds(vehicleRef);
    });

    AddSeatField(window, "X", &unit->seatPosition.x, vehicleRef);
    AddSeatField(window, "Y", &unit->seatPosition.y, vehicleRef);
    AddSeatField(window, "Z", &unit->seatPosition.z, vehicleRef);
    window->AddButton(("~r~" + TranslateText("close")).c_str(), [window]() { window->Close(); });
}

// Writes the trunk's switch and offset and the seat position to trunk.ini in the unit's own
// folder. A failed write is logged and returned as false, while the values in memory stay in use.
bool Trunk::SaveTrunkSettings(const PoliceVehicleData& unit) {
    IniReaderWriter ini;
    ini.Set("trunk", "disabled", unit.trunkDisabled ? "true" : "false");
    ini.SetCVector("trunk", "offset", unit.trunkOffset);
    ini.SetCVector("seat", "position", unit.seatPosition);
    const std::string path = unit.folder + "/trunk.ini";
    if (!ini.SaveToFile(path)) {
        logger->Error("Trunk: could not write %s", path.c_str());
        return false;
    }
    return true;
}
