// Traffic stops: whom the officer stops when the pullover widget is tapped, what the suspects do
// then, releasing them, and the stop menus opened from a stopped ped's or vehicle's tap button.
// The menus, their buttons and the tow truck live in pullover_dialogs.cpp.
#pragma once

class Ped;
class Vehicle;

// True while a stop, document or frisk window is open; ped tap buttons stay hidden meanwhile.
extern bool g_blockInteractions;

class Pullover {
public:
    // Once per frame: refreshes the targeted ped every 300 ms of game time.
    static void Update();
    // Handle of the ped the player targets, or -1 when none.
    static int FindAimingPed();

    static void OnClickWidget();
    static void TryPulloverFromVehicle();
    static void TryPulloverOnFoot();
    static void TryPulloverClosestVehicle();

    static void PulloverPed(Ped* ped);
    static void PulloverVehicle(Vehicle* vehicle);
    static void FreePed(Ped* ped);
    static void FreeVehicle(Vehicle* vehicle);

    // The stop menus, opened from a stopped ped's or vehicle's tap button.
    static void OpenPedMenu(Ped* ped);
    static void OpenVehicleMenu(Vehicle* vehicle);
    static void AskVehicleToMoveToTheRight(Vehicle* vehicle);
    static void CallTowTruck(Vehicle* vehicle);
};
