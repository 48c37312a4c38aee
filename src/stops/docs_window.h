// The plain text windows of a stop: the warrant result, the vehicle as the officer sees it, the
// plate and chassis checks over the radio, and the vehicle document a driver hands over.
#pragma once

class Ped;
class Vehicle;

class DocsWindow {
public:
    static void ShowRGResults(Ped* ped);
    // Offers the plate check.
    static void ShowVehicleVisualInfo(Vehicle* vehicle);
    // The registration behind the mounted plate (byPlate) or behind the chassis number.
    static void ShowVehicleResults(Vehicle* vehicle, bool byPlate);
    static void ShowCRLV(Ped* ped, Vehicle* vehicle);
};
