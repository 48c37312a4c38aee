#include "host/corvane_globals.h"

// Scalars and pointers are constant-initialised here and set again by InitializeCorvaneGlobals at
// load time. The containers carry their start contents in their own definitions: the load-time
// set-up runs from another file, whose initialisation may come before or after this one, so it
// must never touch them.

IAML* aml = nullptr;
IMenuTrell* menuTrell = nullptr;

uintptr_t pGTASA = 0;
void* hGTASA = nullptr;

GetPedRefFunction GetPedRef = nullptr;
GetVehicleRefFunction GetVehicleRef = nullptr;
GetPedFromRefFunction GetPedFromRef = nullptr;
GetVehicleFromRefFunction GetVehicleFromRef = nullptr;

bool g_playerReady = false;
bool hasFirstUpdated = false;
uint32_t g_deltaTime = 0;
CVector* g_playerPosition = nullptr;
int g_lastPlayerVehicle = -1;
std::vector<int> g_pedsToDestroy;
std::vector<int> g_vehiclesToDestroy;
CVector2D g_widgetsStartPosition(450.0f, 50.0f);
CVector2D g_defaultMenuPosition(1200.0f, 540.0f);
std::vector<int> g_criminalSkins = {20, 18, 28, 66, 108};
std::vector<int> g_stolenVehicleIds = {405, 414, 440, 456, 461, 522, 482, 496, 499, 507};

MenuTexture textureBlip = nullptr;
MenuTexture textureCircle = nullptr;
MenuTexture textureBigCircle = nullptr;
MenuTexture texturePoliceDP = nullptr;

E_EventListener<int> g_onPedEnterVehicle;
E_EventListener<int> g_onPedLeaveVehicle;
E_EventListener<int> g_onVehicleDestroy;

void InitializeCorvaneGlobals() {
    menuTrell = nullptr;
    g_playerReady = false;
    hasFirstUpdated = false;
    g_deltaTime = 0;
    if (g_playerPosition == nullptr) g_playerPosition = new CVector(0.0f, 0.0f, 0.0f);
    g_lastPlayerVehicle = -1;
    g_widgetsStartPosition = CVector2D(450.0f, 50.0f);
    g_defaultMenuPosition = CVector2D(1200.0f, 540.0f);
}
