/*
 * Runs deferred work by polling: the registering functions only fill a heap record and append it
 * to one shared list, and the update does the rest. It first advances the records, which settles
 * their state, then runs the callback matching that state, and last deletes the finished ones. A
 * callback therefore runs inside an update, not inside the call that registered it.
 */
#include "bridge/cleo_functions.h"

#include <algorithm>
#include <utility>

// Never destroyed: records still pending at exit stay owned (nothing is torn down).
std::vector<WaitFunction*>& waitFunctions = *new std::vector<WaitFunction*>();

namespace {

WaitFunction* Register(WaitFunction* waitFunction) {
    waitFunctions.push_back(waitFunction);
    return waitFunction;
}

// The resolve and reject given to a condition hold the raw record pointer, so they must not be
// called once the record is deleted. A condition that calls neither is asked again on the next
// update.
void Advance(WaitFunction* waitFunction, int dt) {
    if (waitFunction->isCondition) {
        waitFunction->conditionCheck([waitFunction]() { waitFunction->state = 1; },
                                     [waitFunction]() { waitFunction->state = 2; });
    } else if (waitFunction->waitFor) {
        // Tested before the clock, so a condition that turns true on the very update that would
        // reach the limit still succeeds.
        if (waitFunction->condition()) {
            waitFunction->state = 1;
        } else if (waitFunction->timeToWait > 0) {
            // A wait-for given a limit fails once the limit has passed.
            waitFunction->timePassed += dt;
            if (waitFunction->timePassed >= waitFunction->timeToWait) waitFunction->state = 2;
        }
    } else {
        // A 100 ms wait with dt 40 counts 40, 80, 120 and completes on the third update.
        waitFunction->timePassed += dt;
        if (waitFunction->timePassed >= waitFunction->timeToWait) waitFunction->state = 1;
    }
}

}  // namespace

WaitFunction* CleoFunctions::AddWaitFunction(int ms, std::function<void()> onComplete) {
    auto* waitFunction = new WaitFunction();
    waitFunction->timeToWait = ms;
    waitFunction->onComplete = std::move(onComplete);
    return Register(waitFunction);
}

// timeToWait stays 0 here, which means no limit; a caller that wants one sets it and onFail on the
// returned record, as ModelLoader does.
WaitFunction* CleoFunctions::AddWaitForFunction(std::string name, std::function<bool()> condition,
                                                std::function<void()> onComplete) {
    auto* waitFunction = new WaitFunction();
    waitFunction->name = std::move(name);
    waitFunction->waitFor = true;
    waitFunction->condition = std::move(condition);
    waitFunction->onComplete = std::move(onComplete);
    return Register(waitFunction);
}

WaitFunction* CleoFunctions::AddCondition(
    std::function<void(std::function<void()> resolve, std::function<void()> reject)> conditionCheck,
    std::function<void()> onTrue, std::function<void()> onFalse) {
    auto* waitFunction = new WaitFunction();
    waitFunction->isCondition = true;
    waitFunction->conditionCheck = std::move(conditionCheck);
    waitFunction->onComplete = std::move(onTrue);
    waitFunction->onFail = std::move(onFalse);
    return Register(waitFunction);
}

void CleoFunctions::Update(int dt) {
    // Callables may register new records while this runs; those wait for the next update, so the
    // walks cover only the records present at the start and index the list, which may grow.
    const size_t count = waitFunctions.size();

    for (size_t i = 0; i < count; ++i) Advance(waitFunctions[i], dt);

    std::vector<WaitFunction*> finished;
    for (size_t i = 0; i < count; ++i) {
        WaitFunction* waitFunction = waitFunctions[i];
        bool markedForRemoval = false;
        if (waitFunction->state == 1) {
            if (waitFunction->onComplete) waitFunction->onComplete();
            markedForRemoval = true;
        }
        if (waitFunction->state == 2) {
            if (waitFunction->onFail) waitFunction->onFail();
            markedForRemoval = true;
        }
        if (markedForRemoval) finished.push_back(waitFunction);
    }

    // Deletion comes after the walk because erasing earlier would shift the indexes and leave
    // count too large.
    for (WaitFunction* waitFunction : finished) RemoveWaitFunction(waitFunction);
}

// Neither callback runs for a record removed while pending; a pointer not in the list is ignored.
void CleoFunctions::RemoveWaitFunction(WaitFunction* waitFunction) {
    auto found = std::find(waitFunctions.begin(), waitFunctions.end(), waitFunction);
    if (found == waitFunctions.end()) return;
    waitFunctions.erase(found);
    delete waitFunction;
}
