// Traffic stops. Filled in with the traffic-stop work.
#pragma once

class Ped;
class Vehicle;

// True while a stop, document or frisk window is open; ped tap buttons stay hidden meanwhile.
extern bool g_blockInteractions;

class Pullover {
public:
    static void Update();
    static void OnClickWidget();
    // Handle of the ped the player targets, or -1 when none.
    static int FindAimingPed();
    // The stop menus, opened from a stopped ped's or vehicle's tap button.
    static void OpenPedMenu(Ped* ped);
    static void OpenVehicleMenu(Vehicle* vehicle);
};
