// Script tasks: per-frame test, restart after a time-out, one action per outcome, and the task
// destroying itself before its action runs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bridge/cleo_functions.h"
#include "bridge/script_task.h"
#include "bridge_fixture.h"
#include "host/corvane_globals.h"

namespace {

// Each test builds a ScriptTask with new, calls Start and then steps time with Frames. The list
// waitFunctions is shared by the whole process, so the fixture empties it; events records which
// actions ran and in which order.
class ScriptTaskTest : public BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        // The global frame time gets the same value that Frames passes to Update, so code reading
        // either one sees 100.
        g_deltaTime = kFrame;
    }
    // The loop ends because each removal shortens the list; it runs before the base class tears
    // down, so no leftover wait function reaches the next test.
    void TearDown() override {
        while (!waitFunctions.empty()) CleoFunctions::RemoveWaitFunction(waitFunctions.front());
        BridgeTest::TearDown();
    }

    static void Frames(int count) {
        for (int i = 0; i < count; ++i) CleoFunctions::Update(kFrame);
    }

    // A task that never finishes owns itself for ever; the test takes it back.
    static void Abandon(ScriptTask* task) {
        while (!waitFunctions.empty()) CleoFunctions::RemoveWaitFunction(waitFunctions.front());
        // Deleted only after the list is empty, so that no later Update can call into a freed
        // task.
        delete task;
    }

    // Milliseconds per frame: 50 frames make 5000 ms.
    static constexpr int kFrame = 100;
    std::vector<std::string> events;
};

struct OutcomeCase {
    int conditionResult;
    const char* expectedAction;
};

class ScriptTaskOutcomeTest : public ScriptTaskTest, public ::testing::WithParamInterface<OutcomeCase> {};

// The test never deletes the task, which destroys itself once its outcome is known.
TEST_P(ScriptTaskOutcomeTest, RunsExactlyTheActionOfTheOutcome) {
    auto* task = new ScriptTask("outcome");
    const int result = GetParam().conditionResult;
    // The answer is captured by value, so the callable depends on nothing outside itself.
    task->condition = [result]() { return result; };
    task->onSuccess = [this]() { events.push_back("success"); };
    task->onFailure = [this]() { events.push_back("failure"); };
    task->Start();
    ASSERT_EQ(waitFunctions.size(), 1u);
    EXPECT_EQ(waitFunctions[0]->name, "outcome");

    // The first frame already decides the outcome; the two further ones would expose an action
    // that ran twice.
    Frames(3);
    EXPECT_EQ(events, (std::vector<std::string>{GetParam().expectedAction}));
    EXPECT_TRUE(waitFunctions.empty());
}

// Only 1 means success. Every other non-zero answer tried here, negative ones included, means
// failure; 0 means still running and has its own test.
INSTANTIATE_TEST_SUITE_P(Outcomes, ScriptTaskOutcomeTest,
                         ::testing::Values(OutcomeCase{1, "success"}, OutcomeCase{2, "failure"},
                                           OutcomeCase{-1, "failure"}, OutcomeCase{7, "failure"}),
                         [](const ::testing::TestParamInfo<OutcomeCase>& testCase) {
                             // A test name may not hold a minus sign, so -1 becomes
                             // TestAnswersMinus1.
                             const int r = testCase.param.conditionResult;
                             return std::string("TestAnswers") + (r < 0 ? "Minus" : "") +
                                    std::to_string(r < 0 ? -r : r);
                         });

TEST_F(ScriptTaskTest, KeepsRunningWhileTheTestAnswersZero) {
    int answer = 0;
    int tests = 0;
    auto* task = new ScriptTask("running");
    // Captured by reference, so changing answer below changes what the running task sees.
    task->condition = [&]() {
        ++tests;
        return answer;
    };
    task->onSuccess = [this]() { events.push_back("success"); };
    task->Start();

    Frames(10);
    // One call per frame and none from Start, which would have made it 11.
    EXPECT_EQ(tests, 10);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(task->totalTime, 10 * kFrame);
    // State and time are read while the task still runs; after the next frame it has destroyed
    // itself and the pointer dangles.
    EXPECT_EQ(task->state, 0);

    answer = 1;
    Frames(1);
    EXPECT_EQ(events, (std::vector<std::string>{"success"}));
}

TEST_F(ScriptTaskTest, WithoutATestSucceedsInTheFirstUpdateAfterStart) {
    int starts = 0;
    auto* task = new ScriptTask("plain");
    task->onStart = [&]() { ++starts; };
    task->onSuccess = [this]() { events.push_back("success"); };
    task->Start();
    EXPECT_EQ(starts, 1) << "the start action runs inside Start";
    EXPECT_TRUE(events.empty());
    Frames(1);
    EXPECT_EQ(events, (std::vector<std::string>{"success"}));
}

TEST_F(ScriptTaskTest, RestartsEveryTimeOutOfFrameTime) {
    int starts = 0;
    auto* task = new ScriptTask("restarting");
    task->onStart = [&]() { ++starts; };
    task->condition = []() { return 0; };
    task->SetStartAgainIfTimeout(5000);
    EXPECT_EQ(task->timeout, 5000);
    task->Start();
    EXPECT_EQ(starts, 1);

    // 49 frames of 100 ms stay one frame short of the limit; the fiftieth reaches exactly 5000 and
    // restarts at once.
    Frames(49);  // 4900 ms
    EXPECT_EQ(starts, 1);
    Frames(1);  // 5000 ms
    EXPECT_EQ(starts, 2);
    // A restart sets elapsed back to 0, while totalTime goes on counting across restarts.
    EXPECT_EQ(task->elapsed, 0);
    Frames(49);
    EXPECT_EQ(starts, 2);
    Frames(1);  // 10000 ms
    EXPECT_EQ(starts, 3);
    EXPECT_EQ(task->totalTime, 10000);
    Abandon(task);
}

TEST_F(ScriptTaskTest, WithoutATimeOutNeverRestarts) {
    int starts = 0;
    auto* task = new ScriptTask("once");
    task->onStart = [&]() { ++starts; };
    task->condition = []() { return 0; };
    task->Start();
    // 200 frames are 20000 ms, four times the limit used in the restart test.
    Frames(200);
    EXPECT_EQ(starts, 1);
    Abandon(task);
}

TEST_F(ScriptTaskTest, TaskIsGoneWhenItsActionRuns) {
    // The task's own callables hold the token; it expires only when the task is destroyed.
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> alive = token;
    bool expiredInAction = false;

    auto* task = new ScriptTask("self_destroying");
    task->condition = [token]() { return 2; };
    task->onFailure = [&]() { expiredInAction = alive.expired(); };
    // Dropping the test's own reference leaves the copy inside condition as the last one. The
    // action looks at alive by reference and so does not keep the token living itself.
    token.reset();
    task->Start();
    Frames(1);
    EXPECT_TRUE(expiredInAction);
}

TEST_F(ScriptTaskTest, ActionMayStartTheNextTask) {
    auto* first = new ScriptTask("first");
    first->onSuccess = [this]() {
        events.push_back("first");
        auto* second = new ScriptTask("second");
        second->onSuccess = [this]() { events.push_back("second"); };
        // Start is called here from inside Update. The new task has no condition, yet it must wait
        // for the next frame, as the two checks below show.
        second->Start();
    };
    first->Start();
    Frames(1);
    EXPECT_EQ(events, (std::vector<std::string>{"first"}));
    Frames(1);
    EXPECT_EQ(events, (std::vector<std::string>{"first", "second"}));
}

TEST_F(ScriptTaskTest, KeptWhenAskedNotToDeleteItself) {
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> alive = token;
    auto* task = new ScriptTask("kept");
    // With this off the caller keeps ownership and must delete the task, whose state stays
    // readable after the action.
    task->deleteWhenDone = false;
    task->condition = [token]() { return 1; };
    token.reset();
    task->onSuccess = [this]() { events.push_back("success"); };
    task->Start();
    Frames(1);
    EXPECT_EQ(events, (std::vector<std::string>{"success"}));
    EXPECT_FALSE(alive.expired());
    EXPECT_EQ(task->state, 1);
    delete task;
    EXPECT_TRUE(alive.expired());
}

TEST_F(ScriptTaskTest, MakeVehicleLeaveDrivesToTheRoadNodeAheadAlongY) {
    using namespace wire;
    const int car = game().CreateVehicle(596, {100.0f, 200.0f, 10.0f}, 0.0f);
    const emu::game::Vec3 at = game().VehiclePosition(car);
    // The expected node is asked from the game for the same point, 1000 further along y, so no
    // coordinate is fixed in the test.
    const emu::game::Vec3 node = game().NearestCarNode({at.x, at.y + 1000.0f, at.z});
    // Drops whatever the set-up recorded, so the indexes below count from the first command of
    // MakeVehicleLeave.
    commands.clear();

    ScriptTask::MakeVehicleLeave(car);

    // Stops the test on a wrong count or order, before the entries are read by index.
    ASSERT_EQ(Opcodes(), (std::vector<uint16_t>{0x0407, 0x02C1, 0x00AD, 0x00AE, 0x00A7}));
    EXPECT_EQ(commands[0].bytesHex, Op(0x0407) + I(car) + F(0) + F(0) + F(0) + R(0) + R(1) + R(2));
    EXPECT_EQ(commands[1].bytesHex, Op(0x02C1) + F(at.x) + F(at.y + 1000.0f) + F(at.z) + R(0) + R(1) + R(2));
    EXPECT_EQ(commands[2].bytesHex, Op(0x00AD) + I(car) + F(20.0f));
    EXPECT_EQ(commands[3].bytesHex, Op(0x00AE) + I(car) + I(4));
    // The drive goes to the node that was found, not to the searched point itself.
    EXPECT_EQ(commands[4].bytesHex, Op(0x00A7) + I(car) + F(node.x) + F(node.y) + F(node.z));
}

}  // namespace
