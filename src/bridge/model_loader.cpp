#include "bridge/model_loader.h"

#include <algorithm>
#include <utility>

#include "bridge/cleo_functions.h"
#include "bridge/command_ids.h"
#include "bridge/opcode_caller.h"
#include "host/logger.h"

std::vector<int32_t> ModelLoader::modelsToLoad;
std::function<void()> ModelLoader::onLoadAllCallback;
std::vector<ModelLoader::PendingCompletion> ModelLoader::s_pendingCallbacks;
int32_t ModelLoader::s_awaitedModel = -1;
std::vector<int32_t> ModelLoader::s_queuedForNext;
std::vector<int32_t> ModelLoader::s_leftOut;

namespace {

// Models that scripts are warned against loading; they are loaded all the same.
constexpr int32_t kSpecialModels[] = {265, 266, 267, 274, 275, 276, 277, 278, 279, 288};

// Game time a model may take to arrive before it is given up.
const int32_t MODEL_WAIT_LIMIT_MS = 10000;

bool IsModelAvailable(int model) { return CommandByID(Command::HAS_MODEL_LOADED, model); }

}  // namespace

void ModelLoader::AddModelToLoad(int model) {
    if (IsModelAvailable(model)) return;
    modelsToLoad.push_back(model);
    s_queuedForNext.push_back(model);
}

// A second caller while models are still awaited does not take the first caller's work away:
// both run once the queue is empty.
void ModelLoader::LoadAll(std::function<void()> onDone) {
    onLoadAllCallback = onDone;
    s_pendingCallbacks.push_back(PendingCompletion{std::move(onDone), std::move(s_queuedForNext)});
    s_queuedForNext.clear();
    LoadNextModel();
}

void ModelLoader::LoadNextModel() {
    while (!modelsToLoad.empty()) {
        const int model = modelsToLoad.front();
        if (IsModelAvailable(model)) {
            RemoveFromFront(model);
            continue;
        }
        if (IsSpecialModel(model)) {
            logger->Error("You tried to load a SPECIAL model %d and this will cause CRASH", model);
        }
        logger->Info("ModelLoader: Loading model %d", model);
        CommandByID(Command::REQUEST_MODEL, model);
        CommandByID(Command::REMOVE_ROUTE);
        if (IsModelAvailable(model)) {
            RemoveFromFront(model);
            continue;
        }
        // A second LoadAll while this model is awaited must not add a second wait for it: both
        // would finish the pass and the completion would run twice.
        if (s_awaitedModel == model) return;
        AwaitModel(model);
        return;
    }
    RunCompletions();
}

// Each completion runs once, from the pending list; the stored one runs again only on a pass that
// nobody else asked for. One that asked for a model left out in this pass does not run: what it
// would create of that model would crash the game.
void ModelLoader::RunCompletions() {
    std::vector<PendingCompletion> completions;
    completions.swap(s_pendingCallbacks);
    std::vector<int32_t> leftOut;
    leftOut.swap(s_leftOut);
    if (completions.empty() && onLoadAllCallback) completions.push_back(PendingCompletion{onLoadAllCallback, {}});
    for (const PendingCompletion& completion : completions) {
        const auto missing =
            std::find_first_of(completion.models.begin(), completion.models.end(), leftOut.begin(), leftOut.end());
        if (missing != completion.models.end()) {
            logger->Error("ModelLoader: model %d is missing, what needs it is not made", *missing);
            continue;
        }
        if (completion.run) completion.run();
    }
}

// A model that never arrives (a wrong id in a data file) would hold up every later load and
// completion for the rest of the session, so the wait has a limit.
void ModelLoader::AwaitModel(int model) {
    s_awaitedModel = model;
    WaitFunction* wait = CleoFunctions::AddWaitForFunction(
        "modelloader_load", [model]() { return IsModelAvailable(model); },
        [model]() {
            if (s_awaitedModel != model) return;  // the model was dealt with meanwhile
            ModelLoaded(model);
        });
    wait->timeToWait = MODEL_WAIT_LIMIT_MS;
    wait->onFail = [model]() {
        if (s_awaitedModel != model) return;
        logger->Error("ModelLoader: model %d did not load, left out", model);
        modelsToLoad.erase(std::remove(modelsToLoad.begin(), modelsToLoad.end(), model), modelsToLoad.end());
        s_leftOut.push_back(model);
        s_awaitedModel = -1;
        LoadNextModel();
    };
}

void ModelLoader::ModelLoaded(int model) {
    RemoveFromFront(model);
    LoadNextModel();
}

bool ModelLoader::IsSpecialModel(int model) {
    return std::find(std::begin(kSpecialModels), std::end(kSpecialModels), model) != std::end(kSpecialModels);
}

// Once the awaited model has left the front, its wait no longer speaks for the queue.
void ModelLoader::RemoveFromFront(int model) {
    if (modelsToLoad.empty() || modelsToLoad.front() != model) return;
    modelsToLoad.erase(modelsToLoad.begin());
    if (model == s_awaitedModel) s_awaitedModel = -1;
}
