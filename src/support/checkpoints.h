// Sphere markers at points that may move, each with an action for when a tested point enters it.
// The game sphere only exists while the player is near.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "host/common_types.h"

class Checkpoint {
public:
    int handle = -1;
    // Where the sphere was last created; entry tests use this point.
    CVector placedPosition;
    bool inside = false;
    // Where the sphere should be; the owner may move it every frame.
    CVector position;
    float radius = 2.0f;
    std::function<void()> onEnter;

    // Creates, moves or removes the game sphere after the player's distance and the target point.
    void Update();
    // Runs onEnter once each time the point comes within radius - 0.8 m of the placed sphere.
    void CheckEntered(CVector point);
    bool IsInRange(CVector point);
    // Removes the game sphere; the checkpoint itself stays.
    void DestroyCheckpoint();
};

class Checkpoints {
public:
    // Every live checkpoint in creation order; the list owns them.
    static std::vector<std::unique_ptr<Checkpoint>> AllCheckpoints;

    static Checkpoint* CreateCheckpoint(CVector position);
    // Removes the sphere and frees the checkpoint; null is ignored.
    static void DestroyCheckpoint(Checkpoint* checkpoint);
    static void Update();
};
