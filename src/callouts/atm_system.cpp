#include "callouts/atm_system.h"

void ATMSystem::Initialize() {}
