#include "support/backup_units.h"

std::vector<Vehicle*> BackupUnits::backupVehicles;

void BackupUnits::Initialize() {}

void BackupUnits::CheckIfVehiclesAreValid() {}

void BackupUnits::Update() {}

void BackupUnits::OnPostDrawRadar() {}

// Not built yet: the backup work fills these in.
void BackupUnits::SendQTH() {}

void BackupUnits::OpenSpawnBackupMenu() {}

void BackupUnits::SpawnHelicopterBackup() {}

void BackupUnits::SpawnMedicUnit(CVector) {}
