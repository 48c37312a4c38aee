// The entry points the mod loader calls.
#pragma once

#include "bridge/aml_interface.h"

#define CORVANE_EXPORT __attribute__((visibility("default")))

extern "C" {
CORVANE_EXPORT ModInfoRecord* __GetModInfo();
CORVANE_EXPORT void OnModPreLoad();
CORVANE_EXPORT void OnModLoad();
CORVANE_EXPORT void OnGameCrash();
}

// Asks libAML.so's GetInterface for an interface; null when the library or the name is missing.
void* RequestLoaderInterface(const char* interfaceName);
