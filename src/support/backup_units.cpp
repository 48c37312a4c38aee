#include "support/backup_units.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <string>

#include "audio/audio_collection.h"
#include "audio/radio_sounds.h"
#include "bridge/command_ids.h"
#include "bridge/game_functions.h"
#include "bridge/model_loader.h"
#include "bridge/opcode_caller.h"
#include "bridge/script_commands.h"
#include "host/corvane_globals.h"
#include "host/logger.h"
#include "host/pm_window.h"
#include "host/texts.h"
#include "hud/bottom_message.h"
#include "settings/mod_data.h"
#include "support/ai_controller.h"
#include "support/ai_cop.h"
#include "support/ai_helicopter_cop.h"
#include "support/ai_medic.h"
#include "support/criminals.h"
#include "support/roads.h"
#include "world/peds.h"
#include "world/vehicles.h"

std::vector<Vehicle*> BackupUnits::backupVehicles;
// The handle each listed record had when it was added, kept for the comparison in
// CheckIfVehiclesAreValid.
std::map<Vehicle*, int> BackupUnits::s_refOfUnit;
CVector g_lastQTHPosition;
// Chooses the clip in SendQTH: the request for backup the first time, the road name afterwards.
// Update clears it once no suspect is left.
bool g_hasInformedRadio = false;
int32_t g_spawnUnitTimer = 0;

namespace {

const int MESSAGE_MS = 3000;
const double AUTOMATIC_UNITS_DISTANCE = 300.0;
const size_t AUTOMATIC_UNITS_MAX_BEFORE = 4;     // a fifth car may still come
const double CREWLESS_REMOVAL_DISTANCE = 300.0;  // as the officers remove a car left behind
const int AUTOMATIC_UNIT_INTERVAL_MS = 8000;
const float SPAWN_AHEAD = 120.0f;
const float HELICOPTER_HEIGHT = 100.0f;
const float MEDIC_SPAWN_OFFSET_X = 120.0f;
const int BACKUP_PED_TYPE = 23;
const int PISTOL_MODEL = 346;
const int PISTOL_WEAPON = 22;
const int PISTOL_AMMO = 100;
const int AMBULANCE_MODEL = 416;
const int PARAMEDIC_MODEL = 274;
const CRGBA BACKUP_BLIP_COLOR(0, 150, 255, 255);
const CRGBA AMBULANCE_BLIP_COLOR(255, 255, 0, 255);
const float SPAWN_MENU_WIDTH = 800.0f;
// The fade in RadarCircleAlpha divides by -80, the negated gap between these two distances, so
// changing either one means changing that divisor too.
const double CIRCLE_FULL_DISTANCE = 220.0;
const double CIRCLE_GONE_DISTANCE = 300.0;
const float CIRCLE_SIZE = 150.0f;

CVector ClosestCarNode(CVector point) {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    CommandByID(Command::GET_CLOSEST_CAR_NODE, point.x, point.y, point.z, &x, &y, &z);
    return CVector(x, y, z);
}

// The record of a ped or vehicle the mod has just created; the game may have reported it already.
Ped* RecordOfCreatedPed(int handle) {
    // A null from the registration leads to a lookup of the existing record. The result can still
    // be null.
    Ped* ped = Peds::RegisterPed(handle);
    return ped != nullptr ? ped : Peds::GetPed(handle);
}

// Works like the ped version above; callers have to cope with a null result.
Vehicle* RecordOfCreatedVehicle(int handle) {
    Vehicle* vehicle = Vehicles::RegisterVehicle(handle);
    return vehicle != nullptr ? vehicle : Vehicles::GetVehicle(handle);
}

// Driver and passengers in seats 0, 1, ... of the skin, `occupants` in all (at least the driver).
void CreateCrew(int vehicleRef, int skin, int occupants) {
    int driver = -1;
    CommandByID(Command::CREATE_CHAR_INSIDE_CAR, vehicleRef, BACKUP_PED_TYPE, skin, &driver);
    if (driver < 1) {
        logger->Error("BackupUnits: could not create the driver of vehicle %d", vehicleRef);
        return;
    }
    RecordOfCreatedPed(driver);
    // The driver is already counted, so 4 occupants fill seats 0, 1 and 2, and 1 occupant fills
    // none.
    for (int seat = 0; seat <= occupants - 2; ++seat) {
        int passenger = -1;
        CommandByID(Command::CREATE_CHAR_AS_PASSENGER, vehicleRef, BACKUP_PED_TYPE, skin, seat, &passenger);
        if (passenger < 1) {
            logger->Error("BackupUnits: no seat %d for a passenger in vehicle %d", seat, vehicleRef);
            // The first refused seat ends the filling; the crew created so far stays in the
            // vehicle.
            break;
        }
        RecordOfCreatedPed(passenger);
    }
}

void GivePistols(const std::vector<int>& handles) {
    for (int handle : handles) {
        // Loading takes frames; an officer may be gone by then.
        if (CommandByID(Command::DOES_CHAR_EXIST, handle))
            CommandByID(Command::GIVE_WEAPON_TO_CHAR, handle, PISTOL_WEAPON, PISTOL_AMMO);
    }
}

// One value of the system's random device. A platform whose library refuses the device must not
// take the game down with it: the clock seeds the draw then.
uint32_t RandomSeed() {
    try {
        std::random_device device("/dev/urandom");
        return device();
    } catch (const std::exception& error) {
        logger->Error("BackupUnits: no random device (%s); the clock seeds the unit choice", error.what());
        return static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
}

// A crew member who can still take the car away: he exists and is neither dead nor lying injured.
bool IsLivingCrewMember(int handle) {
    if (handle <= 0) return false;
    Ped* ped = Peds::GetPed(handle);
    if (ped != nullptr) return !ped->IsDeadOrInconcious();
    return CommandByID(Command::DOES_CHAR_EXIST, handle) && !CommandByID(Command::IS_CHAR_DEAD, handle);
}

bool HasLivingCrew(Vehicle* unit) {
    if (IsLivingCrewMember(unit->driverOwner)) return true;
    for (int owner : unit->passengerOwners) {
        if (IsLivingCrewMember(owner)) return true;
    }
    return false;
}

bool IsWrecked(Vehicle* unit) {
    int health = 0;
    CommandByID(Command::GET_CAR_HEALTH, unit->ref, &health);
    return health <= 0;
}

}  // namespace

void BackupUnits::Initialize() { InitializeRoads(); }

void BackupUnits::InitializeRoads() {
    // Without the mod data there is no path to the asset, so no roads are loaded.
    if (modData == nullptr) return;
    Roads::LoadFromFile(modData->GetFileFromAssets("roads/roads.dat"));
}

// In place: a steady frame allocates nothing. A record freed at the end of a frame may have its
// address taken by a vehicle the game reports before the next check; the handle the unit had
// tells the two apart.
void BackupUnits::DropInvalidUnits() {
    backupVehicles.erase(std::remove_if(backupVehicles.begin(), backupVehicles.end(),
                                        [](Vehicle* vehicle) {
                                            const auto known = s_refOfUnit.find(vehicle);
                                            const bool sameUnit =
                                                known == s_refOfUnit.end() ||
                                                (Vehicles::IsValid(vehicle) && known->second == vehicle->ref);
                                            if (Vehicles::IsValid(vehicle) && sameUnit) return false;
                                            if (known != s_refOfUnit.end()) s_refOfUnit.erase(known);
                                            return true;
                                        }),
                         backupVehicles.end());
}

// Runs first in the frame, before the vehicles' update mends a wrecked car's health.
void BackupUnits::CheckIfVehiclesAreValid() {
    DropInvalidUnits();
    RemoveUnitsWithoutCrew();
}

void BackupUnits::Update() {
    DropInvalidUnits();
    if (Criminals::GetCriminals().empty()) {
        g_lastQTHPosition = CVector();
        g_hasInformedRadio = false;
        return;
    }
    if (Distance(GetPlayerPosition(), g_lastQTHPosition) >= AUTOMATIC_UNITS_DISTANCE) return;
    if (CountUnitsWithCrew() > AUTOMATIC_UNITS_MAX_BEFORE) return;
    g_spawnUnitTimer += static_cast<int32_t>(g_deltaTime);
    if (g_spawnUnitTimer < AUTOMATIC_UNIT_INTERVAL_MS) return;
    // No unit is sent to a dead officer: he wakes up at a hospital, away from the reported point.
    if (CommandByID(Command::IS_CHAR_DEAD, GetPlayerPed())) return;
    g_spawnUnitTimer = 0;
    logger->Info("BackupUnits: SpawnRandomBackupUnit");
    SpawnBackupUnit(GetRandomUnitByChance(PoliceVehicles::vehicles));
}

// The officers remove their own car once it is left far behind; a car whose crew is all dead or
// lying injured has nobody to do it, so it goes here on the same terms, and at once when wrecked.
// Every unit listed is valid: the invalid ones have just been dropped.
void BackupUnits::RemoveUnitsWithoutCrew() {
    for (Vehicle* unit : backupVehicles) {
        if (HasLivingCrew(unit) || unit->IsPlayerInside()) continue;
        const bool wrecked = IsWrecked(unit);
        if (!wrecked && DistanceFromVehicle(unit->ref, GetPlayerPosition()) <= CREWLESS_REMOVAL_DISTANCE) continue;
        logger->Info("BackupUnits: removing unit %d without a living crew%s", unit->ref, wrecked ? " (wrecked)" : "");
        unit->ForEachOwner([](int owner) { g_pedsToDestroy.push_back(owner); });
        unit->QueueDestroy(true);
    }
}

// A car whose crew is gone brings no help: it does not hold up the next automatic unit.
size_t BackupUnits::CountUnitsWithCrew() {
    return static_cast<size_t>(std::count_if(backupVehicles.begin(), backupVehicles.end(), HasLivingCrew));
}

// True tells the caller to stop, and the player has then already been shown the reason.
bool BackupUnits::RefuseWithoutSuspects() {
    if (!Criminals::GetCriminals().empty()) return false;
    BottomMessage::SetMessage(TranslateText("error_no_suspects_found"), MESSAGE_MS);
    return true;
}

void BackupUnits::SendQTH() {
    logger->Info("BackupUnits: SendQTH");
    if (RefuseWithoutSuspects()) return;
    // Stored before any audio is looked up, so a missing clip does not keep the position from
    // being updated.
    g_lastQTHPosition = GetPlayerPosition();
    BottomMessage::SetMessage(TranslateText("qth_updated"), MESSAGE_MS);
    if (!g_hasInformedRadio) {
        IAudio* request = audioRequestBackup != nullptr ? audioRequestBackup->GetRandomAudio() : nullptr;
        if (request != nullptr) RadioSounds::PlayAudioNow(request);
    } else {
        PlayRoadName();
    }
    g_hasInformedRadio = true;
}

void BackupUnits::PlayRoadName() {
    const Road* road = Roads::Nearest(GetPlayerPosition());
    if (road == nullptr || road->audio == nullptr) return;
    IAudio* clip = road->audio->GetRandomAudio();
    // A road whose clip did not load stays silent rather than cutting the radio off.
    if (clip != nullptr) RadioSounds::PlayAudioNow(clip);
}

void BackupUnits::SpawnHelicopterBackup() {
    logger->Info("BackupUnits: SpawnHelicopterBackup");
    SpawnBackupUnit(GetRandomUnitByChance(PoliceVehicles::helicopters));
}

void BackupUnits::SpawnRandomBackupUnit() {
    logger->Info("BackupUnits: SpawnRandomBackupUnit");
    SpawnBackupUnit(GetRandomUnitByChance(PoliceVehicles::vehicles));
}

// Created and seeded at the first draw, then kept, so later draws continue one sequence instead of
// seeding again.
std::mt19937& BackupUnits::Generator() {
    static std::mt19937* s_generator = nullptr;
    if (s_generator == nullptr) s_generator = new std::mt19937(RandomSeed());
    return *s_generator;
}

// Draws in proportion to chance. The result points into the list, so it is usable only while the
// list is unchanged, and it is null when there is nothing to draw from.
PoliceVehicleData* BackupUnits::GetRandomUnitByChance(PoliceVehicleList& list) {
    if (list.empty()) return nullptr;
    float sum = 0.0f;
    for (const PoliceVehicleData& unit : list) sum += unit.chance;
    // Written as a negation so that a NaN sum is refused as well as zero or a negative one.
    if (!(sum > 0.0f)) return nullptr;
    const float r = std::uniform_real_distribution<float>(0.0f, sum)(Generator());
    float runningTotal = 0.0f;
    for (PoliceVehicleData& unit : list) {
        // With chances 50, 30 and 20 the sum is 100. A draw of 60 passes the first total of 50 and
        // stops at the second, 80, so the second unit is returned.
        runningTotal += unit.chance;
        if (runningTotal >= r) return &unit;
    }
    // Covers a draw that no running total reached, so a list with a positive sum always yields a
    // unit.
    return &list.back();
}

// The model id alone decides, whichever list or caller the vehicle came from.
bool BackupUnits::IsHelicopterModel(int model) {
    for (const PoliceVehicleData& helicopter : PoliceVehicles::helicopters) {
        if (helicopter.vehicleModelId == model) return true;
    }
    return false;
}

void BackupUnits::SpawnBackupUnit(PoliceVehicleData* unit) {
    logger->Info("BackupUnits: SpawnBackupUnit");
    // Null arrives here when the draw found an empty list or no positive chances.
    if (unit == nullptr) return;
    if (RefuseWithoutSuspects()) return;
    const bool helicopter = IsHelicopterModel(unit->vehicleModelId);

    float x = 0.0f, y = 0.0f, z = 0.0f;
    CommandByID(Command::GET_OFFSET_FROM_CHAR_IN_WORLD_COORDS, GetPlayerPed(), 0.0f, SPAWN_AHEAD, 0.0f, &x, &y, &z);
    // Helicopters start from the road node too and are then raised 100 units above it. The place
    // is fixed now, at the request, even if the player moves while the models load.
    CVector node = ClosestCarNode(CVector(x, y, z));
    if (helicopter) node.z += HELICOPTER_HEIGHT;

    // The definition is copied: the unit is made frames later, whatever happens to the list.
    const PoliceVehicleData definition = *unit;
    ModelLoader::AddModelToLoad(definition.vehicleModelId);
    ModelLoader::AddModelToLoad(definition.pedSkinId);
    ModelLoader::LoadAll([definition, node, helicopter]() { CreateUnit(definition, node, helicopter); });
}

void BackupUnits::CreateUnit(PoliceVehicleData unit, CVector node, bool helicopter) {
    int vehicleRef = -1;
    CommandByID(Command::CREATE_CAR, unit.vehicleModelId, node.x, node.y, node.z, &vehicleRef);
    if (vehicleRef < 1) {
        logger->Error("BackupUnits: could not create the vehicle of \"%s\" (model %d)", unit.name.c_str(),
                      unit.vehicleModelId);
        return;
    }
    Vehicle* vehicle = RecordOfCreatedVehicle(vehicleRef);
    // The crew has to be seated before AddVehicleAsBackup, which hands behaviours and pistols to
    // whoever is in the vehicle at that moment.
    CreateCrew(vehicleRef, unit.pedSkinId, unit.occupants);
    if (helicopter) {
        // The helicopter is created in mid-air, so its rotor is set to full speed straight away
        // instead of spinning up.
        CommandByID(Command::SET_HELI_BLADES_FULL_SPEED, vehicleRef);
        CommandByID(Command::SET_CAR_ENGINE_ON, vehicleRef, 1);
    }
    // False because the driver was created just above and needs no replacing. A null record is
    // turned away inside.
    AddVehicleAsBackup(vehicle, false);
}

void BackupUnits::AddVehicleAsBackup(Vehicle* vehicle, bool replaceDriver) {
    logger->Info("BackupUnits: AddVehicleAsBackup");
    if (vehicle == nullptr) return;
    const int oldDriver = vehicle->GetCurrentDriver();
    if (replaceDriver && oldDriver >= 1) {
        // The model is read while the old driver still exists, so that the replacement looks the
        // same. He is deleted before the new one is created because both need the driver's seat.
        int model = 0;
        CommandByID(Command::GET_CHAR_MODEL, oldDriver, &model);
        Ped* old = Peds::GetPed(oldDriver);
        if (old != nullptr) {
            old->DestroyImmediate();
        } else {
            // A driver without a record can only be removed by his handle.
            CommandByID(Command::DELETE_CHAR, oldDriver);
        }
        int newDriver = -1;
        CommandByID(Command::CREATE_CHAR_INSIDE_CAR, vehicle->ref, BACKUP_PED_TYPE, model, &newDriver);
        if (newDriver >= 1) RecordOfCreatedPed(newDriver);
    }
    logger->Info("Setup occupants");

    const bool helicopter = IsHelicopterModel(vehicle->GetModelId());
    // Read after the driver swap, so the list holds the new driver and not the deleted one.
    const std::vector<int> occupants = vehicle->GetCurrentOccupants();
    for (int occupant : occupants) {
        Ped* ped = Peds::GetPed(occupant);
        if (ped == nullptr) continue;
        AIPed* behaviour = helicopter ? static_cast<AIPed*>(new AIHelicopterCop()) : new AICop();
        // Attaching comes before Start because it fills in pedRef, which a behaviour needs to find
        // its ped.
        AIController::AddAIToPed(ped, behaviour);
        behaviour->Start();
    }
    // One load for the whole crew: every officer gets his pistol when it is in.
    ModelLoader::AddModelToLoad(PISTOL_MODEL);
    // Handles are captured instead of records, and GivePistols checks each one when the model is
    // in.
    ModelLoader::LoadAll([occupants]() { GivePistols(occupants); });

    vehicle->SetOwners();
    vehicle->ShowBlip(BACKUP_BLIP_COLOR);
    backupVehicles.push_back(vehicle);
    s_refOfUnit[vehicle] = vehicle->ref;
}

void BackupUnits::OpenSpawnBackupMenu() {
    IWindow* window = CreatePM_Window(TranslateText("window_spawn_backup"), "Spawn backup", SPAWN_MENU_WIDTH);
    if (window == nullptr) return;
    for (PoliceVehicleList* list : {&PoliceVehicles::vehicles, &PoliceVehicles::helicopters}) {
        for (const PoliceVehicleData& unit : *list) {
            const bool english = PlayerReadsEnglish() && !unit.nameEnglish.empty();
            window->AddButton((english ? unit.nameEnglish : unit.name).c_str(), [window, unit]() {
                // Closing the window frees this button's action, so the unit is copied out first.
                PoliceVehicleData chosen = unit;
                window->Close();
                SpawnBackupUnit(&chosen);
            });
        }
    }
    window->AddButton(("~y~" + TranslateText("close")).c_str(), [window]() { window->Close(); });
}

// Needs no suspects, unlike the police units. The start point is 120 units along the world's x
// axis from the incident, whichever way the player faces, moved to the nearest car node.
void BackupUnits::SpawnMedicUnit(CVector position) {
    const CVector node = ClosestCarNode(CVector(position.x + MEDIC_SPAWN_OFFSET_X, position.y, position.z));
    ModelLoader::AddModelToLoad(AMBULANCE_MODEL);
    ModelLoader::AddModelToLoad(PARAMEDIC_MODEL);
    ModelLoader::LoadAll([node, position]() {
        int ambulanceRef = -1;
        CommandByID(Command::CREATE_CAR, AMBULANCE_MODEL, node.x, node.y, node.z, &ambulanceRef);
        if (ambulanceRef < 1) {
            logger->Error("BackupUnits: could not create the ambulance");
            return;
        }
        Vehicle* ambulance = RecordOfCreatedVehicle(ambulanceRef);
        // Two occupants means a driver and one passenger in seat 0.
        CreateCrew(ambulanceRef, PARAMEDIC_MODEL, 2);
        if (ambulance == nullptr) return;
        // AIMedic waits for the vehicle's owners to finish, and a vehicle without owners counts as
        // finished at once.
        ambulance->SetOwners();
        ambulance->ShowBlip(AMBULANCE_BLIP_COLOR);
        for (int occupant : ambulance->GetCurrentOccupants()) {
            Ped* ped = Peds::GetPed(occupant);
            if (ped == nullptr) continue;
            auto* medic = new AIMedic();
            // Start copies this into the driver's drive task, so a later change would not redirect
            // the ambulance.
            medic->incidentPosition = position;
            AIController::AddAIToPed(ped, medic);
            medic->Start();
        }
    });
}

int BackupUnits::RadarCircleAlpha(double distance) {
    if (distance <= CIRCLE_FULL_DISTANCE) return 100;
    if (distance >= CIRCLE_GONE_DISTANCE) return 0;
    // Falls in a straight line between the two limits: at 240 it gives (20 / -80 + 1) * 100 = 75,
    // at 260 it gives 50.
    return static_cast<int>(((distance - CIRCLE_FULL_DISTANCE) / -80.0 + 1.0) * 100.0);
}

void BackupUnits::OnPostDrawRadar() {
    // Nothing is drawn until both the texture and the menu object exist.
    if (textureBigCircle == nullptr || menuTrell == nullptr) return;
    if (CRadar::TransformRealWorldPointToRadarSpace == nullptr) return;
    // Refreshed by this frame's update; drawing asks the game nothing more.
    const CVector player = g_playerPosition != nullptr ? *g_playerPosition : CVector();
    // Between 0 and 100, so it fits the byte it is cast to below, and even the strongest circle
    // stays translucent.
    const int alpha = RadarCircleAlpha(Distance(g_lastQTHPosition, player));
    CVector2D radarPoint;
    // The circle is centred on the player, not on the stored position; the distance between the
    // two affects only its alpha.
    CRadar::TransformRealWorldPointToRadarSpace(radarPoint, CVector2D(player.x, player.y));
    menuTrell->DrawRadarSprite(textureBigCircle, CRGBA(0, 150, 255, static_cast<uint8_t>(alpha)), radarPoint.x,
                               radarPoint.y, CIRCLE_SIZE, CIRCLE_SIZE);
}
