// The model loader: a queue of models loaded one at a time, and one stored completion.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bridge/cleo_functions.h"
#include "bridge/model_loader.h"
#include "bridge_fixture.h"

namespace {

// Tests the loader that works through a queue of model ids and then runs a completion. When a
// model arrives at once the whole pass ends inside LoadAll; otherwise the loader leaves a wait
// function behind, and CleoFunctions::Update carries the pass on later. The tests play the game's
// part by switching that wait's condition to true or by letting enough frames pass for the time
// limit. The queue, the stored completions and the awaited id are static, so the fixture resets
// them before each test.
constexpr int kNeverLoads = 289;  // an id the game has no model file for

class ModelLoaderTest : public BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        ModelLoader::modelsToLoad.clear();
        ModelLoader::onLoadAllCallback = nullptr;
        ModelLoader::s_pendingCallbacks.clear();
        ModelLoader::s_awaitedModel = -1;
        // Models arrive on request here, as on a device that has them at hand; the game's usual
        // latency has a test of its own below.
        game().SetModelLoadFrames(0);
    }
    void TearDown() override {
        while (!waitFunctions.empty()) CleoFunctions::RemoveWaitFunction(waitFunctions.front());
        BridgeTest::TearDown();
    }

    static size_t LoaderWaits() {
        size_t count = 0;
        // Waits are told apart by name, so waits of other parts do not disturb the count.
        for (WaitFunction* record : waitFunctions) count += record->name == "modelloader_load" ? 1 : 0;
        return count;
    }

    // Stands in for the game finishing the load the loader is waiting for.
    static void GameReportsAwaitedModelLoaded() {
        // Only the condition changes: the pass goes on at the next Update, not here, and the game
        // itself still does not have the model loaded.
        for (WaitFunction* record : waitFunctions)
            if (record->name == "modelloader_load") record->condition = []() { return true; };
    }

    std::vector<int> LoadLines() const {
        std::vector<int> models;
        for (const std::string& line : ModLogLines()) {
            int model = 0;
            // sscanf returns 1 only when the fixed text matched and a number followed, so other
            // log lines are skipped. The ids come out in the order the loader took them.
            if (std::sscanf(line.c_str(), "I ModelLoader: Loading model %d", &model) == 1) models.push_back(model);
        }
        return models;
    }
};

TEST_F(ModelLoaderTest, EverythingLoadedRunsTheCompletionInsideLoadAll) {
    game().RequestModel(402);
    game().LoadRequestedModelsNow();
    ASSERT_TRUE(game().IsModelLoaded(402));

    ModelLoader::AddModelToLoad(402);
    EXPECT_TRUE(ModelLoader::modelsToLoad.empty()) << "a loaded model is not queued";

    int runs = 0;
    ModelLoader::LoadAll([&]() { ++runs; });
    EXPECT_EQ(runs, 1);
    // Together with the empty wait list this shows that a model already in memory costs neither a
    // request nor a delay.
    EXPECT_EQ(CountOpcode(0x0247), 0u);
    EXPECT_TRUE(waitFunctions.empty());
}

TEST_F(ModelLoaderTest, ModelsLoadedByTheLoadNowCommandNeedNoWait) {
    ASSERT_FALSE(game().IsModelLoaded(402));
    ASSERT_FALSE(game().IsModelLoaded(403));
    ModelLoader::AddModelToLoad(402);
    ModelLoader::AddModelToLoad(403);
    EXPECT_EQ(ModelLoader::modelsToLoad, (std::vector<int32_t>{402, 403}));

    // Recorded inside the completion, because a check after LoadAll could not tell whether the
    // models arrived before or after it ran. Starting from false also catches a completion that
    // does not run at all.
    bool bothLoadedInCompletion = false;
    ModelLoader::LoadAll([&]() { bothLoadedInCompletion = game().IsModelLoaded(402) && game().IsModelLoaded(403); });

    EXPECT_TRUE(bothLoadedInCompletion);
    EXPECT_TRUE(ModelLoader::modelsToLoad.empty());
    EXPECT_TRUE(waitFunctions.empty());
    EXPECT_EQ(LoadLines(), (std::vector<int>{402, 403}));
    // Each model: request, then load now, then the check that it arrived.
    const std::vector<uint16_t> opcodes = Opcodes();
    const std::vector<uint16_t> tail(opcodes.end() - 8, opcodes.end());
    // Eight codes are two rounds of the same four, one for 402 and one for 403, so the first model
    // is finished before the second is begun.
    EXPECT_EQ(tail, (std::vector<uint16_t>{0x0248, 0x0247, 0x03AC, 0x0248, 0x0248, 0x0247, 0x03AC, 0x0248}));
}

TEST_F(ModelLoaderTest, QueuedTwiceIsRequestedOnce) {
    ModelLoader::AddModelToLoad(402);
    ModelLoader::AddModelToLoad(402);
    // The queue itself accepts repeats; they are dropped while loading, which the single request
    // below shows.
    EXPECT_EQ(ModelLoader::modelsToLoad.size(), 2u);
    int runs = 0;
    ModelLoader::LoadAll([&]() { ++runs; });
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(CountOpcode(0x0247), 1u);
    EXPECT_TRUE(ModelLoader::modelsToLoad.empty());
}

// Game time passes in frames of 33 ms.
void RunGameFor(int ms) {
    // Whole frames are run, so the time is rounded up: 330 ms is 10 frames, while 200 ms takes 7
    // frames and really lasts 231 ms.
    for (int passed = 0; passed < ms; passed += 33) {
        emu::game::Game::Instance().AdvanceFrame(33);
        CleoFunctions::Update(33);
    }
}

// The game loads a requested model over the next frames (0x03AC loads nothing): the loader waits
// for each one in turn and runs the completion once the last has arrived.
TEST_F(ModelLoaderTest, WithTheGamesLatencyEachModelIsAwaitedAndTheCompletionRunsAfterTheLast) {
    game().SetModelLoadFrames(3);
    ModelLoader::AddModelToLoad(402);
    ModelLoader::AddModelToLoad(403);
    int runs = 0;
    ModelLoader::LoadAll([&]() { ++runs; });
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(LoaderWaits(), 1u);
    EXPECT_TRUE(game().IsModelRequested(402));
    EXPECT_FALSE(game().IsModelRequested(403)) << "one model at a time";
    RunGameFor(33 * 3);
    EXPECT_TRUE(game().IsModelLoaded(402));
    EXPECT_EQ(runs, 0);
    RunGameFor(33 * 5);
    EXPECT_TRUE(game().IsModelLoaded(403));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(ModelLoader::modelsToLoad.empty());
}

// A model id with the answer IsSpecialModel should give for it.
struct SpecialCase {
    int model;
    bool special;
};

class SpecialModelTest : public ModelLoaderTest, public ::testing::WithParamInterface<SpecialCase> {};

TEST_P(SpecialModelTest, ASpecialModelIsLoadedAfterItsErrorLine) {
    const int model = GetParam().model;
    EXPECT_EQ(ModelLoader::IsSpecialModel(model), GetParam().special);
    emu::log::ClearLines();
    ModelLoader::AddModelToLoad(model);
    ModelLoader::AddModelToLoad(402);
    int runs = 0;
    ModelLoader::LoadAll([&]() { ++runs; });
    RunGameFor(1000);  // the models may take frames to arrive

    const std::string loading = "I ModelLoader: Loading model " + std::to_string(model);
    const std::string warning =
        "E You tried to load a SPECIAL model " + std::to_string(model) + " and this will cause CRASH";
    std::vector<std::string> expected = {loading, "I ModelLoader: Loading model 402"};
    if (GetParam().special) expected.insert(expected.begin(), warning);
    EXPECT_EQ(ModLogLines(), expected);
    EXPECT_EQ(CountOpcode(0x0247), 2u) << "both models are asked for";
    EXPECT_TRUE(game().IsModelLoaded(model));
    EXPECT_TRUE(game().IsModelLoaded(402));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(ModelLoader::modelsToLoad.empty());
}

INSTANTIATE_TEST_SUITE_P(Models, SpecialModelTest,
                         ::testing::Values(SpecialCase{280, false}, SpecialCase{265, true}, SpecialCase{266, true},
                                           SpecialCase{267, true}, SpecialCase{274, true}, SpecialCase{279, true},
                                           SpecialCase{288, true}, SpecialCase{268, false}, SpecialCase{272, false},
                                           SpecialCase{287, false}),
                         [](const ::testing::TestParamInfo<SpecialCase>& testCase) {
                             return "Model" + std::to_string(testCase.param.model);
                         });

// The completion that asked for the missing model is not run (what it would create of it would
// crash the game); the others of the pass are, and the queue goes on.
TEST_F(ModelLoaderTest, AModelThatNeverLoadsIsGivenUpAfterTenSecondsAndTheQueueGoesOn) {
    int runs = 0;
    int needingIt = 0;
    ModelLoader::AddModelToLoad(kNeverLoads);
    ModelLoader::AddModelToLoad(kNeverLoads);
    ModelLoader::AddModelToLoad(402);
    ModelLoader::LoadAll([&]() { ++needingIt; });
    ModelLoader::AddModelToLoad(404);
    ModelLoader::LoadAll([&]() { ++runs; });

    RunGameFor(9900);
    EXPECT_EQ(runs, 0) << "still waiting within the limit";
    EXPECT_EQ(LoaderWaits(), 1u);
    EXPECT_FALSE(game().IsModelRequested(402) || game().IsModelLoaded(402));

    RunGameFor(200);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(needingIt, 0) << "nothing is made of a model not in memory";
    EXPECT_TRUE(
        Logged("E ModelLoader: model " + std::to_string(kNeverLoads) + " is missing, what needs it is not made"));
    EXPECT_TRUE(game().IsModelLoaded(402));
    EXPECT_TRUE(game().IsModelLoaded(404));
    EXPECT_TRUE(ModelLoader::modelsToLoad.empty()) << "every copy of the missing model is dropped";
    EXPECT_EQ(LoaderWaits(), 0u);
    EXPECT_TRUE(Logged("E ModelLoader: model " + std::to_string(kNeverLoads) + " did not load, left out"));

    // The next caller is not held up by it either.
    ModelLoader::AddModelToLoad(403);
    ModelLoader::LoadAll([&]() { ++runs; });
    EXPECT_EQ(runs, 2);
}

TEST_F(ModelLoaderTest, AwaitedModelArrivingContinuesWithTheQueue) {
    std::vector<std::string> events;
    ModelLoader::AddModelToLoad(kNeverLoads);
    ModelLoader::AddModelToLoad(402);
    // The text records whether 402 was loaded at the moment the completion ran, so finishing too
    // early shows up as a different event.
    ModelLoader::LoadAll([&]() { events.push_back(game().IsModelLoaded(402) ? "done, 402 loaded" : "done early"); });
    CleoFunctions::Update(33);
    EXPECT_TRUE(events.empty());

    GameReportsAwaitedModelLoaded();
    CleoFunctions::Update(33);
    EXPECT_EQ(events, (std::vector<std::string>{"done, 402 loaded"}));
    EXPECT_TRUE(ModelLoader::modelsToLoad.empty());
    EXPECT_EQ(LoaderWaits(), 0u);
}

TEST_F(ModelLoaderTest, SecondLoadAllWhileWaitingRunsBothCompletionsOnceInOrder) {
    std::vector<std::string> events;
    ModelLoader::AddModelToLoad(kNeverLoads);
    ModelLoader::LoadAll([&]() { events.push_back("first"); });
    ModelLoader::AddModelToLoad(402);
    // A LoadAll during a wait joins the running pass: its completion is kept behind the first one,
    // and its model is loaded once the awaited one is settled.
    ModelLoader::LoadAll([&]() { events.push_back("second"); });
    EXPECT_EQ(LoaderWaits(), 1u) << "the awaited model got a second wait";

    GameReportsAwaitedModelLoaded();
    CleoFunctions::Update(33);
    CleoFunctions::Update(33);
    EXPECT_EQ(events, (std::vector<std::string>{"first", "second"})) << "the first caller's work is not lost";
    CleoFunctions::Update(33);
    EXPECT_EQ(events.size(), 2u) << "each runs once";
}

// The awaited model is reported in before its own wait notices, and a second caller's pass finds
// the queue empty: the wait left behind must not finish a pass of its own.
TEST_F(ModelLoaderTest, EveryCompletionRunsOnceWhenTheAwaitedModelIsReportedBeforeItsWait) {
    std::vector<std::string> events;
    ModelLoader::AddModelToLoad(kNeverLoads);
    ModelLoader::LoadAll([&]() { events.push_back("first"); });
    ASSERT_EQ(LoaderWaits(), 1u);

    // Reporting the only queued model empties the queue, so the first completion runs inside this
    // call while the wait record is still in place.
    ModelLoader::ModelLoaded(kNeverLoads);
    EXPECT_EQ(events, (std::vector<std::string>{"first"}));
    ModelLoader::AddModelToLoad(402);
    ModelLoader::LoadAll([&]() { events.push_back("second"); });
    EXPECT_EQ(events, (std::vector<std::string>{"first", "second"}));

    GameReportsAwaitedModelLoaded();
    // Ten frames give the old wait, whose condition is now true, ample chance to fire. It has to
    // go away without running either completion again.
    RunGameFor(330);
    EXPECT_EQ(events, (std::vector<std::string>{"first", "second"})) << "the wait left behind ran a completion again";
    EXPECT_EQ(LoaderWaits(), 0u);
}

TEST_F(ModelLoaderTest, ACompletionThatLoadsMoreStartsAPassOfItsOwn) {
    std::vector<std::string> events;
    ModelLoader::AddModelToLoad(kNeverLoads);
    ModelLoader::LoadAll([&]() {
        events.push_back("first");
        ModelLoader::AddModelToLoad(404);
        // Called from inside a completion, so the loader must already have let go of the first
        // pass; otherwise "first" would run again or "chained" would be lost.
        ModelLoader::LoadAll([&]() { events.push_back("chained"); });
    });
    GameReportsAwaitedModelLoaded();
    CleoFunctions::Update(33);
    CleoFunctions::Update(33);
    EXPECT_EQ(events, (std::vector<std::string>{"first", "chained"}));
    EXPECT_TRUE(ModelLoader::s_pendingCallbacks.empty());
}

TEST_F(ModelLoaderTest, CompletionStaysStoredForTheNextPass) {
    int runs = 0;
    ModelLoader::LoadAll([&]() { ++runs; });
    EXPECT_EQ(runs, 1);
    ASSERT_TRUE(static_cast<bool>(ModelLoader::onLoadAllCallback));
    ModelLoader::AddModelToLoad(403);
    // No new completion is given here, so the second run can only come from the one stored by the
    // earlier LoadAll.
    ModelLoader::LoadNextModel();
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(game().IsModelLoaded(403));
}

TEST_F(ModelLoaderTest, ModelLoadedRemovesOnlyTheFrontModel) {
    // Set directly and not through AddModelToLoad, which puts the queue in a known order without
    // starting any load.
    ModelLoader::modelsToLoad = {kNeverLoads, 402};
    ModelLoader::onLoadAllCallback = nullptr;
    ModelLoader::ModelLoaded(402);  // not at the front: the queue keeps it
    EXPECT_EQ(ModelLoader::modelsToLoad, (std::vector<int32_t>{kNeverLoads, 402}));
}

}  // namespace
