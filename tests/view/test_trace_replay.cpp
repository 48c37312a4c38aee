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
