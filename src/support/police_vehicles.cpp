#include "support/police_vehicles.h"

void PoliceVehicles::Initialize() {}
