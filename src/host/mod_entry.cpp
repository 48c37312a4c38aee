/*
 * Brings the mod up in stages: static initialisers while the library loads, then OnModPreLoad for
 * the log, then OnModLoad for the menu library, settings, game symbols and main object. The stages
 * share globals such as aml, modData, menuTrell and corvane. OnModLoad uses modData and corvane
 * without a test, so it depends on the initialisers having run.
 */
#include "host/mod_entry.h"

#include <dlfcn.h>

#include <cstdio>
#include <exception>

#include "bridge/game_functions.h"
#include "bridge/opcode_caller.h"
#include "host/corvane.h"
#include "host/corvane_globals.h"
#include "host/logger.h"
#include "host/mod_info.h"
#include "settings/mod_data.h"

void* RequestLoaderInterface(const char* interfaceName) {
    // The handle is left open, which keeps the library loaded while its interfaces are in use.
    void* loader = dlopen("libAML.so", RTLD_NOW);
    if (loader == nullptr) return nullptr;
    auto getInterface = reinterpret_cast<GetInterfaceFunction>(dlsym(loader, "GetInterface"));
    if (getInterface == nullptr) return nullptr;
    return getInterface(interfaceName);
}

// The load-time set-up, in the one order that works: the loader interface first (the game
// functions and the data folder need it), the mod's own state after it, the main object last.
// Everything runs from this file's initialisers, in the order they are defined here.
namespace {

struct LoaderInterfaceBinding {
    LoaderInterfaceBinding() { aml = static_cast<IAML*>(RequestLoaderInterface("AMLInterface")); }
};

struct GameFunctionBinding {
    GameFunctionBinding() { BindGameFunctions(); }
};

struct GlobalsSetup {
    GlobalsSetup() { InitializeCorvaneGlobals(); }
};

struct ModInfoSetup {
    // modinfo is set to a static address before any dynamic initialiser runs, so it is valid here.
    // The id is stored as "com.corvane.trell", and the version gives 1, 1, 0 and build 0.
    ModInfoSetup() { FillModInfo(*modinfo, "com.Corvane.Trell", "Corvane Trell", "1.1.0", "CorvaneTeam"); }
};

// Prepares the private script record the game runs the mod's commands on.
struct OpcodeCallerStub {
    OpcodeCallerStub() { OpcodeCaller::PrepareScript(); }
};

struct ModDataSetup {
    ModDataSetup() { modData = new ModData("corvaneTrell"); }
};

struct MainObjectSetup {
    MainObjectSetup() { corvane = new Corvane(); }
};

// Moving one of these lines reorders the set-up; the order of the structs above has no effect.
LoaderInterfaceBinding s_loaderInterfaceBinding;
GameFunctionBinding s_gameFunctionBinding;
GlobalsSetup s_globalsSetup;
ModInfoSetup s_modInfoSetup;
OpcodeCallerStub g_OpcodeCallerStub;
ModDataSetup s_modDataSetup;
MainObjectSetup s_mainObjectSetup;

}  // namespace

static void _OnLoggerMessage(eLogPrio, const char* text) {
    // Until LoadMod has fetched menuTrell, lines reach the Android log only.
    if (text == nullptr || menuTrell == nullptr) return;
    static const char PREFIX[] = "Corvane: ";
    // The prefix without its terminator plus a full logger buffer, which already counts one: 9 +
    // 2048 = 2057 bytes, so the longest line fits uncut.
    char line[sizeof(PREFIX) - 1 + Logger::LINE_BUFFER_SIZE];
    std::snprintf(line, sizeof(line), "%s%s", PREFIX, text);
    menuTrell->DebugOutput(line);
}

// Uses aml and hGTASA without a test, so BindGameLibrary checks the first and sets the second
// before calling it.
template <typename Function>
static Function ResolveGameSymbol(const char* symbol) {
    return reinterpret_cast<Function>(aml->ResolveSymbol(hGTASA, symbol));
}

static void BindGameLibrary() {
    if (aml == nullptr) return;
    pGTASA = aml->GetLibAddress("libGTASA.so");
    hGTASA = aml->GetLibHandle("libGTASA.so");
    // These are mangled C++ names; this one is CPools::GetPedRef(CPed*). Nothing checks the cast,
    // so the function type must match the game's signature.
    GetPedRef = ResolveGameSymbol<GetPedRefFunction>("_ZN6CPools9GetPedRefEP4CPed");
    GetVehicleRef = ResolveGameSymbol<GetVehicleRefFunction>("_ZN6CPools13GetVehicleRefEP8CVehicle");
    GetPedFromRef = ResolveGameSymbol<GetPedFromRefFunction>("_ZN6CPools6GetPedEi");
    GetVehicleFromRef = ResolveGameSymbol<GetVehicleFromRefFunction>("_ZN6CPools10GetVehicleEi");
}

extern "C" ModInfoRecord* __GetModInfo() { return modinfo; }

extern "C" void OnModPreLoad() {
    // The tag is set first so that the line below already carries it.
    logger->SetTag("Corvane-RIVO");
    logger->Info("Mod Preload");
    logger->SetMessageCallback(_OnLoggerMessage);
}

static void LoadMod() {
    logger->Info("Mod loading...");

    menuTrell = static_cast<IMenuTrell*>(RequestLoaderInterface("menuTrell_v2"));
    // Loading stops here without the menu library: no settings are read, no game symbols are bound
    // and the main object is not started.
    if (menuTrell == nullptr) {
        logger->Error("MenuTrell interface was not found. Do you have it installed?");
        return;
    }

    modData->LoadSettings();

    logger->Info("Hooking...");
    // Must come before OnModLoad of the main object, so that the game's pool functions are bound
    // when it starts.
    BindGameLibrary();
    logger->Info("Hook OK!");

    logger->Info("Initializing corvane...");
    corvane->OnModLoad();
    logger->Info("Mod loaded");
}

extern "C" void OnModLoad() {
    // An exception must not leave this C entry point and unwind into the loader. It becomes a log
    // line, and the steps already done stay in effect.
    try {
        LoadMod();
    } catch (const std::exception& error) {
        logger->Error("Mod load failed: %s", error.what());
    } catch (...) {
        logger->Error("Mod load failed");
    }
}

extern "C" void OnGameCrash() {}
