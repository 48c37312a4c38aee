#include "support/criminals.h"

void Criminals::CheckIfCriminalsAreValid() {}

void Criminals::Update() {}

bool Criminals::IsCriminal(Ped*) { return false; }

Ped* Criminals::AddCriminal(Ped* ped) { return ped; }

void Criminals::RemoveCriminal(Ped*) {}
