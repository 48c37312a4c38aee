// Every window of the mod is made here, so they all share position and header colour.
#pragma once

#include <string>

#include "host/menu_trell.h"

IWindow* CreatePM_Window(std::string title, std::string name, float width);
