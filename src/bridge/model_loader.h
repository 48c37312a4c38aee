// Loads game models one at a time before the entities that need them are created, then runs the
// completions given to LoadAll once the queue is empty: every caller's, in the order given, each
// once. The most recent one stays stored for a later pass. A "special" model is loaded with an
// error line in the log, and one that does not arrive within ten seconds of game time is left out.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class ModelLoader {
public:
    static std::vector<int32_t> modelsToLoad;
    static std::function<void()> onLoadAllCallback;
    // Completions given to LoadAll that have not run yet, oldest first.
    static std::vector<std::function<void()>> s_pendingCallbacks;
    // The model a pending wait-for is registered for; -1 when none is.
    static int32_t s_awaitedModel;

    static void AddModelToLoad(int model);
    static void LoadAll(std::function<void()> onDone);
    static void LoadNextModel();
    static void ModelLoaded(int model);
    static bool IsSpecialModel(int model);

private:
    static void AwaitModel(int model);
    static void RemoveFromFront(int model);
};
