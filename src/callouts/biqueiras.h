// Drug-spot locations for drug-dealer calls. Filled in with the callout locations work.
#pragma once

class Biqueiras {
public:
    static void Initialize();
};
