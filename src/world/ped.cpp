#include "world/ped.h"

#include "bridge/opcode_caller.h"
#include "host/corvane_globals.h"

Ped::Ped(int handle, void* gamePedObject) : ref(handle), gamePed(gamePedObject) {}

void Ped::ShowBlip(CRGBA color) {
    blipColor = color;
    blipVisible = true;
}

void Ped::HideBlip() { blipVisible = false; }

CVector Ped::GetPosition() {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    CommandByID(0x04C4, ref, 0.0f, 0.0f, 0.0f, &x, &y, &z);
    return CVector(x, y, z);
}

bool Ped::IsInAnyCar() { return CommandByID(0x00DF, ref); }

void Ped::QueueDestroy() { g_pedsToDestroy.push_back(ref); }

void Ped::Update() {}
