#include "hud/world_widgets.h"

#include "host/corvane_globals.h"
#include "world/peds.h"
#include "world/vehicles.h"

// The anchor of a widget: its ped's position, else its vehicle's; false when the owner is gone.
static bool FindAnchor(const WorldWidget& worldWidget, CVector& anchor) {
    if (worldWidget.pedRef == -1) {
        if (worldWidget.vehicleRef == -1) return false;
        Vehicle* vehicle = Vehicles::GetVehicle(worldWidget.vehicleRef);
        if (!Vehicles::IsValid(vehicle)) return false;
        anchor = vehicle->GetPosition();
        return true;
    }
    Ped* ped = Peds::GetPed(worldWidget.pedRef);
    if (!Peds::IsValid(ped)) return false;
    anchor = ped->GetPosition();
    return true;
}

void UpdateWorldWidget(WorldWidget* worldWidget) {
    if (worldWidget == nullptr || worldWidget->widget == nullptr || menuTrell == nullptr) return;
    CVector anchor;
    if (!FindAnchor(*worldWidget, anchor)) return;

    const MenuPoint screen = menuTrell->WorldToScreen(1, anchor.x, anchor.y, anchor.z);
    const float halfWidth = worldWidget->widget->GetSize().x / 2.0f;
    worldWidget->widget->SetPosition(screen.x - halfWidth, screen.y - halfWidth);
}

// A record is only read while the registry still holds it. Most buttons are hidden most of the
// time (a ped's shows only near a stopped ped, a car's only for a pulled-over car), and placing a
// hidden one would cost a position read and a projection for nothing.
void UpdateWorldWidgets() {
    Peds::ForEachPed([](Ped* ped) {
        if (ped->worldWidget != nullptr && ped->worldWidget->shown) UpdateWorldWidget(ped->worldWidget);
    });
    Vehicles::ForEachVehicle([](Vehicle* vehicle) {
        if (vehicle->worldWidget != nullptr && vehicle->worldWidget->shown) UpdateWorldWidget(vehicle->worldWidget);
    });
}
