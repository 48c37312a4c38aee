// The wait scheduler: timed waits, waits for a test and two-way conditions, advanced by the frame
// time it is given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/cleo_functions.h"

namespace {

// Drives the wait scheduler by hand: a test registers records, calls Update with a chosen frame
// time, and checks which callbacks ran and what is left in the global waitFunctions list. A record
// waits for a time, for a test to hold, or for a condition to be resolved or rejected, and it
// leaves the list once it is finished. Many callbacks append to events, which shows their order as
// well as whether they ran. The list outlives a single test while callbacks refer to locals and to
// the fixture, so the fixture empties it before and after each test.
class SchedulerTest : public ::testing::Test {
protected:
    void SetUp() override { ClearScheduler(); }
    void TearDown() override { ClearScheduler(); }

    // Takes the front record until none is left, because each removal shifts the list and would
    // upset an iterator. It ends only because RemoveWaitFunction really takes the record out.
    static void ClearScheduler() {
        while (!waitFunctions.empty()) CleoFunctions::RemoveWaitFunction(waitFunctions.front());
    }

    // Runs updates of dt until the record's completion ran; returns how many it took (0 = never
    // within the limit).
    static int UpdatesUntil(const bool& done, int dt, int limit = 1000) {
        // Counts from 1 so that 0 stays free to mean never. The flag is a reference, so a change
        // made by a completion inside Update is seen right after it.
        for (int update = 1; update <= limit; ++update) {
            CleoFunctions::Update(dt);
            if (done) return update;
        }
        return 0;
    }

    std::vector<std::string> events;
};

struct TimedCase {
    int ms;
    int dt;
    int expectedUpdate;
};

class TimedWaitTest : public SchedulerTest, public ::testing::WithParamInterface<TimedCase> {};

TEST_P(TimedWaitTest, CompletesInTheFirstUpdateThatReachesItsTime) {
    const TimedCase& c = GetParam();
    bool done = false;
    CleoFunctions::AddWaitFunction(c.ms, [&done]() { done = true; });
    EXPECT_EQ(UpdatesUntil(done, c.dt), c.expectedUpdate);
    // Only the case with dt 0 leaves its record behind. That record still refers to the local
    // flag, so it must be gone before another Update; TearDown removes it.
    EXPECT_EQ(waitFunctions.empty(), c.expectedUpdate > 0);
}

INSTANTIATE_TEST_SUITE_P(Timing, TimedWaitTest,
                         ::testing::Values(TimedCase{50, 16, 4},                           // 16, 32, 48, 64
                                           TimedCase{0, 16, 1}, TimedCase{16, 16, 1},      // ms equal to the frame
                                           TimedCase{17, 16, 2}, TimedCase{1000, 33, 31},  // 990 < 1000 <= 1023
                                           TimedCase{1000, 0, 0}),                         // time only passes by dt
                         [](const ::testing::TestParamInfo<TimedCase>& testCase) {
                             // Test names must be unique and made of letters, digits or
                             // underscores, so the numbers are joined into names like
                             // Wait50msFrame16ms.
                             return "Wait" + std::to_string(testCase.param.ms) + "msFrame" +
                                    std::to_string(testCase.param.dt) + "ms";
                         });

TEST_F(SchedulerTest, WaitsOfOneFrameCompleteTogetherInRegistrationOrder) {
    for (const char* name : {"first", "second", "third"})
        CleoFunctions::AddWaitFunction(1000, [this, name]() { events.push_back(name); });

    CleoFunctions::Update(500);
    EXPECT_TRUE(events.empty());
    // 500 + 499 makes 999, one short of the wait; the next update of 1 ms reaches it exactly.
    CleoFunctions::Update(499);
    EXPECT_TRUE(events.empty());
    CleoFunctions::Update(1);
    EXPECT_EQ(events, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_TRUE(waitFunctions.empty());
}

TEST_F(SchedulerTest, RecordRegisteredByACompletionWaitsForTheNextUpdate) {
    // Both inner records could finish at once, one having no time to wait and the other a test
    // that is already true, so only the rule that an update skips records added during it can hold
    // them back.
    CleoFunctions::AddWaitFunction(0, [this]() {
        events.push_back("outer");
        CleoFunctions::AddWaitFunction(0, [this]() { events.push_back("inner"); });
        CleoFunctions::AddWaitForFunction(
            "w", []() { return true; }, [this]() { events.push_back("inner wait-for"); });
    });

    CleoFunctions::Update(16);
    EXPECT_EQ(events, (std::vector<std::string>{"outer"}));
    // The outer record is gone and the two inner ones remain, in the order they were added.
    ASSERT_EQ(waitFunctions.size(), 2u);
    EXPECT_EQ(waitFunctions[0]->timePassed, 0) << "a record added during the update was advanced";

    CleoFunctions::Update(16);
    EXPECT_EQ(events, (std::vector<std::string>{"outer", "inner", "inner wait-for"}));
    EXPECT_TRUE(waitFunctions.empty());
}

TEST_F(SchedulerTest, WaitForCompletesInTheFirstUpdateItsTestHolds) {
    bool ready = false;
    int checks = 0;
    int completions = 0;
    WaitFunction* record = CleoFunctions::AddWaitForFunction(
        "until_ready",
        [&]() {
            ++checks;
            return ready;
        },
        [&]() { ++completions; });
    EXPECT_EQ(record->name, "until_ready");
    EXPECT_TRUE(record->waitFor);

    // Each update runs the test once, so five updates give five checks and no completion.
    for (int i = 0; i < 5; ++i) CleoFunctions::Update(16);
    EXPECT_EQ(checks, 5);
    EXPECT_EQ(completions, 0);

    ready = true;
    // The first of these updates makes the sixth check and completes the record; the second finds
    // nothing to run, so the count stays at 6.
    CleoFunctions::Update(16);
    CleoFunctions::Update(16);
    EXPECT_EQ(checks, 6);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(waitFunctions.empty());
}

// A wait-for given a time limit fails once the limit has passed unless its test held first; one
// without a limit waits for good.
TEST_F(SchedulerTest, WaitForWithALimitFailsOnceTheLimitHasPassed) {
    bool holds = false;
    WaitFunction* limited = CleoFunctions::AddWaitForFunction(
        "limited", [&]() { return holds; }, [&]() { events.push_back("limited done"); });
    // On a wait-for record timeToWait is the limit and not a delay. It can be set after
    // registration because nothing runs before the next Update.
    limited->timeToWait = 100;
    limited->onFail = [&]() { events.push_back("limited failed"); };
    WaitFunction* held = CleoFunctions::AddWaitForFunction(
        "held in time", [&]() { return holds; }, [&]() { events.push_back("held done"); });
    held->timeToWait = 1000;
    held->onFail = [&]() { events.push_back("held failed"); };
    CleoFunctions::AddWaitForFunction(
        "unlimited", []() { return false; }, [&]() { events.push_back("unlimited"); });

    for (int i = 0; i < 3; ++i) CleoFunctions::Update(33);
    EXPECT_TRUE(events.empty()) << "99 ms of 100";
    // The fourth update brings the total to 132 ms, past the limit of 100, while the held record
    // is still far from its 1000.
    CleoFunctions::Update(33);
    EXPECT_EQ(events, std::vector<std::string>{"limited failed"});
    // The limited record has already failed and left the list, so its test turning true now cannot
    // complete it. The held record is at 165 ms and completes.
    holds = true;
    CleoFunctions::Update(33);
    EXPECT_EQ(events, (std::vector<std::string>{"limited failed", "held done"}));
    // Another 3300 ms goes well past the held record's limit, which shows that a completed record
    // does not fail later and that no callback runs twice.
    for (int i = 0; i < 100; ++i) CleoFunctions::Update(33);
    EXPECT_EQ(events.size(), 2u);
    ASSERT_EQ(waitFunctions.size(), 1u);
    EXPECT_EQ(waitFunctions[0]->name, "unlimited");
}

TEST_F(SchedulerTest, WaitForTrueAtOnceCompletesInTheFirstUpdate) {
    bool done = false;
    CleoFunctions::AddWaitForFunction(
        "now", []() { return true; }, [&]() { done = true; });
    EXPECT_FALSE(done) << "nothing runs at registration";
    EXPECT_EQ(UpdatesUntil(done, 16), 1);
}

TEST_F(SchedulerTest, TimedAndWaitForRecordsHaveTheirDefaults) {
    WaitFunction* timed = CleoFunctions::AddWaitFunction(250, []() {});
    EXPECT_EQ(timed->name, "function");
    EXPECT_EQ(timed->timeToWait, 250);
    EXPECT_FALSE(timed->waitFor);
    EXPECT_FALSE(timed->isCondition);
    // State 0 is a record not yet decided; a later test sets 2 to mark one as failed.
    EXPECT_EQ(timed->state, 0);
}

TEST_F(SchedulerTest, ConditionRunsTheActionOfTheWayItWasDecided) {
    int decision = 0;  // 0 undecided, 1 resolve, 2 reject
    int checks = 0;
    // The check is called again in every update until it calls one of the two functions it is
    // given. The matching action then runs in that same update, and the record is removed.
    CleoFunctions::AddCondition(
        [&](std::function<void()> resolve, std::function<void()> reject) {
            ++checks;
            if (decision == 1) resolve();
            if (decision == 2) reject();
        },
        [this]() { events.push_back("true"); }, [this]() { events.push_back("false"); });

    CleoFunctions::Update(16);
    CleoFunctions::Update(16);
    EXPECT_TRUE(events.empty());
    decision = 2;
    CleoFunctions::Update(16);
    EXPECT_EQ(checks, 3);
    EXPECT_EQ(events, (std::vector<std::string>{"false"}));
    EXPECT_TRUE(waitFunctions.empty());

    events.clear();
    CleoFunctions::AddCondition([](std::function<void()> resolve, std::function<void()>) { resolve(); },
                                [this]() { events.push_back("true"); }, [this]() { events.push_back("false"); });
    CleoFunctions::Update(16);
    EXPECT_EQ(events, (std::vector<std::string>{"true"}));
}

TEST_F(SchedulerTest, CompletionThatFailsItsRecordAlsoRunsTheFailure) {
    // Declared before the call so that the completion can capture it by reference. It is assigned
    // by the time the completion runs, as that waits for an Update.
    WaitFunction* record = nullptr;
    record = CleoFunctions::AddCondition([](std::function<void()> resolve, std::function<void()>) { resolve(); },
                                         [&]() {
                                             events.push_back("true");
                                             // The scheduler must look at the state again after
                                             // the completion has run; otherwise the failure
                                             // action would be missed.
                                             record->state = 2;
                                         },
                                         [this]() { events.push_back("false"); });
    CleoFunctions::Update(16);
    EXPECT_EQ(events, (std::vector<std::string>{"true", "false"}));
    EXPECT_TRUE(waitFunctions.empty());
}

TEST_F(SchedulerTest, RemoveTakesOutOnlyItsRecordAndIgnoresStrangers) {
    WaitFunction* a = CleoFunctions::AddWaitFunction(100, []() {});
    WaitFunction* b = CleoFunctions::AddWaitFunction(100, []() {});
    WaitFunction* c = CleoFunctions::AddWaitFunction(100, []() {});

    // This record lives on the stack and was never registered, so RemoveWaitFunction has to find a
    // pointer in the list before it does anything with it. Deleting this one would be undefined
    // behaviour.
    WaitFunction stranger;
    CleoFunctions::RemoveWaitFunction(&stranger);
    CleoFunctions::RemoveWaitFunction(nullptr);
    EXPECT_EQ(waitFunctions, (std::vector<WaitFunction*>{a, b, c}));

    CleoFunctions::RemoveWaitFunction(b);
    EXPECT_EQ(waitFunctions, (std::vector<WaitFunction*>{a, c}));
}

TEST_F(SchedulerTest, EveryPendingRecordIsAdvancedEachUpdate) {
    // The slow record stands first and the fast one behind it finishes earlier, so completion
    // follows each record's own time and not its place in the list.
    WaitFunction* slow = CleoFunctions::AddWaitFunction(100, [this]() { events.push_back("slow"); });
    CleoFunctions::AddWaitFunction(30, [this]() { events.push_back("fast"); });
    CleoFunctions::Update(40);
    EXPECT_EQ(events, (std::vector<std::string>{"fast"}));
    ASSERT_EQ(waitFunctions.size(), 1u);
    EXPECT_EQ(waitFunctions[0], slow);
    EXPECT_EQ(slow->timePassed, 40);
    // 40 + 60 reaches the 100 exactly, which shows that the slow record kept its time when its
    // neighbour was removed.
    CleoFunctions::Update(60);
    EXPECT_EQ(events, (std::vector<std::string>{"fast", "slow"}));
}

}  // namespace
