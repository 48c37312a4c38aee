// ATM locations for robbery calls. Filled in with the callout locations work.
#pragma once

class ATMSystem {
public:
    static void Initialize();
};
