// Buttons that float over peds and vehicles: each frame a button is moved onto the screen point of
// its owner. Whether a button is shown is the owner's business, not this module's.
#pragma once

#include "host/menu_trell.h"

// Ties a menu widget to the ped or the vehicle it belongs to (the other handle is -1). Owned by
// the ped or vehicle record that created it.
struct WorldWidget {
    IWidget* widget;
    int pedRef;
    int vehicleRef;

    WorldWidget(IWidget* menuWidget, int ped, int vehicle) : widget(menuWidget), pedRef(ped), vehicleRef(vehicle) {}
};

// Handler of the root container's widgets-update event.
void UpdateWorldWidgets();
// Centres the widget on its owner's screen point; an owner that is gone leaves it where it was.
void UpdateWorldWidget(WorldWidget* worldWidget);
