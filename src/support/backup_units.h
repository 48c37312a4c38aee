// Backup units called to the player: police cars and helicopters created on the road ahead and
// handed to the officers' behaviour, the ambulance, position reports over the radio, units that
// keep arriving while the player stays near the reported point, and the radar circle around it.
#pragma once

#include <map>
#include <random>
#include <vector>

#include "host/common_types.h"
#include "support/police_vehicles.h"

class Vehicle;

// Where the player was at the last position report; (0, 0, 0) while nobody is wanted.
extern CVector g_lastQTHPosition;
// The first report has gone out (the spoken backup request); later ones name the street.
extern bool g_hasInformedRadio;
extern int32_t g_spawnUnitTimer;

class BackupUnits {
public:
    // Every backup car and helicopter created so far, in creation order; not the ambulance.
    static std::vector<Vehicle*> backupVehicles;

    static void Initialize();
    static void InitializeRoads();
    // Drops the units that are gone and removes those left without a living crew.
    static void CheckIfVehiclesAreValid();
    static void Update();
    static void OnPostDrawRadar();

    // Radio screens.
    static void SendQTH();
    static void OpenSpawnBackupMenu();
    static void SpawnHelicopterBackup();
    static void SpawnMedicUnit(CVector position);

    static void PlayRoadName();
    static void SpawnRandomBackupUnit();
    static void SpawnBackupUnit(PoliceVehicleData* unit);
    // A definition drawn by its chance weight; null for an empty list or weights that add up to
    // nothing.
    static PoliceVehicleData* GetRandomUnitByChance(PoliceVehicleList& list);
    // Turns the vehicle and whoever sits in it into a backup unit.
    static void AddVehicleAsBackup(Vehicle* vehicle, bool replaceDriver);

    static bool IsHelicopterModel(int model);
    // The radar circle's alpha at this distance from the reported point: full to 220 m, none from
    // 300 m.
    static int RadarCircleAlpha(double distance);

private:
    // The handle each unit had when it joined, by its record.
    static std::map<Vehicle*, int> s_refOfUnit;

    static std::mt19937& Generator();
    static bool RefuseWithoutSuspects();
    static void DropInvalidUnits();
    static void RemoveUnitsWithoutCrew();
    static size_t CountUnitsWithCrew();
    static void CreateUnit(PoliceVehicleData unit, CVector node, bool helicopter);
};
