#pragma once
#include "host/menu_trell.h"
