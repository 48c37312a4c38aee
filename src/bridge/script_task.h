// A small state machine on top of the scheduler's wait-for: a start action, a per-frame test
// (0 running, 1 succeeded, anything else failed), an optional restart after a time-out, and one
// action for each outcome. A started task owns itself and is destroyed when it finishes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class ScriptTask {
public:
    int32_t elapsed = 0;
    int32_t timeout = -1;
    std::string name;
    int32_t state = 0;
    int32_t totalTime = 0;
    bool deleteWhenDone = true;

    std::function<void()> onStart;
    std::function<int()> condition;
    std::function<void()> onSuccess;
    std::function<void()> onFailure;

    explicit ScriptTask(std::string taskName);

    void SetStartAgainIfTimeout(int ms);
    void Start();

    static void MakeVehicleLeave(int vehicle);

private:
    bool Test();
    void Complete();
};
