// Buttons that float over peds and vehicles: each frame a shown button is moved onto the screen
// point of its owner. Whether a button is shown is the owner's business, not this module's; a
// hidden one is left where it is, and is placed again in the frame it is shown.
#pragma once

#include "host/menu_trell.h"

// Ties a menu widget to the ped or the vehicle it belongs to (the other handle is -1). Owned by
// the ped or vehicle record that created it.
struct WorldWidget {
    IWidget* widget;
    int pedRef;
    int vehicleRef;
    // What the owner last made of the button; a button starts hidden.
    bool shown = false;

    WorldWidget(IWidget* menuWidget, int ped, int vehicle) : widget(menuWidget), pedRef(ped), vehicleRef(vehicle) {}

    // Tells the menu library only when the answer changes: owners decide every frame.
    void Show(bool visible) {
        if (visible == shown || widget == nullptr) return;
        shown = visible;
        widget->SetVisible(visible);
    }
};

// Handler of the root container's widgets-update event: places the shown buttons.
void UpdateWorldWidgets();
// Centres the widget on its owner's screen point; an owner that is gone leaves it where it was.
void UpdateWorldWidget(WorldWidget* worldWidget);
