// Game functions reached by their symbol names in the game library.
#pragma once

#include <cstdint>

#include "host/common_types.h"

struct ScriptRecord;

struct CRunningScript {
    // Executes the command at the record's instruction pointer; returns the game's status.
    typedef int8_t (*ProcessOneCommandFunction)(ScriptRecord* script);
    static ProcessOneCommandFunction FuncProxy_ProcessOneCommand;
};

struct CRadar {
    // Converts a world point (x, y) into radar space, written into the first argument.
    typedef void (*TransformFunction)(CVector2D& radarPoint, const CVector2D& worldPoint);
    static TransformFunction TransformRealWorldPointToRadarSpace;
};

// Handle of the game library, asked of the loader on first need.
extern void* g_hMainGameLibrary;

void* GetMainGameLibrary();
// Binds the two functions above; runs its work only once however often it is called.
void BindGameFunctions();
