/*
 * Runs a task by handing Test and Complete to the scheduler as a pair: the first says when the
 * wait is over, the second runs the action for the outcome that Test left in state. Both callbacks
 * hold the bare task pointer, so the task must stay alive until Complete.
 */
#include "bridge/script_task.h"

#include <utility>

#include "bridge/cleo_functions.h"
#include "bridge/command_ids.h"
#include "bridge/opcode_caller.h"
#include "host/corvane_globals.h"

ScriptTask::ScriptTask(std::string taskName) : name(std::move(taskName)) {}

void ScriptTask::SetStartAgainIfTimeout(int ms) { timeout = ms; }

void ScriptTask::Start() {
    if (onStart) onStart();
    CleoFunctions::AddWaitForFunction(
        name, [this]() { return Test(); }, [this]() { Complete(); });
}

bool ScriptTask::Test() {
    elapsed += static_cast<int32_t>(g_deltaTime);
    totalTime += static_cast<int32_t>(g_deltaTime);
    // A restart clears elapsed but not totalTime, and the condition is still tested in the same
    // pass. The default of -1 turns restarts off.
    if (timeout > 0 && elapsed >= timeout) {
        elapsed = 0;
        if (onStart) onStart();
    }
    // A task without a condition succeeds on its first test.
    state = condition ? condition() : 1;
    return state != 0;
}

void ScriptTask::Complete() {
    // The actions commonly start the next task or free what this one referred to, so they run
    // only after the task is gone and must not touch it.
    std::function<void()> success = onSuccess;
    std::function<void()> failure = onFailure;
    const int32_t finalState = state;
    if (deleteWhenDone) delete this;

    if (finalState == 1) {
        if (success) success();
    } else {
        if (failure) failure();
    }
}

void ScriptTask::MakeVehicleLeave(int vehicle) {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    CommandByID(Command::GET_OFFSET_FROM_CAR_IN_WORLD_COORDS, vehicle, 0.0f, 0.0f, 0.0f, &x, &y, &z);
    float nodeX = 0.0f, nodeY = 0.0f, nodeZ = 0.0f;
    // The node is sought 1000 units along the world's y axis from the vehicle, whatever way it
    // faces.
    CommandByID(Command::GET_CLOSEST_CAR_NODE, x, y + 1000.0f, z, &nodeX, &nodeY, &nodeZ);
    CommandByID(Command::SET_CAR_CRUISE_SPEED, vehicle, 20.0f);
    CommandByID(Command::SET_CAR_DRIVING_STYLE, vehicle, 4);
    CommandByID(Command::CAR_GOTO_COORDINATES, vehicle, nodeX, nodeY, nodeZ);
}
