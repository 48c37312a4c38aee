// The behaviour of a police helicopter's crew: the helicopter follows the nearest suspect, and
// once none is left it flies off, says so, and is removed when far enough from the player.
#pragma once

#include <cstdint>

#include "support/ai_ped.h"

class AIHelicopterCop : public AIPed {
public:
    int32_t findTargetTimer = 0;
    int32_t targetRef = -1;
    // Set once the flight away has started; from then on nothing more is done.
    bool leaving = false;

    void Start() override;
    void Update() override;

    void FindTarget();
    void DoAction();

private:
    void StartLeaving(int helicopterRef);
};
