// Backup units called to the player. Not built yet: no unit is ever sent, the list stays empty
// and every operation here does nothing.
#pragma once

#include <vector>

#include "host/common_types.h"

class Vehicle;

class BackupUnits {
public:
    // Every backup car and helicopter created so far, in creation order.
    static std::vector<Vehicle*> backupVehicles;

    static void Initialize();
    static void CheckIfVehiclesAreValid();
    static void Update();
    static void OnPostDrawRadar();

    // Radio screens.
    static void SendQTH();
    static void OpenSpawnBackupMenu();
    static void SpawnHelicopterBackup();
    static void SpawnMedicUnit(CVector position);
};
