#include "world/ped.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <exception>

#include "bridge/cleo_functions.h"
#include "bridge/command_ids.h"
#include "bridge/opcode_caller.h"
#include "bridge/random_draws.h"
#include "bridge/script_commands.h"
#include "host/corvane_globals.h"
#include "host/logger.h"
#include "hud/world_widgets.h"
#include "settings/mod_data.h"
#include "stops/escort.h"
#include "stops/frisk_window.h"
#include "stops/inventory_item_manager.h"
#include "stops/pullover.h"
#include "support/checkpoints.h"
#include "support/criminals.h"
#include "world/documents.h"
#include "world/names.h"
#include "world/peds.h"
#include "world/vehicle.h"
#include "world/vehicles.h"

namespace {

const float WIDGET_START_POSITION = 200.0f;
const float WIDGET_SIZE = 100.0f;
const double WIDGET_MAX_DISTANCE = 5.0;
const double INJURED_REMOVAL_DISTANCE = 200.0;
const int INJURED_REPLACEMENT_DELAY_MS = 6000;
const double VEHICLE_ENTRY_DISTANCE = 10.0;
const int VEHICLE_ENTRY_TIME_MS = 10000;

// A chance (0..1) as a whole percentage. Values far out of range are held to 0..100 first, so
// that they still mean "never" and "always" (converting them as they are is undefined).
int PercentOf(float chance) {
    const float percent = chance * 100.0f;
    // Written as a negation so that a chance that is not a number also ends here as 0 and does not
    // reach the cast.
    if (!(percent > 0.0f)) return 0;
    if (percent >= 100.0f) return 100;
    return static_cast<int>(percent);
}

// Uniform in 1..max.
int RandomAmount(int max) { return RandomBelow(max) + 1; }

int CurrentYear() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

void PlayHeldAnimation(int ped, const char* animation, const char* block, float blend, int lockFinalFrame) {
    PlayAnimationWhenLoaded(ped, animation, block, blend, 0, 0, 0, lockFinalFrame, -1);
}

// The game object's layout: a table pointer, the simple transform, then at offset 24 the pointer
// to the 4x4 matrix whose fourth row is the position the game reads back every frame.
const size_t MATRIX_POINTER_OFFSET = 24;
// Rows hold four floats, so the fourth row starts at 3 * 4 = 12: x is at 12, y at 13, z at 14.
const int MATRIX_POSITION_INDEX = 12;

float* MatrixOf(void* gameEntity) {
    if (gameEntity == nullptr) return nullptr;
    float* matrix = nullptr;
    // Copies the pointer's bytes, which avoids reading the object through an unrelated type. The
    // stored pointer can itself be null, so SetPosition tests the result.
    std::memcpy(&matrix, static_cast<char*>(gameEntity) + MATRIX_POINTER_OFFSET, sizeof(matrix));
    return matrix;
}

// Six seconds after a death: the dead ped gives way to a living copy of the same person lying
// injured on the ground, under a new handle.
void ReplaceWithInjuredCopy(int handle) {
    if (handle == GetPlayerPed()) return;
    // The ped or its record may have gone during the delay; then there is nobody left to copy.
    if (!CommandByID(Command::DOES_CHAR_EXIST, handle)) return;
    Ped* dead = Peds::GetPed(handle);
    if (dead == nullptr) return;

    int model = 0;
    CommandByID(Command::GET_CHAR_MODEL, handle, &model);
    const CVector position = dead->GetPosition();
    int copyHandle = -1;
    CommandByID(Command::CREATE_CHAR, static_cast<int>(PEDTYPE_CIVMALE), model, position.x, position.y, position.z,
                &copyHandle);
    if (copyHandle < 1) {
        logger->Error("injured copy of ped %d could not be made", handle);
        return;
    }
    Ped* copy = Peds::RegisterPed(copyHandle);
    // The game may already have reported the new ped.
    if (copy == nullptr) copy = Peds::GetPed(copyHandle);
    if (copy == nullptr) {
        logger->Error("injured copy of ped %d could not be made", handle);
        return;
    }

    // Done while the dead record still exists. The copied data includes mayBecomeInjured, already
    // false since HandleDeath, so a second death of this person makes no further copy.
    copy->CopyFrom(*dead);
    if (Criminals::IsCriminal(dead)) {
        Criminals::AddCriminal(copy);
        Criminals::RemoveCriminal(dead);
    }
    // These must follow CopyFrom, which would overwrite them with the dead ped's values.
    copy->surrendered = false;
    copy->willSurrender = true;
    copy->isInjured = true;
    copy->canInteract = false;
    PlayHeldAnimation(copyHandle, "crckdeth2", "CRACK", 10.0f, 1);

    CommandByID(Command::DELETE_CHAR, handle);
    Peds::RemovePed(handle);
    copy->SetPosition(CVector(position.x, position.y, position.z - 0.3f));
}

}  // namespace

Ped::Ped(int handle, void* gamePedObject) : ref(handle), gamePed(gamePedObject) {
    int health = 0;
    CommandByID(Command::GET_CHAR_HEALTH, ref, &health);
    // A ped that is already dead when its record is made is not turned into an injured copy.
    mayBecomeInjured = health > 0;
    const bool male = CommandByID(Command::IS_CHAR_MALE, ref);

    rg = randomRG();
    cpf = randomCPF();
    birthDate = randomBirthDate(1970, 2000);
    name = Names::GetName(male);
    cnhCategory = randomCatHab();
    const int year = CurrentYear();
    // The span covers 14 years, three of them before the current one, so a licence can already
    // have expired.
    cnhValidity = gerarValidadeCNH(year - 3, year + 10);
    if (RandomPercent() < 10) cnhCategory = "";

    TryInitializeInventory();

    wantedByJustice = RandomPercent() < PercentOf(CHANCE_BEEING_WANTED_BY_JUSTICE);
    if (wantedByJustice) {
        willSurrender = RandomPercent() < 40;
        // The kill draw is made just for a wanted ped that refuses to surrender.
        if (!willSurrender) willKillCops = RandomPercent() < PercentOf(CHANCE_CRIMINAL_KILL_COPS);
    } else {
        willSurrender = true;
    }

    UpdateSeatPosition();
}

Ped::~Ped() {
    DestroyOwnedObjects();
    // The escort keeps plain pointers to the suspects it handles.
    Escort::OnPedDestroyed(this);
}

// The checkpoint's action points at this record, so it must not outlive it.
void Ped::DestroyOwnedObjects() {
    // The pointers are reset because CopyFrom calls this on a record that lives on; the destructor
    // will run it again and must not release the same objects twice.
    if (widget != nullptr) widget->Remove();
    widget = nullptr;
    delete worldWidget;
    worldWidget = nullptr;
    Checkpoints::DestroyCheckpoint(backCheckpoint);
    backCheckpoint = nullptr;
}

void Ped::ShowBlip(CRGBA color) {
    blipColor = color;
    blipVisible = true;
}

void Ped::HideBlip() { blipVisible = false; }

void Ped::SetAnim(const std::string& newAnimName, const std::string& newAnimBlock) {
    animName = newAnimName;
    animBlock = newAnimBlock;
}

int Ped::GetCurrentCar() { return GetVehiclePedIsUsing(ref); }

// Just notes the handle: Update calls this from inside the record, which therefore must not be
// deleted on the spot.
void Ped::QueueDestroy() { g_pedsToDestroy.push_back(ref); }

CVector Ped::GetPosition() { return PedPosition(ref); }

// Writes straight into the game object's matrix, without a script command; when there is no matrix
// the ped stays where it is.
void Ped::SetPosition(CVector position) {
    float* matrix = MatrixOf(gamePed);
    if (matrix == nullptr) return;
    matrix[MATRIX_POSITION_INDEX] = position.x;
    matrix[MATRIX_POSITION_INDEX + 1] = position.y;
    matrix[MATRIX_POSITION_INDEX + 2] = position.z;
}

bool Ped::IsInAnyCar() { return CommandByID(Command::IS_CHAR_IN_ANY_CAR, ref); }

bool Ped::IsDriver() {
    const int car = GetVehiclePedIsUsing(ref);
    if (car == 0) return false;
    int driver = 0;
    CommandByID(Command::GET_DRIVER_OF_CAR, car, &driver);
    return driver == ref;
}

// Both fields become -1 for a ped on foot, so a call after it has got out loses the car it came
// from.
void Ped::UpdateSeatPosition() {
    logger->Info("UpdateSeatPosition");
    vehicle = -1;
    if (IsInAnyCar()) {
        vehicle = GetVehiclePedIsUsing(ref);
        seat = Vehicle::GetCurrentSeatOfPed(vehicle, ref);
    } else {
        seat = -1;
    }
}

// Seat 0 is the driver's and a negative seat means none. The wanted seat and vehicle are stored
// before the checks, so they stay set even when the order is refused. The ped first walks towards
// the car; the order to get in is given once it is near, or dropped if ped or car has gone.
void Ped::EnterVehicle(int vehicleRef, int seatIndex) {
    seat = seatIndex;
    vehicle = vehicleRef;
    if (!CommandByID(Command::DOES_VEHICLE_EXIST, vehicleRef)) return;
    if (IsInAnyCar()) {
        logger->Info("~r~cant enter vehicle: already in one");
        return;
    }
    if (seatIndex < 0) {
        logger->Info("~r~cant enter vehicle: seat is NONE");
        return;
    }

    // Forgetting the animation keeps PerformAnims from starting it again once the ped is seated.
    ClearAnim();
    CommandByID(Command::CLEAR_CHAR_TASKS, ref);
    // From here PerformAnims stands aside, as its task clearing would cancel the walk, and
    // ReportVehicleChanges watches for the ped to be inside.
    waitingToEnterVehicle = true;

    float x = 0.0f, y = 0.0f, z = 0.0f;
    CommandByID(Command::GET_OFFSET_FROM_CAR_IN_WORLD_COORDS, vehicleRef, 0.0f, 0.0f, 0.0f, &x, &y, &z);
    CommandByID(Command::TASK_GO_STRAIGHT_TO_COORD, ref, x, y, z, 6, -1);

    // Handles, not pointers: either record may be gone when the test runs.
    const int pedRef = ref;
    auto bothValid = [pedRef, vehicleRef]() {
        return Peds::IsValid(Peds::GetPed(pedRef)) && Vehicles::IsValid(Vehicles::GetVehicle(vehicleRef));
    };
    CleoFunctions::AddWaitForFunction(
        "fn",
        [pedRef, vehicleRef, bothValid]() {
            // Returning true ends the wait when the ped or car is gone; the second function makes
            // the same test and then does nothing.
            if (!bothValid()) return true;
            const CVector pedPosition = PedPosition(pedRef);
            return DistanceFromVehicle(vehicleRef, pedPosition) < VEHICLE_ENTRY_DISTANCE;
        },
        [pedRef, vehicleRef, seatIndex, bothValid]() {
            if (!bothValid()) return;
            CommandByID(Command::SET_CHAR_STAY_IN_CAR_WHEN_JACKED, pedRef, 1);
            // The passenger command counts its seats from 0 without the driver's: seat 1 here is
            // passenger seat 0, seat 3 is passenger seat 2.
            if (seatIndex == 0) {
                CommandByID(Command::TASK_ENTER_CAR_AS_DRIVER, pedRef, vehicleRef, VEHICLE_ENTRY_TIME_MS);
            } else {
                CommandByID(Command::TASK_ENTER_CAR_AS_PASSENGER, pedRef, vehicleRef, VEHICLE_ENTRY_TIME_MS,
                            seatIndex - 1);
            }
        });
}

void Ped::EnterPreviousVehicle() {
    logger->Info("enter previous vehicle");
    Vehicle* previous = Vehicles::GetVehicle(vehicle);
    if (previous == nullptr) {
        logger->Info("~r~no valid vehicle");
        return;
    }
    // The owners are checked first, since the seat to return to comes from them and not from the
    // stored seat field.
    previous->ValidateOwners();
    int ownSeat = -1;
    if (previous->GetSeatThatPedBelongs(ref, ownSeat)) {
        EnterVehicle(vehicle, ownSeat);
    } else {
        logger->Info("~r~ped does not belong to vehicle");
    }
}

void Ped::LeaveCar() {
    if (!IsInAnyCar()) return;
    // Must run while the ped is still inside, so that vehicle keeps the car EnterPreviousVehicle
    // will look for.
    UpdateSeatPosition();
    waitingToLeaveVehicle = true;
    CommandByID(Command::TASK_LEAVE_ANY_CAR, ref);
}

void Ped::StartDrivingRandomly() {
    if (!IsInAnyCar() || !IsDriver()) return;
    const int car = GetVehiclePedIsUsing(ref);
    CommandByID(Command::MARK_CAR_AS_NO_LONGER_NEEDED, car);
    CommandByID(Command::SET_CAR_ENGINE_ON, car, 1);
    CommandByID(Command::SET_CAR_DRIVING_STYLE, car, 0);
    CommandByID(Command::CAR_WANDER_RANDOMLY, car);
    CommandByID(Command::SET_CAR_CRUISE_SPEED, car, 20.0f);
}

// Restarting the animation whenever it has ended keeps it looping.
void Ped::PerformAnims() {
    // Clearing the tasks below would cancel getting in or out, and an injured ped has to keep its
    // lying pose.
    if (waitingToLeaveVehicle || waitingToEnterVehicle || isInjured) return;
    if (animName.empty()) return;
    if (IsPerformingAnimation(animName)) return;
    CommandByID(Command::CLEAR_CHAR_TASKS, ref);
    PlayHeldAnimation(ref, animName.c_str(), animBlock.c_str(), 4.0f, 1);
}

bool Ped::IsPerformingAnimation(const std::string& animation) {
    return CommandByID(Command::IS_CHAR_PLAYING_ANIM, ref, animation.c_str());
}

// Emptying the names matters as much as stopping the animation: PerformAnims would otherwise start
// it again.
void Ped::ClearAnim() {
    animName.clear();
    animBlock.clear();
    ClearPedAnimations(ref);
}

void Ped::SetCanDoHandsup() {
    SetAnim("handsup", "PED");
    PerformAnims();
}

void Ped::Reanimate() {
    ClearAnim();
    // Cleared before SetCanDoHandsup, since PerformAnims does nothing for an injured ped.
    isInjured = false;
    if (Criminals::IsCriminal(this)) {
        surrendered = true;
        SetCanDoHandsup();
    } else {
        blipVisible = false;
        canInteract = false;
        CommandByID(Command::MARK_CHAR_AS_NO_LONGER_NEEDED, ref);
    }
}

bool Ped::IsDeadOrInconcious() {
    if (!CommandByID(Command::DOES_CHAR_EXIST, ref)) return true;
    if (CommandByID(Command::IS_CHAR_DEAD, ref)) return true;
    return isInjured;
}

void Ped::DestroyImmediate() {
    if (!CommandByID(Command::DOES_CHAR_EXIST, ref)) return;
    const int handle = ref;
    Peds::RemovePed(handle);  // this record is gone from here on
    CommandByID(Command::DELETE_CHAR, handle);
}

void Ped::TryInitializeInventory() {
    if (inventory.initialized) return;
    inventory.initialized = true;
    for (const auto& [key, definition] : InventoryItemManager::itemDefinitions) {
        if (definition->flags.find("can_spawn_on_any_ped") == std::string::npos) continue;
        // Any chance beyond 0..1 means never or always; held first, so that the float conversion
        // of a huge number from a data file stays defined.
        const int threshold = PercentOf(static_cast<float>(std::clamp(definition->chance, -2.0, 2.0)));
        if (RandomPercent() >= threshold) continue;
        // An amount needs a positive bound; a definition without one gives nothing.
        if (definition->maxAmount < 1) continue;
        inventory.AddItem(key, RandomAmount(definition->maxAmount));
    }
}

void Ped::CompleteFromLoadedData() {
    if (Names::IsFallbackName(name)) name = Names::GetName(CommandByID(Command::IS_CHAR_MALE, ref));
    if (inventory.items.empty()) {
        // TryInitializeInventory returns at once for an inventory marked initialized, so the mark
        // is taken off to allow a new draw, which may again give nothing.
        inventory.initialized = false;
        TryInitializeInventory();
    }
}

// For an irregular car (stolen, plate swapped or chassis number erased) one decision is drawn and
// written to the occupants that have a record, replacing what their constructors drew. For any
// other car the flags stay as they were.
void Ped::InitializeOnVehicle(int vehicleRef) {
    logger->Info("[InitializeOnVehicle] START vehicleRef=%d", vehicleRef);
    Vehicle* car = Vehicles::GetVehicle(vehicleRef);
    logger->Info("[InitializeOnVehicle] GetVehicle result=%p", static_cast<void*>(car));
    if (car == nullptr) {
        LOGE("[InitializeOnVehicle] ERROR: vehicle is null");
        return;
    }

    logger->Info("[InitializeOnVehicle] stolen=%d swappedPlate=%d chassisErased=%d", car->docs.stolen ? 1 : 0,
                 car->swappedPlate ? 1 : 0, car->chassisErased ? 1 : 0);
    if (car->docs.stolen || car->swappedPlate || car->chassisErased) {
        logger->Info("[InitializeOnVehicle] Vehicle is irregular");
        const std::vector<int> occupants = car->GetCurrentOccupants();
        logger->Info("[InitializeOnVehicle] GetCurrentOccupants count=%zu", occupants.size());
        const bool surrender = RandomPercent() < PercentOf(CHANCE_RUNNING_AWAY_WHEN_VEHICLE_IRREGULAR);
        logger->Info("[InitializeOnVehicle] willSurrender=%d", surrender ? 1 : 0);
        // Stays false when they surrender, and is written all the same, so an earlier intention to
        // kill is cleared.
        bool kill = false;
        if (!surrender) {
            logger->Info("[InitializeOnVehicle] Calculating willKillCops");
            kill = RandomPercent() < PercentOf(CHANCE_CRIMINAL_KILL_COPS);
            logger->Info("[InitializeOnVehicle] willKillCops=%d", kill ? 1 : 0);
        }
        for (int occupant : occupants) {
            logger->Info("[InitializeOnVehicle] Processing pedRef=%d", occupant);
            Ped* ped = Peds::GetPed(occupant);
            logger->Info("[InitializeOnVehicle] GetPed result=%p", static_cast<void*>(ped));
            if (ped == nullptr) {
                LOGE("[InitializeOnVehicle] ERROR: ped is null ref=%d", occupant);
                continue;
            }
            logger->Info("[InitializeOnVehicle] Setting flags ped=%p", static_cast<void*>(ped));
            ped->willSurrender = surrender;
            ped->willKillCops = kill;
            logger->Info("[InitializeOnVehicle] Flags set ped=%p", static_cast<void*>(ped));
        }
    }
    logger->Info("[InitializeOnVehicle] END vehicleRef=%d", vehicleRef);
}

void Ped::OnEnterBackCheckpoint() {
    logger->Info("entrou no checkpoint");
    // The checkpoint is not deleted here, because this runs as its own onEnter callback;
    // UpdateBackCheckpoint removes it on the next update once it sees the flag off.
    backCheckpointEnabled = false;
    if (!friskOnBackCheckpoint) return;

    const int player = GetPlayerPed();
    const int pedRef = ref;
    CleoFunctions::AddWaitFunction(100, [player, pedRef]() {
        // Without the ped there is no place behind it: the player would be sent to nowhere.
        if (!Peds::IsValid(Peds::GetPed(pedRef))) {
            logger->Info("Ped: the ped %d is gone, no frisk pose", pedRef);
            return;
        }
        float heading = 0.0f;
        CommandByID(Command::GET_CHAR_HEADING, pedRef, &heading);
        const CVector behind = PedOffset(pedRef, 0.0f, -1.0f, 0.0f);
        CommandByID(Command::SET_CHAR_COORDINATES, player, behind.x, behind.y, behind.z - 1.0f);
        // The player stands one unit behind the ped and faces the same way, towards its back.
        CommandByID(Command::SET_CHAR_HEADING, player, heading);
        CommandByID(Command::FREEZE_CHAR_POSITION, player, 1);
        PlayHeldAnimation(player, "hndshkfa_swt", "gangs", 2.0f, 0);
    });
    CleoFunctions::AddWaitFunction(3000, [player, pedRef]() {
        // Comes before the record test, so the player is released even when the ped has gone.
        CommandByID(Command::FREEZE_CHAR_POSITION, player, 0);
        // The record may have gone in the three seconds; the window needs a live one.
        Ped* ped = Peds::GetPed(pedRef);
        if (ped != nullptr) FriskWindow::OpenForPed(ped);
    });
}

// Takes over the other person's data while this record keeps its own handle and game object. The
// fields are copied one by one, so a field added to Ped has to be listed here too or the injured
// copy loses it.
void Ped::CopyFrom(const Ped& other) {
    const int ownRef = ref;
    void* ownGamePed = gamePed;
    DestroyOwnedObjects();

    mayBecomeInjured = other.mayBecomeInjured;
    animName = other.animName;
    animBlock = other.animBlock;
    waitingToLeaveVehicle = other.waitingToLeaveVehicle;
    waitingToEnterVehicle = other.waitingToEnterVehicle;
    surrendered = other.surrendered;
    willSurrender = other.willSurrender;
    willKillCops = other.willKillCops;
    isInjured = other.isInjured;
    canInteract = other.canInteract;
    arrested = other.arrested;
    rgShown = other.rgShown;
    wantedByJustice = other.wantedByJustice;
    blipColor = other.blipColor;
    blipVisible = other.blipVisible;
    backCheckpointEnabled = other.backCheckpointEnabled;
    friskOnBackCheckpoint = other.friskOnBackCheckpoint;
    seat = other.seat;
    vehicle = other.vehicle;
    ownedVehicle = other.ownedVehicle;
    rg = other.rg;
    cpf = other.cpf;
    birthDate = other.birthDate;
    name = other.name;
    cnhCategory = other.cnhCategory;
    cnhValidity = other.cnhValidity;
    inventory = other.inventory;
    attended = other.attended;
    medicPatient = other.medicPatient;
    medicDone = other.medicDone;

    // The other record still owns its button and checkpoint; this one makes its own when it next
    // updates.
    ref = ownRef;
    gamePed = ownGamePed;
    widget = nullptr;
    worldWidget = nullptr;
    backCheckpoint = nullptr;

    // This record takes the other's place among the car's owners only where the other still is
    // one: the owners may have changed since (a passenger promoted when the driver died).
    Vehicle* owned = Vehicles::GetVehicle(ownedVehicle);
    if (owned == nullptr) return;
    if (owned->driverOwner == other.ref) owned->driverOwner = ref;
    auto& owners = owned->passengerOwners;
    const auto found = std::find(owners.begin(), owners.end(), other.ref);
    if (found != owners.end()) {
        // Every entry of the old handle goes and the new one joins at the end: {5, 7, 9} with 7
        // replaced by 20 becomes {5, 9, 20}.
        owners.erase(std::remove(owners.begin(), owners.end(), other.ref), owners.end());
        owners.push_back(ref);
    }
}

// backCheckpointEnabled is the request and the pointer the state: turned off, the checkpoint is
// removed; turned on, it is made if missing and moved to two units behind the ped on each update.
void Ped::UpdateBackCheckpoint() {
    if (!backCheckpointEnabled) {
        if (backCheckpoint != nullptr) {
            Checkpoints::DestroyCheckpoint(backCheckpoint);
            backCheckpoint = nullptr;
        }
        return;
    }
    const CVector behind = PedOffset(ref, 0.0f, -2.0f, 0.0f);
    if (backCheckpoint == nullptr) {
        backCheckpoint = Checkpoints::CreateCheckpoint(behind);
        backCheckpoint->onEnter = [this]() { OnEnterBackCheckpoint(); };
    }
    backCheckpoint->position = behind;
    // Last step, after the move: entering runs OnEnterBackCheckpoint, which switches the flag off.
    if (g_playerPosition != nullptr) backCheckpoint->CheckEntered(*g_playerPosition);
}

void Ped::CreateWidget() {
    // Nothing is made until the menu and mod data exist; UpdateWidget tries again at the next
    // update.
    if (menuTrell == nullptr || modData == nullptr) return;
    const std::string texture = modData->GetFile("assets/widgets/widget_pullover.png");
    widget = menuTrell->CreateWidget("", texture.c_str(), WIDGET_START_POSITION, WIDGET_START_POSITION, WIDGET_SIZE);
    if (widget == nullptr) return;
    widget->SetTouchFlag(true);
    widget->SetVisible(false);
    worldWidget = new WorldWidget(widget, ref, -1);
    widget->AddOnClick([this]() {
        // No exception may pass from here into the menu code that calls the click function.
        try {
            if (Escort::IsPedBeeingCarried(this)) {
                Escort::OpenCarryingPedOptions(this);
            } else {
                Pullover::OpenPedMenu(this);
            }
        } catch (const std::exception& error) {
            logger->Error("ped widget click failed: %s", error.what());
        } catch (...) {
            logger->Error("ped widget click failed");
        }
    });
}

// Only a ped the player may deal with is near enough to matter, so only then is its place asked.
void Ped::UpdateWidget() {
    if (widget == nullptr) CreateWidget();
    if (worldWidget == nullptr) return;
    const bool mayShow = canInteract && !g_blockInteractions;
    worldWidget->Show(mayShow && DistanceToPlayer() < WIDGET_MAX_DISTANCE);
}

void Ped::HandleDeath() {
    if (!mayBecomeInjured || !CREATE_INJURED_PED) return;
    // The player comes back from a death with the same ped: his record must never lie injured.
    if (ref == GetPlayerPed()) return;
    mayBecomeInjured = false;
    isInjured = true;
    for (int car : {ownedVehicle, vehicle}) {
        if (!CommandByID(Command::DOES_VEHICLE_EXIST, car)) continue;
        Vehicle* record = Vehicles::GetVehicle(car);
        if (record != nullptr) record->ValidateOwners();
    }
    const int handle = ref;
    CleoFunctions::AddWaitFunction(INJURED_REPLACEMENT_DELAY_MS, [handle]() { ReplaceWithInjuredCopy(handle); });
}

// A listener may remove this very record; false then, and the record must not be touched again.
bool Ped::ReportVehicleChanges() {
    // Read first, because ref cannot be read once a listener has removed the record.
    const int handle = ref;
    if (waitingToLeaveVehicle && !IsInAnyCar()) {
        // Cleared before Emit, since the record must not be touched afterwards if a listener has
        // removed it.
        waitingToLeaveVehicle = false;
        logger->Info("~y~Ped left the vehicle");
        logger->Info("emitting");
        g_onPedLeaveVehicle.Emit(handle);
        logger->Info("emited");
        // Compares addresses without reading the record, which may be freed by now.
        if (Peds::GetPed(handle) != this) return false;
    }
    if (waitingToEnterVehicle && IsInAnyCar()) {
        waitingToEnterVehicle = false;
        logger->Info("~y~Ped entered the vehicle");
        g_onPedEnterVehicle.Emit(handle);
        if (Peds::GetPed(handle) != this) return false;
    }
    return true;
}

// Most peds of a street are doing nothing the mod follows: no animation to keep, no button that
// may show, no car to enter or leave, not lying injured. Those are looked at every 100 ms only.
bool Ped::HasWorkEveryFrame() const {
    return !animName.empty() || backCheckpointEnabled || backCheckpoint != nullptr || worldWidget == nullptr ||
           worldWidget->shown || canInteract || waitingToLeaveVehicle || waitingToEnterVehicle || isInjured;
}

double Ped::DistanceToPlayer() {
    const CVector player = g_playerPosition != nullptr ? *g_playerPosition : CVector();
    return Distance(GetPosition(), player);
}

void Ped::Update() {
    const bool lifeCheck = m_lifeCheck.IsDue(g_deltaTime);
    if (!lifeCheck && !HasWorkEveryFrame()) return;
    // The game counts a ped that is gone as dead: one question answers both in most frames.
    const bool dead = lifeCheck && CommandByID(Command::IS_CHAR_DEAD, ref);
    if ((dead || !lifeCheck) && !CommandByID(Command::DOES_CHAR_EXIST, ref)) return;

    PerformAnims();
    UpdateBackCheckpoint();
    UpdateWidget();
    if (dead) HandleDeath();
    if (!ReportVehicleChanges()) return;
    if (isInjured && DistanceToPlayer() > INJURED_REMOVAL_DISTANCE) QueueDestroy();
}
