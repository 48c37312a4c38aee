#include "stops/pullover.h"

bool g_blockInteractions = false;

void Pullover::Update() {}

void Pullover::OnClickWidget() {}

int Pullover::FindAimingPed() { return -1; }

void Pullover::OpenPedMenu(Ped*) {}

void Pullover::OpenVehicleMenu(Vehicle*) {}
