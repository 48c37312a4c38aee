// Per-ped behaviours. Filled in with the AI work.
#pragma once

class AIController {
public:
    static void Update();
};
