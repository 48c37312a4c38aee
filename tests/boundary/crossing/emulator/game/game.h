// A platform header that is allowed: its own files, a contract, system headers.
#pragma once
#include <cstdint>

#include "emulator/game/world.h"
#include "src/host/menu_trell.h"
