#include "callouts/biqueiras.h"

void Biqueiras::Initialize() {}
