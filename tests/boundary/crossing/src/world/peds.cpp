// The mod reaching into the platform, once by path and once relatively.
#include "../../emulator/game/world.h"
#include "emulator/game/game.h"
#include "world/ped.h"
