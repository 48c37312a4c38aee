#include "hud/world_widgets.h"

void UpdateWorldWidgets() {}
