#include "support/checkpoints.h"

void Checkpoints::Update() {}
