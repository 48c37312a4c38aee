// Loads game models one at a time before the entities that need them are created, then runs the
// completions given to LoadAll once the queue is empty: every caller's, in the order given, each
// once. The most recent one stays stored for a later pass. A "special" model is loaded with an
// error line in the log, and one that does not arrive within ten seconds of game time is left out,
// with the completions that asked for it: the game crashes creating anything of a model not in
// memory.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class ModelLoader {
public:
    static std::vector<int32_t> modelsToLoad;
    static std::function<void()> onLoadAllCallback;
    struct PendingCompletion {
        std::function<void()> run;
        std::vector<int32_t> models;  // queued for it, since the LoadAll before
    };
    // Completions given to LoadAll that have not run yet, oldest first.
    static std::vector<PendingCompletion> s_pendingCallbacks;
    // The model a pending wait-for is registered for; -1 when none is.
    static int32_t s_awaitedModel;

    static void AddModelToLoad(int model);
    static void LoadAll(std::function<void()> onDone);
    static void LoadNextModel();
    static void ModelLoaded(int model);
    static bool IsSpecialModel(int model);

private:
    static std::vector<int32_t> s_queuedForNext;  // models queued since the last LoadAll
    static std::vector<int32_t> s_leftOut;        // models given up in the current pass
    static void AwaitModel(int model);
    static void RunCompletions();
    static void RemoveFromFront(int model);
};
