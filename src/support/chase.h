// Chases of fleeing suspects. Filled in with the chase work.
#pragma once

class Chase {
public:
    static void Update();
};
