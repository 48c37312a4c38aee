// Base of a behaviour given to a vehicle, the same shape as the ped behaviours.
#pragma once

class AIVehicle {
public:
    // The vehicle's script handle; filled in when the behaviour is attached.
    int vehicleRef = -1;

    virtual ~AIVehicle() = default;
    virtual void Start() {}
    virtual void Update() {}
};
