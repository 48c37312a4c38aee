// A live view attached to a run (the browser view). It hears of every step and frame, paces the
// run, and hands the player's input back as scenario steps, which the run plays through the same
// path as a scenario's own. The game and the mod know nothing of it.
#pragma once

#include "scenario.h"

namespace emu::sim {

class Simulation;

class LiveSession {
public:
    virtual ~LiveSession() = default;
    // The platform and the mod are up; the scenario's steps come next.
    virtual void Started(Simulation& simulation) = 0;
    // A step that ran: one of the scenario's, or one of the view's that worked.
    virtual void StepRan(const Step& step) = 0;
    // After every frame; may hold the run (paused) and run the view's steps meanwhile.
    virtual void FrameDone() = 0;
    // The scenario's steps are over; the run ends when this returns.
    virtual void StepsDone() = 0;
};

}  // namespace emu::sim
