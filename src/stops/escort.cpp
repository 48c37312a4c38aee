#include "stops/escort.h"

#include <string>
#include <vector>
#include "bridge/command_ids.h"
#include "host/texts.h"

#include "bridge/cleo_functions.h"
#include "bridge/opcode_caller.h"
#include "bridge/script_commands.h"
#include "bridge/script_task.h"
#include "host/corvane_globals.h"
#include "host/logger.h"
#include "host/pm_window.h"
#include "hud/bottom_message.h"
#include "hud/top_message.h"
#include "stops/trunk.h"
#include "support/checkpoints.h"
#include "world/held_records.h"
#include "world/peds.h"
#include "world/vehicles.h"

Ped* g_escortingPed = nullptr;
Ped* g_carryingPed = nullptr;
bool g_pedWasInAVehicle = false;

namespace {

const int FOLLOW_REFRESH_MS = 3000;
// The follow task gives up once it has run longer than this without the suspect boarding.
const int32_t FOLLOW_TIME_LIMIT_MS = 70000;
const float CARRY_DISTANCE_AHEAD = 1.1f;
const float TRUNK_SEARCH_RADIUS = 10.0f;
const float ESCORT_WINDOW_WIDTH = 800.0f;

const char* const ERROR_TEXT = "~r~An error ocurred";
const int ERROR_TIME_MS = 2000;

// For waits and tasks, which hold handles: the record may be gone by the time they run.
Ped* LiveRecord(int pedHandle) {
    Ped* ped = Peds::GetPed(pedHandle);
    return Peds::IsValid(ped) ? ped : nullptr;
}

void ShowBoundRecordGone(const char* what, int handle) {
    logger->Error("Escort: the %s %d of this window is gone", what, handle);
    BottomMessage::SetMessage(TranslateText("error_occurred", ERROR_TEXT), ERROR_TIME_MS);
}

void AddCloseButton(IWindow* window) {
    window->AddButton(("~r~" + TranslateText("close")).c_str(), [window]() { window->Close(); });
}

void StartCarrying(Ped* ped, int pedHandle) {
    if (!IsStillPed(ped, pedHandle)) {
        ShowBoundRecordGone("ped", pedHandle);
        return;
    }
    if (g_carryingPed != nullptr) {
        BottomMessage::SetMessage(TranslateText("error_already_escorting"), 3000);
        return;
    }
    g_carryingPed = ped;
    BottomMessage::SetMessage(TranslateText("carrying_suspect", "Carregando o suspeito"), 3000);
}

void StartFollowing(Ped* ped, int pedHandle) {
    if (!IsStillPed(ped, pedHandle)) {
        ShowBoundRecordGone("ped", pedHandle);
        return;
    }
    if (g_escortingPed != nullptr) {
        BottomMessage::SetMessage(TranslateText("error_already_escorting"), 3000);
        return;
    }
    // Turned off before the swap. EscortPed turns it on again when no replacement ped could be
    // made, so the suspect can be tried once more.
    ped->canInteract = false;
    Escort::EscortPed(ped);
}

// Nobody carried (any more) means no trunk is near either, and the player is told so.
void PutCarriedPedInTrunk() {
    Vehicle* vehicle = Escort::GetClosestOpenTrunk();
    if (vehicle == nullptr || vehicle->trunk == nullptr) {
        BottomMessage::SetMessage(
            TranslateText("suspect_not_near_trunk", "~r~O suspeito nao esta perto de um porta malas"), 3000);
        return;
    }
    vehicle->trunk->AddPedToTrunk(g_carryingPed->ref);
    g_carryingPed = nullptr;
}

// Runs when the wait in BoardBackSeat ends. That happens both when the ped sits in some car and
// when his record is gone, so the two are told apart here before he counts as arrested.
void OnEscortedPedBoarded(int pedHandle, int vehicleRef, int seat) {
    Ped* ped = LiveRecord(pedHandle);
    if (ped == nullptr) {
        logger->Info("Escort: the escorted ped is gone");
        return;
    }
    // In any other car or seat (he was in one already, or the game put him elsewhere) he has not
    // boarded the police car, and the escort goes on.
    if (GetVehiclePedIsUsing(pedHandle) != vehicleRef || Vehicle::GetCurrentSeatOfPed(vehicleRef, pedHandle) != seat) {
        logger->Info("Escort: ped %d is not in seat %d of vehicle %d, not arrested", pedHandle, seat, vehicleRef);
        return;
    }
    CommandByID(Command::SET_CHAR_STAY_IN_CAR_WHEN_JACKED, pedHandle, 1);
    // Compared first, as another suspect may have become the escorted one during the wait.
    if (g_escortingPed == ped) g_escortingPed = nullptr;
    ped->arrested = true;
    TopMessage::ClearMessage();
    BottomMessage::SetMessage(TranslateText("escort_to_police_base"), 5000);
}

// The back seats come last among the passenger seats, so the highest free one is taken.
int HighestFreePassengerSeat(int vehicleRef) {
    int seats = 0;
    CommandByID(Command::GET_MAXIMUM_NUMBER_OF_PASSENGERS, vehicleRef, &seats);
    // Each free seat overwrites the one before: with three seats of which 0 and 2 are free the
    // result is 2. It stays -1 when none is free or the vehicle has no passenger seats.
    int chosen = -1;
    for (int seat = 0; seat < seats; ++seat) {
        if (CommandByID(Command::IS_CAR_PASSENGER_SEAT_FREE, vehicleRef, seat)) chosen = seat;
    }
    return chosen;
}

void BoardBackSeat(Vehicle* vehicle, int vehicleRef, Ped* ped, int pedHandle) {
    if (!IsStillVehicle(vehicle, vehicleRef)) {
        ShowBoundRecordGone("vehicle", vehicleRef);
        return;
    }
    if (!IsStillPed(ped, pedHandle)) {
        ShowBoundRecordGone("ped", pedHandle);
        return;
    }
    const int seat = HighestFreePassengerSeat(vehicleRef);
    if (seat < 0) {
        BottomMessage::SetMessage(TranslateText("no_free_seat", "~r~Nenhum assento livre"), 3000);
        return;
    }
    const int chosenSeat = seat + 1;
    ped->EnterVehicle(vehicleRef, chosenSeat);
    CleoFunctions::AddWaitForFunction(
        "escort_wait_to_enter",
        [pedHandle]() {
            Ped* boarding = LiveRecord(pedHandle);
            return boarding == nullptr || boarding->IsInAnyCar();
        },
        [pedHandle, vehicleRef, chosenSeat]() { OnEscortedPedBoarded(pedHandle, vehicleRef, chosenSeat); });
}

// A suspect who did not reach a vehicle in time would otherwise go on following the officer for
// good with no button left to deal with him: he stops where he is and can be escorted again.
void StopFollowingAndWait(int pedHandle) {
    Ped* ped = LiveRecord(pedHandle);
    if (ped == nullptr) return;
    logger->Info("Escort: ped %d did not board in time, he waits for the officer", pedHandle);
    CommandByID(Command::CLEAR_CHAR_TASKS, pedHandle);
    ped->canInteract = true;
}

void StartFollowTask(int pedHandle) {
    ScriptTask* task = new ScriptTask("enter");
    task->SetStartAgainIfTimeout(FOLLOW_REFRESH_MS);
    task->onStart = [pedHandle]() {
        Ped* ped = LiveRecord(pedHandle);
        // Clearing the tasks of a ped who is waiting to enter a vehicle would cancel his boarding,
        // so a restart of this task leaves him alone then.
        if (ped == nullptr || ped->waitingToEnterVehicle) return;
        CommandByID(Command::CLEAR_CHAR_TASKS, pedHandle);
        TASK_FOLLOW_FOOTSTEPS(pedHandle, GetPlayerPed());
    };
    // Gives 0 while he is on foot and within the limit, 1 once he sits in any car, and 2 when his
    // record is gone or time is up. A total of 70000 ms still gives 0, 70001 gives 2. Being in a
    // car is tested before the time, so boarding late still counts.
    task->condition = [task, pedHandle]() {
        Ped* ped = LiveRecord(pedHandle);
        if (ped == nullptr) return 2;
        if (ped->IsInAnyCar()) return 1;
        return task->totalTime <= FOLLOW_TIME_LIMIT_MS ? 0 : 2;
    };
    task->onFailure = [pedHandle]() {
        TopMessage::ClearMessage();
        // Another suspect may be escorted by now; only this one's escort is over.
        if (g_escortingPed != nullptr && g_escortingPed->ref == pedHandle) g_escortingPed = nullptr;
        StopFollowingAndWait(pedHandle);
    };
    task->Start();
}

}  // namespace

void Escort::Update() {
    const bool inVehicle = IS_CHAR_IN_ANY_CAR(GetPlayerPed());
    // Acts on the change and not on the state, so the boarding window opens once on getting in,
    // not at every update while the player sits there.
    if (inVehicle != g_pedWasInAVehicle) {
        g_pedWasInAVehicle = inVehicle;
        if (inVehicle) OnPlayerEnterVehicle();
    }

    if (g_carryingPed == nullptr) return;
    if (!Peds::IsValid(g_carryingPed)) {
        // The game let go of the ped: there is nobody left to carry.
        g_carryingPed = nullptr;
        return;
    }
    // Set anew at each update, so he stays 1.1 units ahead as the player's ped moves and turns.
    g_carryingPed->SetPosition(PedOffset(GetPlayerPed(), 0.0f, CARRY_DISTANCE_AHEAD, 0.0f));
}

void Escort::OnPlayerEnterVehicle() {
    Vehicle* vehicle = Vehicles::GetVehicle(GetVehiclePedIsUsing(GetPlayerPed()));
    if (vehicle == nullptr || g_escortingPed == nullptr) return;

    TopMessage::ClearMessage();
    const int vehicleRef = vehicle->ref;
    Ped* escorted = g_escortingPed;
    const int pedHandle = escorted->ref;
    IWindow* window = CreatePM_Window(TranslateText("window_escort_to_seat"), "Escort", ESCORT_WINDOW_WIDTH);
    if (window == nullptr) return;
    window->AddButton(TranslateText("back_seat", "Banco de tras").c_str(),
                      [window, vehicle, vehicleRef, escorted, pedHandle]() {
                          // Closing may free this action, so what it needs is copied first.
                          Vehicle* const car = vehicle;
                          const int carHandle = vehicleRef;
                          Ped* const ped = escorted;
                          const int handle = pedHandle;
                          window->Close();
                          BoardBackSeat(car, carHandle, ped, handle);
                      });
}

void Escort::OpenEscortWindow(Ped* ped) {
    if (ped == nullptr) return;
    const int pedHandle = ped->ref;
    IWindow* window = CreatePM_Window(TranslateText("window_escort"), "Escort", ESCORT_WINDOW_WIDTH);
    if (window == nullptr) return;
    window->AddButton(TranslateText("escort_carry").c_str(), [window, ped, pedHandle]() {
        Ped* const suspect = ped;
        const int handle = pedHandle;
        window->Close();
        StartCarrying(suspect, handle);
    });
    window->AddButton(TranslateText("escort_follow").c_str(), [window, ped, pedHandle]() {
        Ped* const suspect = ped;
        const int handle = pedHandle;
        window->Close();
        StartFollowing(suspect, handle);
    });
    AddCloseButton(window);
}

// Both actions work on whoever is in g_carryingPed at the moment of the click; the ped passed in
// is only tested for null.
void Escort::OpenCarryingPedOptions(Ped* ped) {
    if (ped == nullptr) return;
    IWindow* window = CreatePM_Window(TranslateText("window_escort"), "Escort", ESCORT_WINDOW_WIDTH);
    if (window == nullptr) return;
    window->AddButton(TranslateText("stop_carry").c_str(), [window]() {
        window->Close();
        // Clearing the pointer is all it takes to drop him: Update stops moving him and he is left
        // at the last position it set.
        g_carryingPed = nullptr;
    });
    window->AddButton(TranslateText("put_ped_in_trunk").c_str(), [window]() {
        window->Close();
        PutCarriedPedInTrunk();
    });
    AddCloseButton(window);
}

// Replaces the suspect with a newly created ped of the same model at the same place, and has the
// new one follow the player. The old record is queued for destruction on success, so a caller must
// not keep using the pointer it passed in as the suspect.
void Escort::EscortPed(Ped* ped) {
    if (!Peds::IsValid(ped)) return;
    const int oldHandle = ped->ref;
    int model = 0;
    CommandByID(Command::GET_CHAR_MODEL, oldHandle, &model);

    // Lifted out of the way first, so that the two peds never stand in each other.
    const CVector position = ped->GetPosition();
    ped->SetPosition(CVector(position.x, position.y, position.z + 10.0f));
    // Keeps -1 if the command creates nothing. Both lookups below are then skipped and the error
    // branch puts the old ped back down.
    int newHandle = -1;
    CommandByID(Command::CREATE_CHAR, static_cast<int>(PEDTYPE_SPECIAL), model, position.x, position.y,
                position.z - 0.8f, &newHandle);
    Ped* escorted = newHandle > 0 ? Peds::RegisterPed(newHandle) : nullptr;
    // The game may already have reported the new ped.
    if (escorted == nullptr && newHandle > 0) escorted = Peds::GetPed(newHandle);
    if (escorted == nullptr) {
        logger->Error("Escort: no ped could replace ped %d", oldHandle);
        ped->SetPosition(position);
        ped->canInteract = true;
        return;
    }

    logger->Info("1 copy");
    // Has to happen before the old ped is queued for destruction, as his record is the source of
    // the copy.
    escorted->CopyFrom(*ped);
    logger->Info("2 clear");
    escorted->ClearAnim();
    logger->Info("3 remove ref");
    // Gives up the script's hold on the new ped, so the game may remove him like any other. The
    // follow task therefore has to cope with his record disappearing.
    CommandByID(Command::MARK_CHAR_AS_NO_LONGER_NEEDED, newHandle);
    logger->Info("4 queue destroy");
    ped->QueueDestroy();
    logger->Info("5 ok");

    g_escortingPed = escorted;
    TopMessage::SetMessage(TranslateText("escort_to_cop_vehicle"));
    StartFollowTask(newHandle);
}

bool Escort::IsEscortingSomeone() { return g_escortingPed != nullptr; }

bool Escort::IsCarryingSomeone() { return g_carryingPed != nullptr; }

bool Escort::IsPedBeeingCarried(Ped* ped) { return ped != nullptr && ped == g_carryingPed; }

// Returns the first vehicle in the list whose checkpoint contains the carried ped; distances are
// not compared, so with two in range the list order decides. The 10 unit search only narrows down
// the candidates.
Vehicle* Escort::GetClosestOpenTrunk() {
    if (!Peds::IsValid(g_carryingPed)) return nullptr;
    const CVector at = g_carryingPed->GetPosition();
    for (Vehicle* vehicle : Vehicles::GetAllCarsInSphere(at, TRUNK_SEARCH_RADIUS)) {
        if (vehicle->escortCheckpoint != nullptr && vehicle->escortCheckpoint->IsInRange(at)) return vehicle;
    }
    return nullptr;
}

void Escort::OnPedDestroyed(Ped* ped) {
    if (ped == nullptr) return;
    // Only the pointers are compared and nothing is read from the record, so this works while the
    // record is being torn down.
    if (g_escortingPed == ped) g_escortingPed = nullptr;
    if (g_carryingPed == ped) g_carryingPed = nullptr;
}
