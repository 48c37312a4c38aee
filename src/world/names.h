// Name lists for invented identities. Filled in with the identities work.
#pragma once

class Names {
public:
    static void Initialize();
};
