#include "support/backup_units.h"

std::vector<Vehicle*> BackupUnits::backupVehicles;

void BackupUnits::Initialize() {}

void BackupUnits::CheckIfVehiclesAreValid() {}

void BackupUnits::Update() {}

void BackupUnits::OnPostDrawRadar() {}
