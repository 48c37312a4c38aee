// Police unit definitions read from the data folder. Filled in with the police vehicle work.
#pragma once

class PoliceVehicles {
public:
    static void Initialize();
};
