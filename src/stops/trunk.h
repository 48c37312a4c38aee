// The peds a vehicle carries in its trunk. Seating and unloading come with the trunk work.
#pragma once

#include <cstdint>
#include <vector>

class Trunk {
public:
    int32_t vehicleRef;
    // Ped handles, in order of entry.
    std::vector<int> peds;

    explicit Trunk(int vehicle) : vehicleRef(vehicle) {}
};
