// Backup units called to the player. Filled in with the backup work.
#pragma once

#include <vector>

class Vehicle;

class BackupUnits {
public:
    // Every backup car and helicopter created so far, in creation order.
    static std::vector<Vehicle*> backupVehicles;

    static void Initialize();
    static void CheckIfVehiclesAreValid();
    static void Update();
    static void OnPostDrawRadar();
};
