#include "support/criminals.h"

void Criminals::CheckIfCriminalsAreValid() {}

void Criminals::Update() {}

bool Criminals::IsCriminal(Ped*) { return false; }
