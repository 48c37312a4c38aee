// Drug-spot locations for drug-dealer calls. Not built yet: Initialize reads no locations.
#pragma once

class Biqueiras {
public:
    static void Initialize();
};
