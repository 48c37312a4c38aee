#include "stops/escort.h"

void Escort::Update() {}

bool Escort::IsCarryingSomeone() { return false; }

bool Escort::IsPedBeeingCarried(Ped*) { return false; }

void Escort::OpenCarryingPedOptions(Ped*) {}
