// Reaches into the mod twice: by the mod's own spelling and by its path in the tree.
#include "emulator/game/game.h"
#include "src/host/logger.h"
#include "world/ped.h"
