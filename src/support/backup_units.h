// Backup units called to the player. Filled in with the backup work.
#pragma once

class BackupUnits {
public:
    static void Initialize();
    static void CheckIfVehiclesAreValid();
    static void Update();
    static void OnPostDrawRadar();
};
