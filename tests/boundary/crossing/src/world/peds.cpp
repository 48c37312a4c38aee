// The mod reaching into the platform, once by path and once relatively.
#include "world/ped.h"
#include "emulator/game/game.h"
#include "../../emulator/game/world.h"
