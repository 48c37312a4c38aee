#include "support/backup_units.h"

void BackupUnits::Initialize() {}

void BackupUnits::CheckIfVehiclesAreValid() {}

void BackupUnits::Update() {}

void BackupUnits::OnPostDrawRadar() {}
