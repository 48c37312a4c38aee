#include "trace_replay.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace emu::view {
namespace {

using nlohmann::json;

// Two acts, each starting again at 0: the second is shorter than the first.
const char* const kTwoActs =
    R"({"time_ms":0,"frame":0,"event":"mod","text":"Corvane Trell"})"
    "\n"
    R"({"time_ms":1000,"frame":30,"event":"step","text":"tap widget widget_vest.png","line":3})"
    "\n"
    R"({"time_ms":1000,"frame":30,"event":"bottom line","text":"\"Corvane started\"","line_text":"Corvane started"})"
    "\n"
    R"({"time_ms":9000,"frame":270,"event":"bottom line","text":"\"first act over\"","line_text":"first act over"})"
    "\n"
    R"({"time_ms":0,"frame":0,"event":"mod","text":"Corvane Trell"})"
    "\n"
    R"({"time_ms":2000,"frame":60,"event":"window","text":"opened \"Radio\"","window_id":1,"title":"Radio"})"
    "\n"
    R"({"time_ms":3000,"frame":90,"event":"bottom line","text":"\"second act over\"","line_text":"second act over"})"
    "\n";

class TraceReplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(m_path) << kTwoActs;
        std::string error;
        ASSERT_TRUE(m_replay.Load(m_path, error)) << error;
    }
    void TearDown() override { std::remove(m_path.c_str()); }

    Reply Send(const std::string& route, json body) {
        Request request;
        request.route = route;
        request.body = std::move(body);
        return m_replay.Handle(request);
    }

    std::string m_path = ::testing::TempDir() + "two_acts.trace.jsonl";
    TraceReplay m_replay;
};

TEST_F(TraceReplayTest, EachActIsAChapterWithItsOwnLength) {
    ASSERT_EQ(m_replay.ActCount(), 2u);
    EXPECT_EQ(m_replay.Duration(0), 9000u);
    EXPECT_EQ(m_replay.Duration(1), 3000u);

    // The end of each act shows that act's screen, not another's.
    const json first = m_replay.StateAt(0, 9000);
    EXPECT_EQ(first["screen"]["lines"]["bottom"], "first act over");
    EXPECT_EQ(first["run"]["frame"], 270);
    const json second = m_replay.StateAt(1, 3000);
    EXPECT_EQ(second["screen"]["lines"]["bottom"], "second act over");
    EXPECT_EQ(second["screen"]["windows"].size(), 1u);
    EXPECT_EQ(second["run"]["durationMs"], 3000);
    // The slider's marks: the step of act 1, the window of act 2.
    EXPECT_EQ(second["run"]["acts"][0]["marks"][0]["kind"], "step");
    EXPECT_EQ(second["run"]["acts"][1]["marks"][0]["kind"], "window");
    EXPECT_EQ(second["run"]["acts"][1]["marks"][0]["timeMs"], 2000);
}

TEST_F(TraceReplayTest, AnOlderTraceWithoutPlayerLinesShowsNoPlayer) {
    const json world = m_replay.StateAt(0, 9000)["world"];
    EXPECT_TRUE(world["player"].is_null());
    ASSERT_TRUE(world.contains("path"));
    EXPECT_EQ(world["path"], json::array());
}

// The player's place, traced once a second and when he gets in or out, in two acts.
const char* const kPlayerInTwoActs =
    R"({"time_ms":0,"frame":0,"event":"player","text":"at 1,2,0 heading 0","x":1,"y":2,"z":0,"heading":0,"vehicle":0,"seat":-1})"
    "\n"
    R"({"time_ms":500,"frame":15,"event":"world","text":"vehicle 7 (model 596) spawned at 5,2,0","handle":7,"model":596,"script":true,"x":5,"y":2,"z":0})"
    "\n"
    R"({"time_ms":1000,"frame":30,"event":"player","text":"at 5,2,0 heading 90, got into vehicle 7","x":5,"y":2,"z":0,"heading":90,"vehicle":7,"seat":0})"
    "\n"
    R"({"time_ms":2000,"frame":60,"event":"player","text":"at 5,30,0 heading 90, in vehicle 7","x":5,"y":30,"z":0,"heading":90,"vehicle":7,"seat":0})"
    "\n"
    R"({"time_ms":0,"frame":0,"event":"player","text":"at -40,8,0 heading 180","x":-40,"y":8,"z":0,"heading":180,"vehicle":0,"seat":-1})"
    "\n"
    R"({"time_ms":1000,"frame":30,"event":"player","text":"at -40,3,0 heading 180","x":-40,"y":3,"z":0,"heading":180,"vehicle":0,"seat":-1})"
    "\n";

TEST(TraceReplayPlayer, ThePlayerAndHisPathUpToTheMomentOfEachAct) {
    const std::string path = ::testing::TempDir() + "player.trace.jsonl";
    std::ofstream(path) << kPlayerInTwoActs;
    TraceReplay replay;
    std::string error;
    ASSERT_TRUE(replay.Load(path, error)) << error;
    std::remove(path.c_str());
    ASSERT_EQ(replay.ActCount(), 2u);

    struct Moment {
        size_t act;
        uint64_t timeMs;
        json path;
        double heading;
        int vehicle;
    };
    const Moment moments[] = {
        {0, 0, {{1, 2}}, 0, 0},
        {0, 1500, {{1, 2}, {5, 2}}, 90, 7},
        {0, 2000, {{1, 2}, {5, 2}, {5, 30}}, 90, 7},
        // The second act's path starts afresh: none of the first act's places.
        {1, 500, {{-40, 8}}, 180, 0},
        {1, 1000, {{-40, 8}, {-40, 3}}, 180, 0},
    };
    for (const Moment& moment : moments) {
        SCOPED_TRACE("act " + std::to_string(moment.act) + " at " + std::to_string(moment.timeMs) + " ms");
        const json world = replay.StateAt(moment.act, moment.timeMs)["world"];
        ASSERT_TRUE(world.contains("path"));
        EXPECT_EQ(world["path"], moment.path);
        ASSERT_TRUE(world["player"].is_object());
        EXPECT_EQ(world["player"]["x"], moment.path.back()[0]);
        EXPECT_EQ(world["player"]["y"], moment.path.back()[1]);
        EXPECT_EQ(world["player"]["heading"], moment.heading);
        EXPECT_EQ(world["player"]["vehicle"], moment.vehicle);
    }
    // At the wheel, his vehicle is marked as his.
    const json driving = replay.StateAt(0, 1000)["world"];
    EXPECT_EQ(driving["player"]["driving"], true);
    EXPECT_EQ(driving["vehicles"][0]["player"], true);
    EXPECT_EQ(replay.StateAt(0, 500)["world"]["vehicles"][0]["player"], false);
}

TEST(TraceReplayPlayer, APlayerLineWithoutHisPlaceIsRefusedWithItsLine) {
    const std::string path = ::testing::TempDir() + "bad_player.trace.jsonl";
    std::ofstream(path) << R"({"time_ms":0,"frame":0,"event":"mod","text":"Corvane Trell"})"
                           "\n"
                           R"({"time_ms":1000,"frame":30,"event":"player","text":"at ?","x":"one","y":2,"heading":0})"
                           "\n";
    TraceReplay replay;
    std::string error;
    EXPECT_FALSE(replay.Load(path, error));
    std::remove(path.c_str());
    EXPECT_NE(error.find("bad_player.trace.jsonl:2: a player line needs the numbers x, y and heading"),
              std::string::npos)
        << error;
}

TEST_F(TraceReplayTest, SeeksStayInsideTheActAndPlayingStopsAtItsEnd) {
    EXPECT_EQ(Send("seek", {{"act", 1}, {"timeMs", 99999}}).body["timeMs"], 3000);
    EXPECT_EQ(Send("seek", {{"act", 2}, {"timeMs", 0}}).status, 400);
    EXPECT_EQ(Send("seek", {{"timeMs", -1}}).status, 400);
    EXPECT_EQ(Send("control", {{"command", "speed"}, {"speed", "3x"}}).status, 400);

    EXPECT_EQ(Send("seek", {{"act", 0}, {"timeMs", 0}}).status, 200);
    EXPECT_EQ(Send("control", {{"command", "speed"}, {"speed", "4x"}}).status, 200);
    EXPECT_EQ(Send("control", {{"command", "play"}}).status, 200);
    EXPECT_TRUE(m_replay.Advance(std::chrono::milliseconds(1000)));
    EXPECT_EQ(m_replay.StateAt(0, 4000)["run"]["paused"], false);
    EXPECT_TRUE(m_replay.Advance(std::chrono::milliseconds(5000)));  // past the end: it stops there
    EXPECT_FALSE(m_replay.Advance(std::chrono::milliseconds(1000)));
    EXPECT_EQ(Send("seek", {{"timeMs", 99999}}).body["timeMs"], 9000);
}

}  // namespace
}  // namespace emu::view
