// The record the loader reads to learn who this mod is.
#pragma once

#include "bridge/aml_interface.h"

// Copies the texts (cut to their fields), lower-cases the id and parses the version numbers.
void FillModInfo(ModInfoRecord& record, const char* id, const char* name, const char* version, const char* author);

// The one record, exported for the loader.
extern ModInfoRecord* modinfo __attribute__((visibility("default")));
