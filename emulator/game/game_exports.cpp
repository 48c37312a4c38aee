// The game functions the mod binds by their mangled names. The classes are our own, declared in
// the global namespace with the game's names, so that their members mangle to the game's symbols.
#include <cstdint>

#include "emulator/game/game.h"

struct CVector2D {
    float x;
    float y;
};

class CPed;
class CVehicle;

class CRunningScript {
public:
    int8_t ProcessOneCommand();
};

class CRadar {
public:
    static void TransformRealWorldPointToRadarSpace(CVector2D& out, const CVector2D& in);
};

class CPools {
public:
    static int GetPedRef(CPed* ped);
    static int GetVehicleRef(CVehicle* vehicle);
    static CPed* GetPed(int handle);
    static CVehicle* GetVehicle(int handle);
};

int8_t CRunningScript::ProcessOneCommand() { return emu::game::Game::Instance().ProcessCommand(this); }

void CRadar::TransformRealWorldPointToRadarSpace(CVector2D& out, const CVector2D& in) {
    emu::game::Game::Instance().WorldToRadar(in.x, in.y, out.x, out.y);
}

int CPools::GetPedRef(CPed* ped) { return emu::game::Game::Instance().PedHandle(ped); }

int CPools::GetVehicleRef(CVehicle* vehicle) { return emu::game::Game::Instance().VehicleHandle(vehicle); }

CPed* CPools::GetPed(int handle) { return static_cast<CPed*>(emu::game::Game::Instance().PedObject(handle)); }

CVehicle* CPools::GetVehicle(int handle) {
    return static_cast<CVehicle*>(emu::game::Game::Instance().VehicleObject(handle));
}
