#include "support/ai_controller.h"

void AIController::Update() {}
