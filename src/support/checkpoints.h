// Sphere checkpoints the player drives or walks into. Filled in with the checkpoint work.
#pragma once

class Checkpoints {
public:
    static void Update();
};
