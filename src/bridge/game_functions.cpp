/*
 * Looks up two game functions by their mangled names through the loader and keeps them in static
 * pointers for the rest of the mod. The loader interface must be set before the first bind, since
 * later binds return at once.
 */
#include "bridge/game_functions.h"

#include "bridge/opcode_caller.h"
#include "host/corvane_globals.h"

CRunningScript::ProcessOneCommandFunction CRunningScript::FuncProxy_ProcessOneCommand = nullptr;
CRadar::TransformFunction CRadar::TransformRealWorldPointToRadarSpace = nullptr;

void* g_hMainGameLibrary = nullptr;

// Gives null when the loader or the library is absent, and RunCommand refuses commands while its
// pointer is null.
template <typename Function>
static Function ResolveGameFunction(const char* symbol) {
    void* library = GetMainGameLibrary();
    if (aml == nullptr || library == nullptr) return nullptr;
    return reinterpret_cast<Function>(aml->ResolveSymbol(library, symbol));
}

// Only a found handle is kept; after a null the loader is asked again on the next call.
void* GetMainGameLibrary() {
    if (g_hMainGameLibrary == nullptr && aml != nullptr) {
        g_hMainGameLibrary = aml->GetLibHandle("libGTASA.so");
    }
    return g_hMainGameLibrary;
}

void BindGameFunctions() {
    static bool s_bound = false;
    if (s_bound) return;
    s_bound = true;
    CRunningScript::FuncProxy_ProcessOneCommand =
        ResolveGameFunction<CRunningScript::ProcessOneCommandFunction>("_ZN14CRunningScript17ProcessOneCommandEv");
    CRadar::TransformRealWorldPointToRadarSpace = ResolveGameFunction<CRadar::TransformFunction>(
        "_ZN6CRadar35TransformRealWorldPointToRadarSpaceER9CVector2DRKS0_");
}
