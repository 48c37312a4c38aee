#include "world/vehicle.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "audio/radio_window.h"
#include "bridge/command_ids.h"
#include "bridge/opcode_caller.h"
#include "bridge/random_draws.h"
#include "bridge/script_commands.h"
#include "host/corvane_globals.h"
#include "host/logger.h"
#include "hud/world_widgets.h"
#include "settings/mod_data.h"
#include "stops/escort.h"
#include "stops/pullover.h"
#include "stops/trunk.h"
#include "support/checkpoints.h"
#include "support/police_vehicles.h"
#include "world/peds.h"
#include "world/vehicles.h"

namespace {

const float WIDGET_START_POSITION = 200.0f;
const float WIDGET_SIZE = 100.0f;
const double WIDGET_MAX_DISTANCE = 10.0;
// Must stay above REPAIR_INTERVAL_MS: a timer capped at or below it could never pass the repair
// test.
const int32_t TIMER_CAP_MS = 100000;
const int WRECKED_HEALTH = 299;
// Has to be higher than WRECKED_HEALTH, or a car just repaired would count as wrecked again.
const int REPAIRED_HEALTH = 350;
const int32_t REPAIR_INTERVAL_MS = 1000;

// Adds in 64 bits, since a large unsigned frame time could overflow a 32-bit sum, then clamps:
// 99990 plus 33 gives 100000, and the timer stays there.
int32_t AdvanceTimer(int32_t timer, uint32_t dt) {
    const int64_t advanced = int64_t(timer) + int64_t(dt);
    return static_cast<int32_t>(std::min<int64_t>(advanced, TIMER_CAP_MS));
}

// A ped that can still own a seat: it exists, has a record and is neither dead nor lying injured.
bool IsLivingTrackedPed(int handle) {
    if (!CommandByID(Command::DOES_CHAR_EXIST, handle)) return false;
    Ped* ped = Peds::GetPed(handle);
    return ped != nullptr && !ped->IsDeadOrInconcious();
}

// Visits the current occupants of the vehicle, driver first, until visit returns true; whether it
// did. The same walk as GetCurrentOccupants, without building the list.
template <typename Visit>
bool AnyOccupantOf(int vehicle, Visit visit) {
    int driver = 0;
    CommandByID(Command::GET_DRIVER_OF_CAR, vehicle, &driver);
    if (driver > 0 && visit(driver)) return true;
    int seatCount = 0;
    CommandByID(Command::GET_MAXIMUM_NUMBER_OF_PASSENGERS, vehicle, &seatCount);
    for (int seat = 0; seat < seatCount; ++seat) {
        if (CommandByID(Command::IS_CAR_PASSENGER_SEAT_FREE, vehicle, seat)) continue;
        int passenger = 0;
        CommandByID(Command::GET_CHAR_IN_CAR_PASSENGER_SEAT, vehicle, seat, &passenger);
        if (visit(passenger)) return true;
    }
    return false;
}

// Hands out the address of the list's own entry, not a copy, so the result is valid only as long
// as that entry stays where it is. The first match wins.
PoliceVehicleData* FindDefinitionOfModel(PoliceVehicleList& list, int model) {
    for (PoliceVehicleData& definition : list) {
        if (definition.vehicleModelId == model) return &definition;
    }
    return nullptr;
}

}  // namespace

// The handle is set before the body runs because the trunk, the button and the model query all use
// it.
Vehicle::Vehicle(int handle, void* gameVehicleObject) : ref(handle), gameVehicle(gameVehicleObject) {
    trunk = new Trunk(ref);
    CreateWidget();
    RollIrregularities();
    FindPoliceData();
}

Vehicle::~Vehicle() {
    logger->Info("deleting widgets");
    // The button's click handler holds this record's address, so the button must go when the
    // record does.
    if (widget != nullptr) widget->Remove();
    widget = nullptr;
    delete worldWidget;
    worldWidget = nullptr;
    logger->Info("deleting trunk");
    delete trunk;
    trunk = nullptr;
    logger->Info("deleting checkpoint");
    Checkpoints::DestroyCheckpoint(escortCheckpoint);
    escortCheckpoint = nullptr;
}

void Vehicle::CreateWidget() {
    // A record made before the menu or mod data is available simply has no button; Update checks
    // for that.
    if (menuTrell == nullptr || modData == nullptr) return;
    const std::string texture = modData->GetFile("assets/widgets/widget_frisk_car.png");
    widget = menuTrell->CreateWidget("", texture.c_str(), WIDGET_START_POSITION, WIDGET_START_POSITION, WIDGET_SIZE);
    if (widget == nullptr) return;
    widget->SetVisible(false);
    widget->SetTouchFlag(true);
    worldWidget = new WorldWidget(widget, -1, ref);
    widget->AddOnClick([this]() {
        // Exceptions are logged and stopped here so that none escapes into the menu library that
        // calls the handler.
        try {
            Pullover::OpenVehicleMenu(this);
        } catch (const std::exception& error) {
            logger->Error("vehicle widget click failed: %s", error.what());
        } catch (...) {
            logger->Error("vehicle widget click failed");
        }
    });
}

// The stolen roll comes first because the later ones depend on it. A draw of 30 swaps the plate of
// a stolen car (30 < 50) but not of any other (30 < 5 fails).
void Vehicle::RollIrregularities() {
    docs.stolen = RandomPercent() < 20;
    docs.docExpired = RandomPercent() < 20;
    swappedPlate = RandomPercent() < (docs.stolen ? 50 : 5);
    // A swapped plate keeps its own unrelated documents, which show nothing wrong.
    if (!swappedPlate) shownDocs = docs;
    // Rolled for stolen cars only; on any other the chassis number stays intact.
    if (docs.stolen) chassisErased = RandomPercent() <= 49;
}

// Helicopters are searched only when no ordinary unit matches. A model in neither list leaves
// policeData null, which marks the vehicle as not police for the escort checkpoint.
void Vehicle::FindPoliceData() {
    const int model = GetModelId();
    policeData = FindDefinitionOfModel(PoliceVehicles::vehicles, model);
    if (policeData == nullptr) policeData = FindDefinitionOfModel(PoliceVehicles::helicopters, model);
}

int Vehicle::GetModelId() {
    // The model is asked once and cached. A value below 1 counts as not read yet, so the query is
    // repeated on the next call.
    if (modelId < 1) CommandByID(Command::GET_CAR_MODEL, ref, &modelId);
    return modelId;
}

// A zero offset from the car, converted to world coordinates, is the car's own position.
CVector Vehicle::GetPosition() {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    CommandByID(Command::GET_OFFSET_FROM_CAR_IN_WORLD_COORDS, ref, 0.0f, 0.0f, 0.0f, &x, &y, &z);
    return CVector(x, y, z);
}

float Vehicle::GetSpeed() {
    float speed = 0.0f;
    CommandByID(Command::GET_CAR_SPEED, ref, &speed);
    return speed;
}

// Only stores the state; nothing is drawn here.
void Vehicle::ShowBlip(CRGBA color) {
    blipColor = color;
    blipVisible = true;
}

void Vehicle::HideBlip() { blipVisible = false; }

void Vehicle::RemoveBlips() {
    blipVisible = false;
    for (int occupant : GetCurrentOccupants()) {
        Ped* ped = Peds::GetPed(occupant);
        if (ped != nullptr) ped->HideBlip();
    }
}

// The markers ask this of every blipped car twice a frame, so the occupants are walked in place.
CRGBA Vehicle::GetBlipColor() {
    if (driverOwner > 0 && CommandByID(Command::DOES_CHAR_EXIST, driverOwner)) {
        Ped* owner = Peds::GetPed(driverOwner);
        if (owner != nullptr && owner->blipVisible) return owner->blipColor;
    }
    Ped* blipped = nullptr;
    AnyOccupantOf(ref, [&blipped](int occupant) {
        Ped* ped = Peds::GetPed(occupant);
        if (ped == nullptr || !ped->blipVisible) return false;
        blipped = ped;
        return true;
    });
    return blipped != nullptr ? blipped->blipColor : blipColor;
}

int Vehicle::GetCurrentDriver() {
    int driver = 0;
    CommandByID(Command::GET_DRIVER_OF_CAR, ref, &driver);
    return driver;
}

bool Vehicle::HasDriver() { return GetCurrentDriver() > 0; }

// Free seats are skipped, so a position in the result is not a seat number: with seat 0 free and
// seat 1 taken, the passenger is at index 0.
std::vector<int> Vehicle::GetCurrentPassengers() {
    std::vector<int> passengers;
    int seatCount = 0;
    CommandByID(Command::GET_MAXIMUM_NUMBER_OF_PASSENGERS, ref, &seatCount);
    for (int seat = 0; seat < seatCount; ++seat) {
        if (CommandByID(Command::IS_CAR_PASSENGER_SEAT_FREE, ref, seat)) continue;  // the seat is free
        int passenger = 0;
        CommandByID(Command::GET_CHAR_IN_CAR_PASSENGER_SEAT, ref, seat, &passenger);
        passengers.push_back(passenger);
    }
    return passengers;
}

std::vector<int> Vehicle::GetCurrentOccupants() {
    std::vector<int> occupants;
    const int driver = GetCurrentDriver();
    if (driver > 0) occupants.push_back(driver);
    for (int passenger : GetCurrentPassengers()) occupants.push_back(passenger);
    return occupants;
}

// Needs only the two handles, no record of either. The driver takes number 0, so passenger seats
// shift up by one: a ped in the game's passenger seat 2 yields 3.
int Vehicle::GetCurrentSeatOfPed(int vehicle, int ped) {
    int driver = 0;
    CommandByID(Command::GET_DRIVER_OF_CAR, vehicle, &driver);
    if (driver == ped) return 0;
    int seatCount = 0;
    CommandByID(Command::GET_MAXIMUM_NUMBER_OF_PASSENGERS, vehicle, &seatCount);
    for (int seat = 0; seat < seatCount; ++seat) {
        if (CommandByID(Command::IS_CAR_PASSENGER_SEAT_FREE, vehicle, seat)) continue;
        int passenger = 0;
        CommandByID(Command::GET_CHAR_IN_CAR_PASSENGER_SEAT, vehicle, seat, &passenger);
        if (passenger == ped) return seat + 1;
    }
    return -1;
}

// Answers from the remembered owners, not from where the ped sits now. The number follows the
// place in the list: the first passenger owner gets 1, the second 2. For a ped that is no owner,
// seat becomes -1 and the result is false.
bool Vehicle::GetSeatThatPedBelongs(int ped, int& seat) {
    if (ped == driverOwner) {
        seat = 0;
        return true;
    }
    for (size_t i = 0; i < passengerOwners.size(); ++i) {
        if (passengerOwners[i] == ped) {
            seat = static_cast<int>(i) + 1;
            return true;
        }
    }
    seat = -1;
    return false;
}

// Replaces the earlier owners entirely; an empty driver's seat clears the driver-owner. Only the
// driver's record is given ownedVehicle, not those of the passengers.
void Vehicle::SetOwners() {
    logger->Info("Vehicle::SetOwners");
    const int driver = GetCurrentDriver();
    if (driver > 0) {
        driverOwner = driver;
        Ped* ped = Peds::GetPed(driver);
        if (ped != nullptr) ped->ownedVehicle = ref;
    } else {
        driverOwner = -1;
    }
    passengerOwners = GetCurrentPassengers();
    TryInitializePedsInside();
}

std::vector<int> Vehicle::GetOwners() {
    std::vector<int> owners;
    ForEachOwner([&owners](int owner) { owners.push_back(owner); });
    return owners;
}

void Vehicle::ValidateOwners() {
    // With the game vehicle gone, the owners are left as they were.
    if (!CommandByID(Command::DOES_VEHICLE_EXIST, ref)) return;
    // Promotion runs before the pruning below. If the driver-owner is lost and the passengers are
    // A and B, both living, A becomes driver-owner and B moves up to index 0, which is seat 1.
    if (!IsLivingTrackedPed(driverOwner)) {
        driverOwner = -1;
        for (auto it = passengerOwners.begin(); it != passengerOwners.end(); ++it) {
            if (!IsLivingTrackedPed(*it)) continue;
            driverOwner = *it;
            // The lookup cannot return null here, because IsLivingTrackedPed has just found the
            // record.
            Peds::GetPed(driverOwner)->ownedVehicle = ref;
            passengerOwners.erase(it);
            // The erase invalidated the iterator, so the loop must end here.
            break;
        }
    }
    // In place: the backup crews validate their car's owners every frame.
    passengerOwners.erase(std::remove_if(passengerOwners.begin(), passengerOwners.end(),
                                         [](int owner) { return !IsLivingTrackedPed(owner); }),
                          passengerOwners.end());
}

void Vehicle::MakeOccupantsLeave() {
    for (int occupant : GetCurrentOccupants()) {
        Ped* ped = Peds::GetPed(occupant);
        if (ped != nullptr) ped->LeaveCar();
    }
}

// Sends each tracked owner to his remembered seat. GetOwners returns only peds that the seat
// lookup knows, so the seat is never -1 here.
void Vehicle::MakeOwnersEnter() {
    for (int owner : GetOwners()) {
        Ped* ped = Peds::GetPed(owner);
        if (ped == nullptr) continue;
        int seat = -1;
        GetSeatThatPedBelongs(owner, seat);
        ped->EnterVehicle(ref, seat);
    }
}

// The owner tests below walk the owners in place rather than through GetOwners: the backup crews
// ask them every frame, and a steady frame allocates nothing.
bool Vehicle::IsOwnerPresent(int owner) { return owner > 0 && CommandByID(Command::DOES_CHAR_EXIST, owner); }

// Asks the game seat by seat and stops at the first person found, without building the occupant
// list.
bool Vehicle::HasAnyOccupant() {
    if (GetCurrentDriver() > 0) return true;
    int seatCount = 0;
    CommandByID(Command::GET_MAXIMUM_NUMBER_OF_PASSENGERS, ref, &seatCount);
    for (int seat = 0; seat < seatCount; ++seat) {
        if (!CommandByID(Command::IS_CAR_PASSENGER_SEAT_FREE, ref, seat)) return true;
    }
    return false;
}

bool Vehicle::IsAllOwnersInside() {
    bool anyOwner = IsOwnerPresent(driverOwner);
    for (int owner : passengerOwners) anyOwner = IsOwnerPresent(owner) || anyOwner;
    // No existing owner, or an empty car, gives false rather than counting as everyone inside.
    // Owners who no longer exist are otherwise ignored.
    if (!anyOwner || !HasAnyOccupant()) return false;
    if (IsOwnerPresent(driverOwner) && !CommandByID(Command::IS_CHAR_IN_ANY_CAR, driverOwner)) return false;
    for (int owner : passengerOwners) {
        if (IsOwnerPresent(owner) && !CommandByID(Command::IS_CHAR_IN_ANY_CAR, owner)) return false;
    }
    return true;
}

bool Vehicle::IsAnyOwnersLeavingOrEnteringCar() {
    // Relies on the waiting flags in the ped's record, so an owner without a record counts as not
    // busy.
    auto busy = [](int owner) {
        if (!IsOwnerPresent(owner)) return false;
        Ped* ped = Peds::GetPed(owner);
        return ped != nullptr && (ped->waitingToLeaveVehicle || ped->waitingToEnterVehicle);
    };
    if (busy(driverOwner)) return true;
    for (int owner : passengerOwners) {
        if (busy(owner)) return true;
    }
    return false;
}

void Vehicle::TryInitializePedsInside() {
    if (pedsInitialized) return;
    // Set before the walk and never cleared here, so setup happens once per record, even if the
    // car was empty. People who get in later are not initialized by this method.
    pedsInitialized = true;
    for (int occupant : GetCurrentOccupants()) {
        Ped* ped = Peds::GetPed(occupant);
        if (ped != nullptr) ped->InitializeOnVehicle(ref);
    }
}

bool Vehicle::IsPlayerInside() { return GetVehiclePedIsUsing(GetPlayerPed()) == ref; }

bool Vehicle::IsPlayerVehicle() { return ref == g_lastPlayerVehicle || IsPlayerInside(); }

void Vehicle::QueueDestroy(bool withOccupants) {
    // Queues the handle only; the record stays usable for now. Occupants are read at this moment,
    // so anyone who gets in afterwards is not queued.
    g_vehiclesToDestroy.push_back(ref);
    if (!withOccupants) return;
    for (int occupant : GetCurrentOccupants()) {
        Ped* ped = Peds::GetPed(occupant);
        if (ped != nullptr) ped->QueueDestroy();
    }
}

void Vehicle::DestroyImmediate() {
    if (!CommandByID(Command::DOES_VEHICLE_EXIST, ref)) return;
    const int handle = ref;
    // The game's car is deleted while the record still exists; removing the record comes last
    // because no member may be touched after it.
    CommandByID(Command::DELETE_CAR, handle);
    Vehicles::RemoveVehicle(handle);  // this record is gone from here on
}

// The mod's records stay in their registries; only the game's hold on the car and its occupants
// changes.
void Vehicle::RemoveReferences() {
    CommandByID(Command::MARK_CAR_AS_NO_LONGER_NEEDED, ref);
    for (int occupant : GetCurrentOccupants()) CommandByID(Command::MARK_CHAR_AS_NO_LONGER_NEEDED, occupant);
}

void Vehicle::RepairIfWrecked() {
    int health = 0;
    CommandByID(Command::GET_CAR_HEALTH, ref, &health);
    // Both conditions must hold: health 299 or lower, and more than 1000 ms since the last repair.
    // At 1000 ms exactly it still waits. The timer starts at 0, so a new record also waits over a
    // second before its first repair.
    if (health > WRECKED_HEALTH || timeSinceRepair <= REPAIR_INTERVAL_MS) return;
    CommandByID(Command::SET_CAR_HEALTH, ref, REPAIRED_HEALTH);
    timeSinceRepair = 0;
    logger->Info("car health restored");
}

// While a suspect is carried, every police vehicle offers its trunk point as a checkpoint.
void Vehicle::UpdateEscortCheckpoint() {
    if (policeData == nullptr) return;
    // Once nobody is carried, the checkpoint is destroyed and the pointer cleared, so the next
    // escort creates a new one.
    if (!Escort::IsCarryingSomeone()) {
        if (escortCheckpoint != nullptr) {
            Checkpoints::DestroyCheckpoint(escortCheckpoint);
            escortCheckpoint = nullptr;
        }
        return;
    }
    // The offset is in the car's own axes, so the point turns with the car; by default it lies 4
    // units behind the centre.
    float x = 0.0f, y = 0.0f, z = 0.0f;
    CommandByID(Command::GET_OFFSET_FROM_CAR_IN_WORLD_COORDS, ref, escortOffset.x, escortOffset.y, escortOffset.z, &x,
                &y, &z);
    const CVector trunkPoint(x, y, z);
    if (escortCheckpoint == nullptr) escortCheckpoint = Checkpoints::CreateCheckpoint(trunkPoint);
    // One checkpoint is kept for the whole escort and moved on every update, so it follows a
    // moving car.
    escortCheckpoint->position = trunkPoint;
}

// Most cars of a street are only driving by: no button that may show, no occupants left to look
// at, no escort point to keep. Those are looked at every 100 ms only, for a wreck.
bool Vehicle::HasWorkEveryFrame() const {
    if (!pedsInitialized || pulledOver || g_canShowCarWidgetAnyTime) return true;
    if (worldWidget != nullptr && worldWidget->shown) return true;
    return policeData != nullptr && (escortCheckpoint != nullptr || Escort::IsCarryingSomeone());
}

// Only a car the player may deal with is near enough to matter, so only then is its place asked.
void Vehicle::UpdateWidget() {
    if (worldWidget == nullptr) return;
    const bool mayShow = pulledOver || g_canShowCarWidgetAnyTime;
    const CVector player = g_playerPosition != nullptr ? *g_playerPosition : CVector();
    worldWidget->Show(mayShow && DistanceFromVehicle(ref, player) < WIDGET_MAX_DISTANCE);
}

void Vehicle::Update() {
    timeAlive = AdvanceTimer(timeAlive, g_deltaTime);
    timeSinceRepair = AdvanceTimer(timeSinceRepair, g_deltaTime);
    const bool lifeCheck = m_lifeCheck.IsDue(g_deltaTime);
    if (!lifeCheck && !HasWorkEveryFrame()) return;
    if (!CommandByID(Command::DOES_VEHICLE_EXIST, ref)) return;

    UpdateWidget();
    if (!pedsInitialized) {
        logger->Info("initializing peds of vehicle, from update");
        TryInitializePedsInside();
    }
    if (lifeCheck) RepairIfWrecked();
    UpdateEscortCheckpoint();
}
