// A contract that leans on a mod header.
#pragma once
#include <string>
#include "host/logger.h"
