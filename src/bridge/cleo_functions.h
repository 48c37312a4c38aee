// Deferred work on the game thread: timed waits, waits for a test, and two-way conditions.
// Nothing in the mod may block, so anything that must happen later is registered here and run
// from the per-frame update.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct WaitFunction {
    int32_t timePassed = 0;
    int32_t timeToWait = 0;
    std::string name = "function";
    int32_t state = 0;  // 0 pending, 1 done, 2 failed
    std::function<void()> onComplete;
    std::function<void()> onFail;

    // A wait-for with a timeToWait above 0 fails (onFail) once that much time has passed.
    bool waitFor = false;
    std::function<bool()> condition;

    bool isCondition = false;
    std::function<void(std::function<void()> resolve, std::function<void()> reject)> conditionCheck;
};

// Pending records in registration order; owned by the scheduler.
extern std::vector<WaitFunction*>& waitFunctions;

class CleoFunctions {
public:
    static WaitFunction* AddWaitFunction(int ms, std::function<void()> onComplete);
    static WaitFunction* AddWaitForFunction(std::string name, std::function<bool()> condition,
                                            std::function<void()> onComplete);
    static WaitFunction* AddCondition(
        std::function<void(std::function<void()> resolve, std::function<void()> reject)> conditionCheck,
        std::function<void()> onTrue, std::function<void()> onFalse);

    static void Update(int dt);
    static void RemoveWaitFunction(WaitFunction* waitFunction);
};
