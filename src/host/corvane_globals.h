// Process-wide state of the mod host. Everything here is touched on the game thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "bridge/aml_interface.h"
#include "host/common_types.h"
#include "host/menu_trell.h"
#include "world/event_listener.h"

extern IAML* aml;
extern IMenuTrell* menuTrell;

// Game library: load address (kept, never read) and handle.
extern uintptr_t pGTASA;
extern void* hGTASA;

// The game's pool conversions between script handles and game objects.
typedef int (*GetPedRefFunction)(void* gamePed);
typedef int (*GetVehicleRefFunction)(void* gameVehicle);
typedef void* (*GetPedFromRefFunction)(int handle);
typedef void* (*GetVehicleFromRefFunction)(int handle);
extern GetPedRefFunction GetPedRef;
extern GetVehicleRefFunction GetVehicleRef;
extern GetPedFromRefFunction GetPedFromRef;
extern GetVehicleFromRefFunction GetVehicleFromRef;

extern bool g_playerReady;
extern bool hasFirstUpdated;
extern uint32_t g_deltaTime;
extern CVector* g_playerPosition;
extern int g_lastPlayerVehicle;
extern std::vector<int> g_pedsToDestroy;
extern std::vector<int> g_vehiclesToDestroy;
extern CVector2D g_widgetsStartPosition;
extern CVector2D g_defaultMenuPosition;
extern std::vector<int> g_criminalSkins;
extern std::vector<int> g_stolenVehicleIds;

extern MenuTexture textureBlip;
extern MenuTexture textureCircle;
extern MenuTexture textureBigCircle;
extern MenuTexture texturePoliceDP;

extern E_EventListener<int> g_onPedEnterVehicle;
extern E_EventListener<int> g_onPedLeaveVehicle;
extern E_EventListener<int> g_onVehicleDestroy;

// Gives every global above its start value; run once by the load-time set-up.
void InitializeCorvaneGlobals();
