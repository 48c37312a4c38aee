// Loads game models one at a time before the entities that need them are created, then runs the
// single stored completion once the queue is empty.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class ModelLoader {
public:
    static std::vector<int32_t> modelsToLoad;
    static std::function<void()> onLoadAllCallback;
    // The model a pending wait-for is registered for; -1 when none is.
    static int32_t s_awaitedModel;

    static void AddModelToLoad(int model);
    static void LoadAll(std::function<void()> onDone);
    static void LoadNextModel();
    static void ModelLoaded(int model);
    static bool IsSpecialModel(int model);

private:
    static void RemoveFromFront(int model);
};
