// Escorting and carrying suspects. Filled in with the escort work.
#pragma once

class Escort {
public:
    static void Update();
};
