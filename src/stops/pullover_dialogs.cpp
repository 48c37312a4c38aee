// The stop menus of a stopped ped and a stopped vehicle, what each of their buttons does, moving
// the stopped car aside and the tow truck. Part of Pullover.
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include "bridge/command_ids.h"
#include "host/texts.h"

#include "audio/audio_collection.h"
#include "audio/radio_sounds.h"
#include "audio/radio_window.h"
#include "bridge/cleo_functions.h"
#include "bridge/model_loader.h"
#include "bridge/opcode_caller.h"
#include "bridge/script_commands.h"
#include "bridge/script_task.h"
#include "host/corvane_globals.h"
#include "host/logger.h"
#include "host/pm_window.h"
#include "hud/bottom_message.h"
#include "hud/top_message.h"
#include "stops/cnh_window.h"
#include "stops/docs_window.h"
#include "stops/escort.h"
#include "stops/pullover.h"
#include "stops/rg_window.h"
#include "stops/trunk.h"
#include "support/criminals.h"
#include "world/held_records.h"
#include "world/peds.h"
#include "world/vehicles.h"

namespace {

const float MENU_WIDTH = 800.0f;
const int MESSAGE_TIME_MS = 3000;
const int ERROR_TIME_MS = 2000;
const char* const ERROR_TEXT = "~r~An error ocurred";

const CRGBA SUSPECT_BLIP_COLOR = CRGBA(255, 0, 0, 255);
const CRGBA TOW_TRUCK_BLIP_COLOR = CRGBA(255, 255, 0, 255);

const int TOW_TRUCK_MODEL = 578;
const int TOW_TRUCK_DRIVER_MODEL = 50;
const int TOW_TRUCK_DRIVER_PED_TYPE = 5;
// Added to the player's y before the search for a road, so it sets a search point and not the
// truck's exact distance. A player at y 200 gives a search around y 300, and the truck appears at
// the car node closest to that.
const float TOW_TRUCK_SPAWN_NORTH = 100.0f;
const float TOW_TRUCK_CRUISE_SPEED = 20.0f;
const int TOW_TRUCK_DRIVING_STYLE = 2;
const double TOW_TRUCK_ARRIVAL_DISTANCE = 10.0;
// Measured from the player to the truck. At exactly 120 the leaving task still runs; it ends only
// beyond that.
const double TOW_TRUCK_GONE_DISTANCE = 120.0;
const CVector TOW_OFFSET = CVector(0.0f, -0.5f, 0.6f);

// In the car's own axes: 5 units to its right and 7 ahead, so the car pulls over while rolling
// forward.
const CVector MOVE_RIGHT_OFFSET = CVector(5.0f, 7.0f, 0.0f);
const float MOVE_RIGHT_SPHERE_RADIUS = 1.0f;
const float MOVE_RIGHT_CRUISE_SPEED = 30.0f;
const int MOVE_RIGHT_SPHERE_TIME_MS = 2000;

// Counted from the button press, while the 20 and 50 ms seating delays in trunk.cpp start once the
// preview model has loaded. The menu can open before the preview peds are seated, because
// Trunk::UpdatePreviewPeds does nothing on an empty list.
const int TRUNK_MENU_DELAY_MS = 200;

// The answers the task conditions below give: running is asked again, done leads to onSuccess and
// failed to onFailure where one is set.
const int TASK_RUNNING = 0;
const int TASK_DONE = 1;
const int TASK_FAILED = 2;

void ShowTranslated(const char* key, int timeMs) { BottomMessage::SetMessage(TranslateText(key), timeMs); }

// Stops any exception here, so none leaves a button callback. It covers only what runs during the
// click: callbacks handed on to audio, model loading or tasks run later, outside this guard, and
// steps done before a throw are not undone.
void RunGuarded(const char* what, const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& error) {
        logger->Error("Pullover: %s failed: %s", what, error.what());
    } catch (...) {
        logger->Error("Pullover: %s failed", what);
    }
}

// Every button closes its window first, then does its work. The work is copied out before the
// window closes, as the window may take its buttons with it.
void AddButton(IWindow* window, const std::string& label, std::function<void()> work) {
    window->AddButton(label.c_str(), [window, work]() {
        std::function<void()> action = work;
        // Closing must come before the work. The ped menu's close handler clears
        // g_blockInteractions, while AskForCNH and AskForCRLV set it for the length of their voice
        // line; in the other order the handler would wipe out their block.
        window->Close();
        RunGuarded("menu button", action);
    });
}

void AddCloseButton(IWindow* window) {
    AddButton(window, "~y~" + TranslateText("close"), []() {});
}

// A button bound to a ped: its work runs only while the ped's record is still the same live one.
void AddPedButton(IWindow* window, const std::string& label, Ped* ped, std::function<void(Ped*)> work) {
    const int handle = ped->ref;
    AddButton(window, label, [ped, handle, work]() {
        if (!IsStillPed(ped, handle)) {
            logger->Error("Pullover: the ped %d of this menu is gone", handle);
            BottomMessage::SetMessage(TranslateText("error_occurred", ERROR_TEXT), ERROR_TIME_MS);
            return;
        }
        work(ped);
    });
}

void AddVehicleButton(IWindow* window, const std::string& label, Vehicle* vehicle, std::function<void(Vehicle*)> work) {
    const int handle = vehicle->ref;
    AddButton(window, label, [vehicle, handle, work]() {
        if (!IsStillVehicle(vehicle, handle)) {
            logger->Error("Pullover: the vehicle %d of this menu is gone", handle);
            BottomMessage::SetMessage(TranslateText("error_occurred", ERROR_TEXT), ERROR_TIME_MS);
            return;
        }
        work(vehicle);
    });
}

// ---- ped menu ----

void RemoveFromStreet(Ped* ped) {
    // Serves both the hospital and the prison button, so the two differ only in label. The ped
    // leaves the criminals list before its destruction is queued, so the list does not keep a ped
    // that is about to vanish.
    Criminals::RemoveCriminal(ped);
    ped->QueueDestroy();
}

// Whether the ped asked for a document can still hand it over once the officer has spoken: the same
// record, and alive and conscious (he may have been shot meanwhile).
bool CanHandOverDocuments(Ped* ped, int handle) { return IsStillPed(ped, handle) && !ped->IsDeadOrInconcious(); }

void AskForRG(Ped* ped) {
    ShowTranslated("dialog_ask_for_rg", MESSAGE_TIME_MS);
    const int handle = ped->ref;
    AudioCollection::PlayAsVoice(audioAskRG, [ped, handle]() {
        if (!CanHandOverDocuments(ped, handle)) return;
        ped->rgShown = true;
        (new RGWindow(ped))->MakeWindow();
    });
}

void AskForCNH(Ped* ped) {
    g_blockInteractions = true;
    ShowTranslated("dialog_ask_for_cnh", MESSAGE_TIME_MS);
    const int handle = ped->ref;
    AudioCollection::PlayAsVoice(audioAskCNH, [ped, handle]() {
        g_blockInteractions = false;
        if (!CanHandOverDocuments(ped, handle)) return;
        (new CNHWindow(ped))->MakeWindow();
    });
}

void AskForCRLV(Ped* ped, Vehicle* vehicle, int vehicleHandle) {
    if (!IsStillVehicle(vehicle, vehicleHandle)) {
        logger->Error("Pullover: the vehicle %d of ped %d has no record", vehicleHandle, ped->ref);
        BottomMessage::SetMessage(TranslateText("error_occurred", ERROR_TEXT), ERROR_TIME_MS);
        return;
    }
    if (vehicle->docs.stolen) {
        BottomMessage::SetMessage(TranslateText("no_vehicle_document", "Eu nao tenho o documento do veiculo.."),
                                  MESSAGE_TIME_MS);
        return;
    }
    ShowTranslated("dialog_ask_for_crlv", MESSAGE_TIME_MS);
    g_blockInteractions = true;
    const int pedHandle = ped->ref;
    AudioCollection::PlayAsVoice(audioAskCRLV, [ped, pedHandle, vehicle, vehicleHandle]() {
        g_blockInteractions = false;
        if (!CanHandOverDocuments(ped, pedHandle) || !IsStillVehicle(vehicle, vehicleHandle)) return;
        DocsWindow::ShowCRLV(ped, vehicle);
    });
}

// No callback is passed, so the pose starts together with the voice line and does not wait for it
// to end.
void OrderPose(Ped* ped, AudioVariationGroup* voice, const char* animation) {
    AudioCollection::PlayAsVoice(voice);
    ped->SetAnim(animation, "PED");
}

void FreeOwnedVehicle(Vehicle* vehicle, int vehicleHandle) {
    if (!IsStillVehicle(vehicle, vehicleHandle)) {
        BottomMessage::SetMessage(TranslateText("error_occurred", ERROR_TEXT), ERROR_TIME_MS);
        return;
    }
    Pullover::FreeVehicle(vehicle);
}

void AddInjuredPedButtons(IWindow* window, Ped* ped) {
    AddPedButton(window, TranslateText("reanimate_ped"), ped, [](Ped* p) { p->Reanimate(); });
    AddPedButton(window, TranslateText("teleport_to_hospital", "Teleport to hospital"), ped, RemoveFromStreet);
}

void AddStoppedPedButtons(IWindow* window, Ped* ped) {
    const int vehicleHandle = ped->ownedVehicle;
    Vehicle* ownedVehicle = vehicleHandle > 0 ? Vehicles::GetVehicle(vehicleHandle) : nullptr;

    AddPedButton(window, TranslateText("ask_for_rg"), ped, AskForRG);
    AddPedButton(window, TranslateText("ask_for_cnh"), ped, AskForCNH);
    if (vehicleHandle > 0) {
        AddPedButton(window, TranslateText("ask_for_crlv"), ped,
                     [ownedVehicle, vehicleHandle](Ped* p) { AskForCRLV(p, ownedVehicle, vehicleHandle); });
    }
    AddPedButton(window, TranslateText("frisk_ped"), ped, [](Ped* p) {
        p->backCheckpointEnabled = true;
        p->friskOnBackCheckpoint = true;
    });
    AddPedButton(window, TranslateText("escort_ped"), ped, [](Ped* p) { Escort::OpenEscortWindow(p); });
    AddPedButton(window, TranslateText("teleport_to_prison", "Teleport to prision"), ped, RemoveFromStreet);
    AddPedButton(window, TranslateText("hands_on_head"), ped,
                 [](Ped* p) { OrderPose(p, audioPutHandsHead, "handscower"); });
    AddPedButton(window, TranslateText("hands_behind"), ped,
                 [](Ped* p) { OrderPose(p, audioPutHandsBehind, "bomber"); });
    if (vehicleHandle < 1) {
        AddPedButton(window, "~r~" + TranslateText("free_ped"), ped, [](Ped* p) { Pullover::FreePed(p); });
    } else {
        AddButton(window, "~r~" + TranslateText("free_vehicle"),
                  [ownedVehicle, vehicleHandle]() { FreeOwnedVehicle(ownedVehicle, vehicleHandle); });
    }
}

// ---- vehicle menu ----

void OrderOccupantsOut(Vehicle* vehicle) {
    const int handle = vehicle->ref;
    AudioCollection::PlayAsVoice(audioExitVehicleHandsUp, [vehicle, handle]() {
        if (!IsStillVehicle(vehicle, handle)) return;
        // The list is copied while everyone is still seated, as the car could not name them
        // reliably once they start to leave. SetOwners runs before the exit order as well;
        // RequestTowTruck later relies on GetOwners.
        const std::vector<int> occupants = vehicle->GetCurrentOccupants();
        vehicle->SetOwners();
        vehicle->MakeOccupantsLeave();
        for (int occupant : occupants) {
            Ped* ped = Peds::GetPed(occupant);
            // An occupant without a record is skipped, and the others are still marked as
            // surrendered suspects.
            if (ped == nullptr) continue;
            Criminals::AddCriminal(ped);
            ped->ShowBlip(SUSPECT_BLIP_COLOR);
            ped->surrendered = true;
            ped->canInteract = true;
            ped->SetCanDoHandsup();
        }
    });
}

// Cuts the ties between the car and its owners, then sends for the truck when the radio request
// has finished. This happens at the request and not at the truck's arrival, so a later
// cancellation does not restore the ties.
void RequestTowTruck(Vehicle* vehicle) {
    for (int owner : vehicle->GetOwners()) {
        Ped* ped = Peds::GetPed(owner);
        if (ped == nullptr) continue;
        // From now on this ped's menu offers "free ped" and no longer asks for the vehicle's
        // papers.
        ped->ownedVehicle = -1;
        ped->UpdateSeatPosition();
    }
    vehicle->pulledOver = false;

    IAudio* request = audioRequestTowTruck != nullptr ? audioRequestTowTruck->GetRandomAudio() : nullptr;
    RadioSounds::PlayAudioNowDontAttach(request);
    const int handle = vehicle->ref;
    WaitForAudioFinish(request, [vehicle, handle]() {
        if (!IsStillVehicle(vehicle, handle)) {
            logger->Error("Pullover: the vehicle %d to tow is gone", handle);
            return;
        }
        Pullover::CallTowTruck(vehicle);
    });
}

// The menu is opened by handle and not by pointer, because the vehicle may be gone when the delay
// ends; Trunk::OpenCustomizeMenu looks it up again.
void CustomizeTrunk(Vehicle* vehicle) {
    if (vehicle->trunk == nullptr) return;
    vehicle->trunk->CreatePreviewPeds();
    const int handle = vehicle->ref;
    CleoFunctions::AddWaitFunction(TRUNK_MENU_DELAY_MS, [handle]() { Trunk::OpenCustomizeMenu(handle); });
}

// ---- tow truck ----

CVector ClosestCarNode(CVector point) {
    // Starts at zero, so if the command writes nothing the result is the world origin.
    CVector node(0.0f, 0.0f, 0.0f);
    CommandByID(Command::GET_CLOSEST_CAR_NODE, point.x, point.y, point.z, &node.x, &node.y, &node.z);
    return node;
}

// Copied by value into each task callback, so no callback depends on a local of the function that
// started it. Each pointer is paired with its handle and must pass IsStillVehicle before use.
struct TowJob {
    Vehicle* towed;
    int towedRef;
    Vehicle* truck;
    int truckRef;
    CVector meetingPoint;
};

void DestroyIfStill(Vehicle* vehicle, int handle) {
    if (IsStillVehicle(vehicle, handle)) vehicle->QueueDestroy(true);
}

// Sends the truck away and destroys both vehicles once it is more than 120 units from the player.
// A player who follows the truck therefore keeps both in the world.
void LeaveWithTowedVehicle(TowJob job) {
    auto* task = new ScriptTask("task_leave");
    task->onStart = [job]() { ScriptTask::MakeVehicleLeave(job.truckRef); };
    task->condition = [job]() {
        if (!IsStillVehicle(job.truck, job.truckRef)) return TASK_FAILED;
        return DistanceFromPed(GetPlayerPed(), job.truck->GetPosition()) > TOW_TRUCK_GONE_DISTANCE ? TASK_DONE
                                                                                                   : TASK_RUNNING;
    };
    task->onSuccess = [job]() {
        DestroyIfStill(job.towed, job.towedRef);
        DestroyIfStill(job.truck, job.truckRef);
    };
    task->Start();
}

void OnTowTruckArrived(TowJob job) {
    TopMessage::ClearMessage();
    // If the car vanished while the truck was on its way, the truck still drives off, just without
    // a load.
    if (IsStillVehicle(job.towed, job.towedRef)) {
        CommandByID(Command::ATTACH_CAR_TO_CAR, job.towedRef, job.truckRef, TOW_OFFSET.x, TOW_OFFSET.y, TOW_OFFSET.z,
                    0.0f, 0.0f, 0.0f);
        job.towed->HideBlip();
    }
    LeaveWithTowedVehicle(job);
}

void OnTowTruckCancelled(TowJob job) {
    TopMessage::ClearMessage();
    if (!IsStillVehicle(job.truck, job.truckRef)) return;
    BottomMessage::SetMessage(TranslateText("tow_truck_cancelled", "Guincho cancelado!"), MESSAGE_TIME_MS);
    job.truck->QueueDestroy(true);
}

void DriveTowTruckIn(TowJob job) {
    auto* task = new ScriptTask("drive");
    task->onStart = [job]() {
        CommandByID(Command::SET_CAR_CRUISE_SPEED, job.truckRef, TOW_TRUCK_CRUISE_SPEED);
        CommandByID(Command::SET_CAR_DRIVING_STYLE, job.truckRef, TOW_TRUCK_DRIVING_STYLE);
        CommandByID(Command::CAR_GOTO_COORDINATES, job.truckRef, job.meetingPoint.x, job.meetingPoint.y,
                    job.meetingPoint.z);
    };
    task->condition = [job]() {
        // Tested before the distance, so the position of a vanished truck is not asked for, and a
        // cancellation wins even when the truck has just come within range.
        if (!IsStillVehicle(job.truck, job.truckRef) || RadioWindow::m_cancelServices) return TASK_FAILED;
        return DistanceFromVehicle(job.truckRef, job.meetingPoint) < TOW_TRUCK_ARRIVAL_DISTANCE ? TASK_DONE
                                                                                                : TASK_RUNNING;
    };
    task->onSuccess = [job]() { OnTowTruckArrived(job); };
    task->onFailure = [job]() { OnTowTruckCancelled(job); };
    task->Start();
}

// Runs once both models are loaded. The car to tow is only passed along here; whether it still
// exists is checked when the truck arrives.
void SpawnTowTruck(Vehicle* towed, int towedRef) {
    logger->Info("spawning tow truck...");
    const CVector player = GetPlayerPosition();
    const CVector spawn = ClosestCarNode(CVector(player.x, player.y + TOW_TRUCK_SPAWN_NORTH, player.z));

    int truckRef = 0;
    CommandByID(Command::CREATE_CAR, TOW_TRUCK_MODEL, spawn.x, spawn.y, spawn.z, &truckRef);
    Vehicles::RegisterVehicle(truckRef);
    Vehicle* truck = Vehicles::GetVehicle(truckRef);
    // Also covers a failed creation, where the handle stays 0 and no record is found. Nothing has
    // been started yet, so returning is enough.
    if (truck == nullptr) {
        logger->Error("Pullover: the tow truck could not be made");
        return;
    }
    truck->ShowBlip(TOW_TRUCK_BLIP_COLOR);

    int driverRef = 0;
    // The truck needs someone at the wheel before DriveTowTruckIn gives its driving orders.
    CommandByID(Command::CREATE_CHAR_INSIDE_CAR, truckRef, TOW_TRUCK_DRIVER_PED_TYPE, TOW_TRUCK_DRIVER_MODEL,
                &driverRef);
    Peds::RegisterPed(driverRef);

    // The meeting point is fixed now, at the car node closest to the player. If the player walks
    // away, the truck still heads for this spot.
    DriveTowTruckIn(TowJob{towed, towedRef, truck, truckRef, ClosestCarNode(player)});
    TopMessage::SetMessage(TranslateText("wait_for_tow_truck"));
}

}  // namespace

void Pullover::OpenPedMenu(Ped* ped) {
    if (ped == nullptr) return;
    IWindow* window = CreatePM_Window(TranslateText("window_pullover_title"), "Ped", MENU_WIDTH);
    if (window == nullptr) return;
    // Set only after the window exists: a failed creation returns above and must not leave
    // interactions blocked. The close handler below is what releases them.
    g_blockInteractions = true;
    window->AddOnClose([]() { g_blockInteractions = false; });

    if (ped->isInjured) {
        AddInjuredPedButtons(window, ped);
    } else {
        AddStoppedPedButtons(window, ped);
    }
    AddCloseButton(window);
}

void Pullover::OpenVehicleMenu(Vehicle* vehicle) {
    if (vehicle == nullptr) return;
    IWindow* window = CreatePM_Window(TranslateText("window_pullover_title"), "Vehicle", MENU_WIDTH);
    if (window == nullptr) return;

    // Decided once, when the menu opens. An empty car can only be towed; an occupied one can be
    // emptied or moved, and has to be emptied before the menu offers the truck.
    if (vehicle->GetCurrentOccupants().empty()) {
        AddVehicleButton(window, TranslateText("call_tow_truck"), vehicle, RequestTowTruck);
    } else {
        AddVehicleButton(window, TranslateText("ask_leave_vehicle"), vehicle, OrderOccupantsOut);
        AddVehicleButton(window, TranslateText("ask_move_to_the_right"), vehicle,
                         [](Vehicle* v) { Pullover::AskVehicleToMoveToTheRight(v); });
    }
    AddVehicleButton(window, TranslateText("check_vehicle"), vehicle,
                     [](Vehicle* v) { DocsWindow::ShowVehicleVisualInfo(v); });
    if (vehicle->policeData != nullptr) {
        AddVehicleButton(window, TranslateText("customize_trunk"), vehicle, CustomizeTrunk);
    }
    AddVehicleButton(window, "~r~" + TranslateText("free_vehicle"), vehicle,
                     [](Vehicle* v) { Pullover::FreeVehicle(v); });
    AddCloseButton(window);
}

void Pullover::AskVehicleToMoveToTheRight(Vehicle* vehicle) {
    if (vehicle == nullptr) return;
    AudioCollection::PlayAsVoice(audioMoveVehicleToRight);

    const int handle = vehicle->ref;
    CVector target(0.0f, 0.0f, 0.0f);
    // Worked out once from the car's present position and heading. A car at (100, 200) facing
    // north gets the target (105, 207), which does not shift as it drives.
    CommandByID(Command::GET_OFFSET_FROM_CAR_IN_WORLD_COORDS, handle, MOVE_RIGHT_OFFSET.x, MOVE_RIGHT_OFFSET.y,
                MOVE_RIGHT_OFFSET.z, &target.x, &target.y, &target.z);
    int sphere = 0;
    CommandByID(Command::ADD_SPHERE, target.x, target.y, target.z, MOVE_RIGHT_SPHERE_RADIUS, &sphere);

    CommandByID(Command::SET_CAR_ENGINE_ON, handle, 1);
    CommandByID(Command::SET_CAR_DRIVING_STYLE, handle, 0);
    CommandByID(Command::SET_CAR_CRUISE_SPEED, handle, MOVE_RIGHT_CRUISE_SPEED);
    CommandByID(Command::CAR_GOTO_COORDINATES, handle, target.x, target.y, target.z);

    // The marker goes after two seconds whether or not the car has arrived.
    CleoFunctions::AddWaitFunction(MOVE_RIGHT_SPHERE_TIME_MS,
                                   [sphere]() { CommandByID(Command::REMOVE_SPHERE, sphere); });
}

void Pullover::CallTowTruck(Vehicle* vehicle) {
    if (vehicle == nullptr) return;
    logger->Info("Pullover: CallTowTruck");
    // Taken before loading, as the vehicle may be gone when the callback runs. Both models must be
    // in memory before the truck and its driver can be created.
    const int towedRef = vehicle->ref;
    ModelLoader::AddModelToLoad(TOW_TRUCK_MODEL);
    ModelLoader::AddModelToLoad(TOW_TRUCK_DRIVER_MODEL);
    ModelLoader::LoadAll([vehicle, towedRef]() { SpawnTowTruck(vehicle, towedRef); });
}
