// The top and bottom message lines: elements of the root container, the bottom line's queue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge_fixture.h"
#include "host/corvane_globals.h"
#include "hud/bottom_message.h"
#include "hud/top_message.h"

namespace {

// Time that passes per Update call. The message times below are best read as multiples of it: 300
// is three updates.
constexpr int kFrame = 100;

// Both message lines keep their state in static members, so SetUp puts them back to the state
// before Initialize. Otherwise a queue, a timer or a container pointer from an earlier test would
// carry over. An index of -1 means that no queued message has been started.
class MessagesTest : public BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        g_deltaTime = kFrame;
        TopMessage::t_container = nullptr;
        TopMessage::t_message.clear();
        BottomMessage::s_container = nullptr;
        BottomMessage::Messages.clear();
        BottomMessage::s_currentIndex = -1;
        BottomMessage::s_timer = 0;
    }

    // The marker text keeps a missing line apart from one that exists and is empty, since "" is an
    // expected result in many tests here.
    static std::string BottomText() {
        const emu::menu::Element* line = menu().FindElement("bottomMessage");
        return line ? line->text : "<no bottom line>";
    }
    static std::string TopText() {
        const emu::menu::Element* line = menu().FindElement("topMessage");
        return line ? line->text : "<no top line>";
    }
};

// The pointers kept by the two classes must be the very elements found by name under the root. The
// cast brings both sides to the interface type before the addresses are compared.
TEST_F(MessagesTest, LinesAreChildrenOfTheRootWithTheirLayout) {
    TopMessage::Initialize();
    BottomMessage::Initialize();

    const emu::menu::Element* top = menu().FindElement("topMessage");
    const emu::menu::Element* bottom = menu().FindElement("bottomMessage");
    ASSERT_NE(top, nullptr);
    ASSERT_NE(bottom, nullptr);
    EXPECT_EQ(top->Parent(), &menu().Root());
    EXPECT_EQ(bottom->Parent(), &menu().Root());
    EXPECT_EQ(TopMessage::t_container, static_cast<const IContainer*>(top));
    EXPECT_EQ(BottomMessage::s_container, static_cast<const IContainer*>(bottom));

    // An empty string stands for a side that must stay unset: the top line is placed from the top
    // edge alone, the bottom line from the bottom edge alone.
    struct Expected {
        const emu::menu::Element* line;
        std::string top, bottom;
        float scale;
    };
    for (const Expected& e : {Expected{top, "150px", "", 3.0f}, Expected{bottom, "", "100px", 2.0f}}) {
        SCOPED_TRACE(e.line->name);
        EXPECT_EQ(e.line->left, "50%");
        EXPECT_EQ(e.line->width, "100%");
        EXPECT_EQ(e.line->top, e.top);
        EXPECT_EQ(e.line->bottom, e.bottom);
        EXPECT_EQ(e.line->right, "");
        EXPECT_EQ(e.line->height, "");
        EXPECT_FLOAT_EQ(e.line->textScale, e.scale);
        // The placeholder is compared letter for letter. It stays on the line until the first
        // Update.
        EXPECT_EQ(e.line->text, "Aqui vai ficar a mensagme");
        EXPECT_FALSE(e.line->textFlag);
        EXPECT_FLOAT_EQ(e.line->layoutNumber1, 0.0f);
        EXPECT_FLOAT_EQ(e.line->layoutNumber2, -1.0f);
        EXPECT_EQ(e.line->horizontalAlign, 1);
        EXPECT_EQ(e.line->verticalAlign, 1);
    }
}

// Nothing has been queued here, so the update itself has to empty the lines.
TEST_F(MessagesTest, FirstUpdateReplacesThePlaceholderText) {
    TopMessage::Initialize();
    BottomMessage::Initialize();
    BottomMessage::Update();
    TopMessage::Update();
    EXPECT_EQ(BottomText(), "");
    EXPECT_EQ(TopText(), "");
}

// One step of a bottom-line script: queue operations, or an update followed by the text the
// line must show afterwards.
struct Step {
    enum Kind { Set, Add, Update } kind;
    std::string text;  // message text, or the expected text after an update
    // Used by Set and Add; for an update it is not read.
    int time = 0;
};

struct QueueCase {
    const char* name;
    std::vector<Step> steps;
};

// These helpers let a case read as a script: what is queued, and what the line shows after each
// update.
Step Set(const std::string& text, int time) { return {Step::Set, text, time}; }
Step Add(const std::string& text, int time) { return {Step::Add, text, time}; }
Step Shows(const std::string& text) { return {Step::Update, text, 0}; }

class BottomQueueTest : public MessagesTest, public ::testing::WithParamInterface<QueueCase> {};

// Only updates advance the frame number, so a failure message tells which Shows entry of the
// script did not match.
TEST_P(BottomQueueTest, ShowsTheQueueFrameByFrame) {
    BottomMessage::Initialize();
    int frame = 0;
    for (const Step& step : GetParam().steps) {
        switch (step.kind) {
            case Step::Set: BottomMessage::SetMessage(step.text, step.time); break;
            case Step::Add: BottomMessage::AddMessage(step.text, step.time); break;
            case Step::Update:
                BottomMessage::Update();
                ++frame;
                EXPECT_EQ(BottomText(), step.text) << "after update " << frame;
                break;
        }
    }
}

// A message started from idle loses one frame in the update that starts it, while one that follows
// another begins with its full time. With A 300, B 200 and C 150, the first update shows A with
// 200 left and the second leaves 100. The third reaches 0 and shows B with 200, the fifth shows C
// with 150, the sixth leaves 50 and the seventh clears the line. So A 300 and B 200 are both seen
// after two updates.
INSTANTIATE_TEST_SUITE_P(
    Queue, BottomQueueTest,
    ::testing::Values(
        QueueCase{"SetWhileTheSecondOfTwoShowsRunsItsFullTimeThenClears",
                  {Add("A", 200), Add("B", 300), Shows("A"), Shows("B"), Set("C", 300), Shows("C"), Shows("C"),
                   Shows(""), Shows("")}},
        QueueCase{"ThreeAddsOnAnIdleLineShowInOrderEachForItsTime",
                  {Add("A", 300), Add("B", 200), Add("C", 150), Shows("A"), Shows("A"), Shows("B"), Shows("B"),
                   Shows("C"), Shows("C"), Shows(""), Shows("")}},
        QueueCase{"TimeZeroIsReplacedByTheFirstUpdateThatReachesIt",
                  {Add("A", 0), Add("B", 200), Shows("B"), Shows("B"), Shows(""), Add("C", 0), Shows("")}},
        QueueCase{"TimeOfOneFrameIsGoneInTheFrameItStarts", {Add("A", kFrame), Shows("")}},
        QueueCase{"SetMessageWithTimeZeroClearsAtTheNextUpdate", {Set("A", 0), Shows("")}},
        QueueCase{"SetTheSameTextAgainRestartsItsTime",
                  {Set("A", 300), Shows("A"), Shows("A"), Set("A", 300), Shows("A"), Shows("A"), Shows("")}},
        QueueCase{"AddToAShowingLineAppendsAfterTheCurrent",
                  {Set("A", 200), Shows("A"), Add("B", 100), Shows("B"), Shows(""), Shows("")}},
        QueueCase{"AddAfterTheQueueRanOutStartsAgain",
                  {Add("A", 100), Shows(""), Add("B", 200), Shows("B"), Shows("")}}),
    [](const ::testing::TestParamInfo<QueueCase>& testCase) { return std::string(testCase.param.name); });

// SetMessage drops the queue, "old" included, and writes the text to the line without waiting for
// an Update. The index goes back to -1, so the next Update starts the message with its full time.
TEST_F(MessagesTest, SetMessageShowsItsTextAtOnceAndLogs) {
    BottomMessage::Initialize();
    BottomMessage::AddMessage("old", 5000);
    BottomMessage::Update();
    // Lines logged by the set-up and by AddMessage are cleared, so the comparison at the end sees
    // just what SetMessage logs.
    emu::log::ClearLines();
    BottomMessage::SetMessage("~y~[COPOM] ~w~agora", 3000);
    EXPECT_EQ(BottomText(), "~y~[COPOM] ~w~agora");
    EXPECT_EQ(BottomMessage::s_currentIndex, -1);
    ASSERT_EQ(BottomMessage::Messages.size(), 1u);
    EXPECT_EQ(BottomMessage::Messages[0].time, 3000);
    EXPECT_EQ(ModLogLines(), (std::vector<std::string>{"I BottomMessage.SetMessage"}));
}

// SetMessage has to come first, because it would throw away a message added before it.
TEST_F(MessagesTest, BottomTextsGivenBeforeTheLineExistsAreShownAfterwards) {
    BottomMessage::SetMessage("Corvane started", 300);
    BottomMessage::AddMessage("next", 100);
    BottomMessage::Update();  // no line yet: nothing happens, nothing runs down
    EXPECT_EQ(BottomMessage::s_currentIndex, -1);

    BottomMessage::Initialize();
    EXPECT_EQ(BottomText(), "Aqui vai ficar a mensagme");
    BottomMessage::Update();
    EXPECT_EQ(BottomText(), "Corvane started");
    // The time went from 300 to 200 in the update above, and these two bring it to 0, which starts
    // "next". Had the update before Initialize counted too, "next" would have come one update
    // earlier and already be gone here.
    BottomMessage::Update();
    BottomMessage::Update();
    EXPECT_EQ(BottomText(), "next");
}

// The top line has no time limit: a text set before Initialize is kept and shown later, and 500
// updates, 50000 in time, do not remove it.
TEST_F(MessagesTest, TopTextStaysUntilReplacedOrCleared) {
    TopMessage::SetMessage("before the line exists");
    TopMessage::Update();
    TopMessage::Initialize();
    TopMessage::Update();
    EXPECT_EQ(TopText(), "before the line exists");

    TopMessage::SetMessage("~r~Siga o suspeito");
    for (int i = 0; i < 500; ++i) TopMessage::Update();
    EXPECT_EQ(TopText(), "~r~Siga o suspeito");

    // Both calls come before the same Update, so the later one decides and "other" is not on the
    // line afterwards.
    TopMessage::SetMessage("other");
    TopMessage::ClearMessage();
    TopMessage::Update();
    EXPECT_EQ(TopText(), "");
}

// Without menuTrell there is no container, and both classes must get through their calls without
// one. The bottom message remains queued even though its time of 100 equals one frame.
TEST_F(MessagesTest, WithoutTheMenuLibraryNothingIsCreatedAndUpdatesDoNothing) {
    menuTrell = nullptr;
    TopMessage::Initialize();
    BottomMessage::Initialize();
    EXPECT_EQ(TopMessage::t_container, nullptr);
    EXPECT_EQ(BottomMessage::s_container, nullptr);
    BottomMessage::SetMessage("x", 100);
    TopMessage::SetMessage("y");
    BottomMessage::Update();
    TopMessage::Update();
    EXPECT_EQ(menu().FindElement("bottomMessage"), nullptr);
    EXPECT_EQ(BottomMessage::Messages.size(), 1u);
}

}  // namespace
