// Frisking: the label of an inventory entry, the window listing what the ped carries, and the
// whole approach from the checkpoint behind the ped to the window.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bridge/opcode_caller.h"
#include "stops/frisk_window.h"
#include "stops/inventory_item_manager.h"
#include "stops/pullover.h"
#include "world/peds.h"
#include "world_fixture.h"

namespace {

using emu::game::Vec3;

// One row of the table below. The name becomes the suffix of the generated test, so it must be
// unique and made of letters and digits, as GoogleTest requires.
struct AmountCase {
    const char* name;
    const char* itemName;
    const char* format;
    int amount;
    const char* expected;
};

class FormatAmountTest : public ::testing::TestWithParam<AmountCase> {};

// The definition is built on the stack and never enters the item table, so this covers the label
// alone and needs no game, menu or booted mod.
TEST_P(FormatAmountTest, LabelsTheEntryWithTheNameAndTheAmount) {
    const AmountCase& c = GetParam();
    ItemDefinition definition;
    definition.name = c.itemName;
    definition.amountFormat = c.format;
    EXPECT_EQ(FormatAmount(definition, c.amount), c.expected);
}

// A complete ~1~ in the format is replaced once and the result goes in brackets: "~1~ de ~1~" with
// 7 gives "Balas (7 de ~1~)". Without a complete token the label falls back to the name, an x and
// the amount, so "R$" with 40 gives "Money x40" and the unclosed "~1 un." with 5 gives "Money x5".
// The last row is the largest 32-bit int, which must come through with all its digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatAmountTest,
    ::testing::Values(AmountCase{"FormatWithToken", "Money", "R$ ~1~", 250, "Money (R$ 250)"},
                      AmountCase{"TokenInTheMiddle", "Cigarros", "~1~ un.", 12, "Cigarros (12 un.)"},
                      AmountCase{"OnlyTheFirstTokenIsReplaced", "Balas", "~1~ de ~1~", 7, "Balas (7 de ~1~)"},
                      AmountCase{"FormatIsOnlyTheToken", "Pedras", "~1~", 3, "Pedras (3)"},
                      AmountCase{"NoFormat", "Money", "", 3, "Money x3"},
                      AmountCase{"FormatWithoutToken", "Money", "R$", 40, "Money x40"},
                      AmountCase{"BrokenToken", "Money", "~1 un.", 5, "Money x5"},
                      AmountCase{"LargeAmount", "Dinheiro", "R$ ~1~", 2147483647, "Dinheiro (R$ 2147483647)"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

class FriskTest : public WorldTest {
protected:
    // As the frisk button does: the ped's back checkpoint appears on its next updates.
    void MarkForFriskFromBehind(Ped* ped) {
        // Both flags are needed: the first asks for the checkpoint, the second makes reaching it
        // start a frisk.
        ped->backCheckpointEnabled = true;
        ped->friskOnBackCheckpoint = true;
        Frame();
        Frame();
    }
    // The item table and the block flag are global and outlive the fixture, so they are reset
    // before the base class takes the world down. A test that ends with its window open would
    // otherwise leave interactions blocked for the next one in the process.
    void TearDown() override {
        InventoryItemManager::itemDefinitions.clear();
        g_blockInteractions = false;
        WorldTest::TearDown();
    }

    // Writes straight into the manager's table under the key that AddItem is later given. Defining
    // a key again replaces its definition.
    static void DefineItem(const std::string& key, const std::string& name, const std::string& format) {
        auto definition = std::make_shared<ItemDefinition>();
        definition->name = name;
        definition->amountFormat = format;
        InventoryItemManager::itemDefinitions[key] = definition;
    }

    // A ped in front of the player that carries nothing yet.
    Ped* EmptyHandedPed(float ahead = 6.0f) {
        const int handle = PedNearPlayer(ahead);
        // ASSERT cannot be used in a function that returns a value, so a missing ped is reported
        // here and returned as null, and the callers stop on it themselves. Clearing the items
        // drops whatever the record was given when it was made, so the window lists just what the
        // test adds.
        Ped* ped = Peds::GetPed(handle);
        EXPECT_NE(ped, nullptr);
        if (ped != nullptr) ped->inventory.items.clear();
        return ped;
    }

    // Looks the key up in the menu's texts, so the expected titles and buttons follow the loaded
    // language and not a fixed wording.
    static std::string Text(const char* key) {
        std::string text;
        EXPECT_TRUE(menu().LookUpText(key, text)) << key;
        return text;
    }

    // Puts the player on the checkpoint 2 m behind the ped.
    static void StandBehind(int pedHandle) {
        float x = 0, y = 0, z = 0;
        // The offset is in the ped's own axes, so a negative y is behind it whatever its heading.
        CommandByID(0x04C4, pedHandle, 0.0f, -2.0f, 0.0f, &x, &y, &z);
        game().SetPedPosition(game().PlayerPed(), Vec3{x, y, z});
    }

    // Two decimals, the form in which recorded commands print their floats, so expected argument
    // strings can be compared exactly.
    static std::string Fixed(float value) {
        char text[32];
        std::snprintf(text, sizeof(text), "%.2f", value);
        return text;
    }

    // `count` commands from the first one with the opcode on, each as "OPCODE arguments".
    std::vector<std::string> CommandsFrom(uint16_t opcode, size_t count) const {
        // Once the first match is in, the opcode is no longer looked at and the commands that
        // follow are taken as they come. A stray command inside the sequence therefore shows up in
        // the comparison. The result is shorter than count when the recording ends early, or empty
        // without a match.
        std::vector<std::string> found;
        for (const auto& c : commands) {
            if (found.empty() && c.opcode != opcode) continue;
            char code[8];
            std::snprintf(code, sizeof(code), "%04X", c.opcode);
            found.push_back(std::string(code) + " " + c.arguments);
            if (found.size() == count) break;
        }
        return found;
    }

    // Puts the kind before the text, so one comparison covers the order, the kind and the wording
    // of the rows.
    static std::vector<std::string> RowTexts(const emu::menu::WindowView& window) {
        std::vector<std::string> texts;
        for (const auto& row : window.rows) texts.push_back(std::string(RowKindName(row.kind)) + ": " + row.text);
        return texts;
    }
};

// With no items the window still has two rows: a plain text saying so, and the close button.
TEST_F(FriskTest, AnEmptyInventoryShowsThatNothingWasFoundAndTheWindowBlocksThePedButtons) {
    BootReady();
    Ped* ped = EmptyHandedPed();
    ASSERT_NE(ped, nullptr);
    FriskWindow::OpenForPed(ped);

    emu::menu::WindowView window;
    ASSERT_TRUE(menu().FindWindow("Frisk", window));
    EXPECT_EQ(window.title, Text("window_frisk"));
    EXPECT_EQ(window.width, 800.0f);
    EXPECT_EQ(window.headerColor.ToInt(), CRGBA(0, 150, 255, 255).ToInt());
    const std::string button = RowKindName(emu::menu::RowKind::Button);
    const std::string text = RowKindName(emu::menu::RowKind::Text);
    EXPECT_EQ(RowTexts(window),
              (std::vector<std::string>{text + ": ~r~Nothing here...", button + ": ~y~" + Text("close")}));
    EXPECT_TRUE(g_blockInteractions);

    // The press names the key of the text, while the row shows the looked-up text behind its
    // colour code.
    ASSERT_TRUE(menu().PressButton("close"));
    EXPECT_FALSE(menu().FindWindow("Frisk", window));
    EXPECT_FALSE(g_blockInteractions);
}

// Money is added twice, 200 and then 50. The second addition joins the first entry instead of
// making a new one, so the row reads 250 and keeps its place between the phone and the cigarettes.
TEST_F(FriskTest, EveryEntryIsAButtonInInventoryOrderThatTakesNothingAway) {
    BootReady();
    DefineItem("dinheiro", "Dinheiro", "R$ ~1~");
    DefineItem("celular", "Celular", "");
    DefineItem("cigarros", "Cigarros", "~1~ un.");
    Ped* ped = EmptyHandedPed();
    ASSERT_NE(ped, nullptr);
    ped->inventory.AddItem("celular", 1);
    ped->inventory.AddItem("dinheiro", 200);
    ped->inventory.AddItem("cigarros", 4);
    ped->inventory.AddItem("dinheiro", 50);
    FriskWindow::OpenForPed(ped);

    emu::menu::WindowView window;
    ASSERT_TRUE(menu().FindWindow("Frisk", window));
    const std::string button = RowKindName(emu::menu::RowKind::Button);
    EXPECT_EQ(RowTexts(window),
              (std::vector<std::string>{button + ": Celular x1", button + ": Dinheiro (R$ 250)",
                                        button + ": Cigarros (4 un.)", button + ": ~y~" + Text("close")}));

    ASSERT_TRUE(menu().PressButton("Dinheiro (R$ 250)"));
    ASSERT_TRUE(menu().FindWindow("Frisk", window)) << "an entry's button leaves the window open";
    EXPECT_TRUE(g_blockInteractions);
    // Pressing the entry removed nothing: four additions made three entries, and the money at
    // index 1 still holds 250.
    ASSERT_EQ(ped->inventory.items.size(), 3u);
    EXPECT_EQ(ped->inventory.items[1].amount, 250);

    // Closed by the menu library itself, the block goes too.
    ASSERT_TRUE(menu().CloseWindow("Frisk"));
    EXPECT_FALSE(g_blockInteractions);
}

TEST_F(FriskTest, WalkingBehindTheSuspectOpensTheWindowAfterTheThreeSecondPoseAndHidesThePedButtons) {
    BootReady();
    DefineItem("faca", "Faca", "");
    Ped* ped = EmptyHandedPed(8.0f);
    ASSERT_NE(ped, nullptr);
    const int handle = ped->ref;
    ped->inventory.AddItem("faca", 1);
    ped->canInteract = true;
    MarkForFriskFromBehind(ped);

    float bx = 0, by = 0, bz = 0;
    // The 2 m offset behind the ped is where its back checkpoint stands. The next frame lets the
    // mod notice the player there, which the log line confirms before any time is measured.
    CommandByID(0x04C4, handle, 0.0f, -2.0f, 0.0f, &bx, &by, &bz);
    const int player = game().PlayerPed();
    game().SetPedPosition(player, Vec3{bx, by, bz});
    Frame();
    ASSERT_EQ(CountLogged("entrou no checkpoint"), 1u);

    emu::menu::WindowView window;
    emu::game::PedState playerState;
    // The wait is split around the three-second mark: 2800 ms must still be short of it, and the
    // 300 ms added below must pass it.
    RunFor(2800);
    EXPECT_FALSE(menu().FindWindow("Frisk", window)) << "still in the frisk pose";
    ASSERT_TRUE(game().GetPedState(player, playerState));
    EXPECT_TRUE(playerState.frozen);

    RunFor(300);
    ASSERT_TRUE(menu().FindWindow("Frisk", window));
    ASSERT_EQ(window.rows.size(), 2u);
    EXPECT_EQ(window.rows[0].text, "Faca x1");
    ASSERT_TRUE(game().GetPedState(player, playerState));
    EXPECT_FALSE(playerState.frozen) << "the player moves again when the window opens";

    // The suspect is within reach, yet his button stays hidden while the window is open.
    ASSERT_NE(ped->widget, nullptr);
    // Visibility is worked out during a frame, so one has to run after the window opens, and again
    // after it closes, before the button is looked at.
    Frame();
    EXPECT_FALSE(ViewOf(ped->widget).visible);
    ASSERT_TRUE(menu().PressButton("close"));
    Frame();
    EXPECT_TRUE(ViewOf(ped->widget).visible);
}

// The commands of the frisk pose and of the release, in the order the game read them.
TEST_F(FriskTest, ThePoseMovesThePlayerBehindTheSuspectFreezesItAndPlaysTheSearchAnimation) {
    BootReady();
    Ped* ped = EmptyHandedPed(8.0f);
    ASSERT_NE(ped, nullptr);
    const int handle = ped->ref;
    game().SetPedHeading(handle, 90.0f);
    MarkForFriskFromBehind(ped);
    const int player = game().PlayerPed();
    StandBehind(handle);
    Frame();
    ASSERT_EQ(CountLogged("entrou no checkpoint"), 1u);

    float fx = 0, fy = 0, fz = 0;
    CommandByID(0x04C4, handle, 0.0f, -1.0f, 0.0f, &fx, &fy, &fz);
    commands.clear();
    RunFor(3100);

    const std::string id = std::to_string(handle);
    const std::string playerId = std::to_string(player);
    const auto pose = CommandsFrom(0x0172, 7);
    ASSERT_EQ(pose.size(), 7u);
    const std::vector<std::string> expected{
        "0172 ped=" + id + " -> heading=90.00",
        "04C4 ped=" + id + " dx=0.00 dy=-1.00 dz=0.00 -> x=" + Fixed(fx) + " y=" + Fixed(fy) + " z=" + Fixed(fz),
        "00A1 ped=" + playerId + " x=" + Fixed(fx) + " y=" + Fixed(fy) + " z=" + Fixed(fz - 1.0f),
        "0173 ped=" + playerId + " heading=90.00", "04D7 ped=" + playerId + " on=1",
        // The search animation's block was requested at start-up and is in memory by now.
        "04EE block=\"gangs\" cond=1",
        "0812 ped=" + playerId +
            " anim=\"hndshkfa_swt\" block=\"gangs\" blend=2.00 loop=0 lockX=0 lockY=0 lockFinal=0 time=-1"};
    EXPECT_EQ(pose, expected);
    EXPECT_EQ(ArgumentsOf(0x04D7),
              (std::vector<std::string>{"ped=" + playerId + " on=1", "ped=" + playerId + " on=0"}));
    emu::menu::WindowView window;
    EXPECT_TRUE(menu().FindWindow("Frisk", window));
}

TEST_F(FriskTest, ASuspectGoneBeforeThePoseLeavesThePlayerFreeAndGetsNoWindow) {
    BootReady();
    Ped* ped = EmptyHandedPed(8.0f);
    ASSERT_NE(ped, nullptr);
    const int handle = ped->ref;
    MarkForFriskFromBehind(ped);
    StandBehind(handle);
    Frame();
    ASSERT_EQ(CountLogged("entrou no checkpoint"), 1u);

    // Gone within the first tenth of a second, before the pose would place the player.
    game().DeletePed(handle);
    // Cleared after the deletion, so the zero counts below cover what the mod does once the
    // suspect is gone.
    commands.clear();
    RunFor(3100);
    EXPECT_EQ(Peds::GetPed(handle), nullptr);
    EXPECT_EQ(CountOpcode(0x0172), 0u) << "nothing is asked of a ped that is gone";
    EXPECT_EQ(CountOpcode(0x00A1), 0u);
    EXPECT_TRUE(Logged("Ped: the ped " + std::to_string(handle) + " is gone, no frisk pose"));
    emu::game::PedState playerState;
    ASSERT_TRUE(game().GetPedState(game().PlayerPed(), playerState));
    EXPECT_FALSE(playerState.frozen);
    emu::menu::WindowView window;
    EXPECT_FALSE(menu().FindWindow("Frisk", window));
    EXPECT_FALSE(g_blockInteractions);
}

// Here the pose has already begun when the suspect disappears, so the player is frozen and the end
// of the pose must release him although no window follows.
TEST_F(FriskTest, ASuspectGoneDuringThePoseGetsNoWindow) {
    BootReady();
    Ped* ped = EmptyHandedPed(8.0f);
    ASSERT_NE(ped, nullptr);
    const int handle = ped->ref;
    MarkForFriskFromBehind(ped);
    float bx = 0, by = 0, bz = 0;
    CommandByID(0x04C4, handle, 0.0f, -2.0f, 0.0f, &bx, &by, &bz);
    game().SetPedPosition(game().PlayerPed(), Vec3{bx, by, bz});
    Frame();
    ASSERT_EQ(CountLogged("entrou no checkpoint"), 1u);

    RunFor(1000);
    game().DeletePed(handle);
    Frame();
    ASSERT_EQ(Peds::GetPed(handle), nullptr);
    // Together with the first second this goes past the three seconds at which the window would
    // have opened.
    RunFor(2500);
    emu::menu::WindowView window;
    EXPECT_FALSE(menu().FindWindow("Frisk", window));
    EXPECT_FALSE(g_blockInteractions);
    emu::game::PedState playerState;
    ASSERT_TRUE(game().GetPedState(game().PlayerPed(), playerState));
    EXPECT_FALSE(playerState.frozen);
}

}  // namespace
