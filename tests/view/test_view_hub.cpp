#include "view_hub.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace emu::view {
namespace {

using nlohmann::json;
using std::chrono::milliseconds;

// One decoded event: the name after "event: " and the parsed JSON after "data: ".
struct Event {
    std::string name;
    json data;
};

// Splits server-sent event text into its events; comment lines are left out.
std::vector<Event> Parse(const std::string& text) {
    std::vector<Event> events;
    size_t at = 0;
    while (at < text.size()) {
        // A blank line ends an event, so the next one starts two characters after the match.
        const size_t end = text.find("\n\n", at);
        const std::string block = text.substr(at, end - at);
        at = end + 2;
        if (block.rfind("event: ", 0) != 0) continue;
        const size_t newline = block.find('\n');
        // The prefix "event: " is 7 characters long. In "event: reset" the newline follows at 12,
        // so the name is the 5 characters from 7 on.
        const std::string name = block.substr(7, newline - 7);
        const std::string data = block.substr(newline + 1);
        EXPECT_EQ(data.rfind("data: ", 0), 0u) << block;
        events.push_back({name, json::parse(data.substr(6))});
    }
    return events;
}

TEST(ViewHub, APageGetsTheWholeStateFirstThenOnlyWhatChanged) {
    ViewHub hub("session-1");
    const json first = {{"run", {{"frame", 1}}}, {"world", {{"peds", json::array({{{"x", 1.5}}, {{"x", 2.5}}})}}}};
    hub.Publish(first);
    hub.AddLine({{"text", "first line"}});

    StreamCursor cursor;
    std::vector<Event> events = Parse(hub.NextEvents(cursor, milliseconds(0)));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "reset");
    EXPECT_EQ(events[0].data["session"], "session-1");
    EXPECT_EQ(events[0].data["state"], first);
    EXPECT_EQ(events[0].data["lines"], json::array({{{"i", 0}, {"text", "first line"}}}));

    json second = first;
    second["run"]["frame"] = 2;
    second["world"]["peds"].erase(0);
    hub.Publish(second);
    hub.AddLine({{"text", "second line"}});
    events = Parse(hub.NextEvents(cursor, milliseconds(0)));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, "patch");
    const json patch = events[0].data["patch"];
    // Only the changes travel: the frame and the ped that left, not the ped that stayed.
    EXPECT_LE(patch.size(), 3u) << patch;
    EXPECT_EQ(first.patch(patch), second);
    EXPECT_EQ(events[1].name, "lines");
    EXPECT_EQ(events[1].data, json::array({{{"i", 1}, {"text", "second line"}}}));
}

TEST(ViewHub, AnUnchangedStateSendsNothingButAKeepAlive) {
    ViewHub hub("s");
    hub.Publish({{"frame", 1}});
    StreamCursor cursor;
    // Takes the reset, so that the cursor is up to date and the next call has nothing but the
    // equal state to look at.
    hub.NextEvents(cursor, milliseconds(0));
    hub.Publish({{"frame", 1}});
    const std::string text = hub.NextEvents(cursor, milliseconds(10));
    EXPECT_TRUE(Parse(text).empty());
    // A line starting with a colon is a comment in server-sent events: it keeps the connection
    // busy without raising an event.
    EXPECT_EQ(text.rfind(":", 0), 0u) << text;
}

TEST(ViewHub, APageFarBehindGetsTheWholeStateAgain) {
    ViewHub hub("s");
    hub.Publish({{"frame", 0}});
    StreamCursor slow;
    hub.NextEvents(slow, milliseconds(0));
    // The cursor stays at frame 0 while 400 states pass, too far behind to be served with patches,
    // so one reset with the latest state replaces them.
    for (int frame = 1; frame <= 400; ++frame) hub.Publish({{"frame", frame}});
    const std::vector<Event> events = Parse(hub.NextEvents(slow, milliseconds(0)));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "reset");
    EXPECT_EQ(events[0].data["state"]["frame"], 400);
}

// However long the run, a page that connects is sent a first event of a bounded size: the state
// and the latest lines; it asks for the older ones by their index.
TEST(ViewHub, APageThatConnectsLateGetsTheLatestLinesAndAsksForTheOlderOnes) {
    ViewHub hub("s");
    const json state = {{"world", {{"peds", std::vector<json>(200, {{"x", 1.5}, {"y", 2.5}})}}}};
    hub.Publish(state);
    const std::string text(100, 'x');
    for (int line = 0; line < 25000; ++line) hub.AddLine({{"text", text}});
    StreamCursor late;
    const std::string first = hub.NextEvents(late, milliseconds(0));
    EXPECT_LE(first.size(), kFirstEventBytes);
    const std::vector<Event> reset = Parse(first);
    ASSERT_EQ(reset.size(), 1u);
    EXPECT_EQ(reset[0].data["state"], state);
    const json& lines = reset[0].data["lines"];
    ASSERT_GT(lines.size(), 100u);
    EXPECT_GT(first.size(), kFirstEventBytes - 200) << "room left for more lines";
    EXPECT_EQ(lines.back()["i"], 24999);
    const size_t oldestSent = lines.front()["i"].get<size_t>();
    EXPECT_EQ(oldestSent, 25000 - lines.size());

    // The lines just before the oldest one sent, in order, up to the limit.
    const json older = json::parse(hub.LinesBefore(oldestSent, 300));
    EXPECT_EQ(older["first"], oldestSent - 300);
    ASSERT_EQ(older["lines"].size(), 300u);
    for (size_t i = 0; i < 300; ++i) EXPECT_EQ(older["lines"][i]["i"], oldestSent - 300 + i);
    EXPECT_EQ(json::parse(hub.LinesBefore(oldestSent, 5000))["lines"].size(), kMostLinesAsked);
    EXPECT_EQ(json::parse(hub.LinesBefore(2, 10)), json::parse(R"({"first":0,"lines":[{"i":0,"text":")" + text +
                                                               R"("},{"i":1,"text":")" + text + R"("}]})"));
    EXPECT_EQ(json::parse(hub.LinesBefore(0, 10)), json::parse(R"({"first":0,"lines":[]})"));

    // A page that keeps up gets each new line once.
    hub.AddLine({{"n", 25000}});
    const std::vector<Event> next = Parse(hub.NextEvents(late, milliseconds(0)));
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].data, json::array({{{"i", 25000}, {"n", 25000}}}));
}

TEST(ViewHub, TheOldestLinesOfAVeryLongRunAreNoLongerKept) {
    ViewHub hub("s");
    for (int line = 0; line < 100100; ++line) hub.AddLine({{"n", line}});
    EXPECT_EQ(json::parse(hub.LinesBefore(50, 10)), json::parse(R"({"first":50,"lines":[]})"));
    const json oldest = json::parse(hub.LinesBefore(110, 20));
    EXPECT_EQ(oldest["first"], 100);
    ASSERT_EQ(oldest["lines"].size(), 10u);
    EXPECT_EQ(oldest["lines"][0]["n"], 100);
}

// A text of the mod or the trace that is no UTF-8 goes out with U+FFFD in its place.
TEST(ViewHub, TextsThatAreNoUtf8DoNotStopTheStream) {
    ViewHub hub("s");
    hub.Publish({{"title", "Patrulha \xE7"}});
    hub.AddLine({{"text",
                  "sa\xED"
                  "da"}});
    StreamCursor cursor;
    const std::vector<Event> events = Parse(hub.NextEvents(cursor, milliseconds(0)));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].data["state"]["title"], "Patrulha \xEF\xBF\xBD");
    EXPECT_EQ(events[0].data["lines"][0]["text"],
              "sa\xEF\xBF\xBD"
              "da");
}

TEST(ViewHub, ARequestIsAnsweredByTheSimulationsThread) {
    ViewHub hub("s");
    std::thread simulation([&hub] {
        Request request;
        // A failed ASSERT returns from this lambda only, so the thread still ends and can be
        // joined.
        ASSERT_TRUE(hub.TakeRequest(request, milliseconds(5000)));
        EXPECT_EQ(request.route, "control");
        request.reply.set_value({200, {{"echo", request.body["command"]}}});
    });
    // Blocks this thread until the other one sets the reply, hence the second thread.
    const Reply reply = hub.Submit("control", {{"command", "pause"}}, milliseconds(5000));
    simulation.join();
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body["echo"], "pause");
}

TEST(ViewHub, ARequestNobodyTakesTimesOutWithAnError) {
    ViewHub hub("s");
    // No thread takes requests here, so the full 50 ms pass before the error reply comes back.
    const Reply reply = hub.Submit("action", {{"action", "tap"}}, milliseconds(50));
    EXPECT_EQ(reply.status, 503);
    EXPECT_NE(reply.body["error"].get<std::string>().find("did not answer"), std::string::npos);
}

TEST(ViewHub, ClosingEndsTheStreams) {
    ViewHub hub("s");
    StreamCursor cursor;
    // Collects what a new cursor gets at once, so that the call below has to wait.
    hub.NextEvents(cursor, milliseconds(0));
    std::thread closer([&hub] {
        // Gives the main thread time to be waiting inside NextEvents when the hub closes.
        std::this_thread::sleep_for(milliseconds(20));
        hub.Close();
    });
    // Empty text means the end of the stream, unlike the keep-alive comment sent when time merely
    // runs out.
    EXPECT_EQ(hub.NextEvents(cursor, milliseconds(5000)), "");
    closer.join();
}

}  // namespace
}  // namespace emu::view
