// ATM locations for robbery calls. Not built yet: Initialize reads no locations.
#pragma once

class ATMSystem {
public:
    static void Initialize();
};
