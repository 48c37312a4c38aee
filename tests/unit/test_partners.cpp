// Partners: the partner menu's selectors and buttons, the choices it remembers between menus, the
// partner made with the chosen uniform and weapon beside the player and in his group, and the
// removal of every partner.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/radio_sounds.h"
#include "custody_fixture.h"
#include "emulator/game/ped_groups.h"
#include "support/partners.h"
#include "world/peds.h"

namespace {

using emu::game::Vec3;

class PartnersTest : public CustodyTest {
protected:
    void SetUp() override {
        CustodyTest::SetUp();
        g_allPartners.clear();
        g_currentSelectedSkinIndex = 0;
        g_currentSelectedWeaponIndex = 0;
    }

    void OpenMenu() {
        Partners::CreateSpawnPartnerMenu();
        ASSERT_TRUE(TopWindow(window));
        ASSERT_EQ(window.name, "Partners");
    }

    const emu::menu::RowView* Row(const std::string& text) const {
        for (const auto& row : window.rows) {
            if (row.text == text) return &row;
        }
        return nullptr;
    }

    // Spawns with the menu and lets the models arrive; the handle of the partner made.
    int SpawnWithMenu(int skinIndex, int weaponIndex) {
        Partners::CreateSpawnPartnerMenu();
        EXPECT_TRUE(menu().ChooseOption("Skin ID", skinIndex));
        EXPECT_TRUE(menu().ChooseOption("Weapon ID", weaponIndex));
        const size_t before = g_allPartners.size();
        EXPECT_TRUE(menu().PressButton("spawn_partner"));
        RunFor(1500);
        if (g_allPartners.size() != before + 1) return -1;
        return g_allPartners.back()->ref;
    }

    emu::menu::WindowView window;
};

TEST_F(PartnersTest, TheMenuOffersTheUniformsAndWeaponsInOrderThenItsThreeButtons) {
    BootReady();
    OpenMenu();
    EXPECT_EQ(window.title, Text("window_partners"));
    EXPECT_FLOAT_EQ(window.width, 800.0f);
    EXPECT_EQ(RowTexts(window), (std::vector<std::string>{"Skin ID", "Weapon ID", Text("spawn_partner"),
                                                          Text("remove_partners"), "~r~" + Text("close")}));

    const auto* skins = Row("Skin ID");
    ASSERT_NE(skins, nullptr);
    EXPECT_FLOAT_EQ(skins->width, 450.0f);
    ASSERT_EQ(skins->options.size(), 10u);
    const std::vector<std::string> skinLabels = {
        "71, Security Guard",  "73, Hippy",          "280, LS Officer", "281, SF Officer", "282, LV Officer",
        "283, County Sheriff", "284, Motorbike Cop", "285, SWAT",       "286, FBI",        "287, Army"};
    for (size_t i = 0; i < skinLabels.size(); ++i) {
        EXPECT_EQ(skins->options[i].index, static_cast<int>(i));
        EXPECT_EQ(skins->options[i].label, skinLabels[i]);
    }
    EXPECT_EQ(skins->selectedIndex, 0);

    const auto* weapons = Row("Weapon ID");
    ASSERT_NE(weapons, nullptr);
    ASSERT_EQ(weapons->options.size(), 17u);
    EXPECT_EQ(weapons->options.front().label, "Pistol 9mm");
    EXPECT_EQ(weapons->options[7].label, "MP5");
    EXPECT_EQ(weapons->options.back().label, "Minigun");
    EXPECT_EQ(weapons->selectedIndex, 0);

    ASSERT_TRUE(menu().PressButton("close"));
    EXPECT_TRUE(menu().Windows().empty());
    EXPECT_TRUE(g_allPartners.empty());
}

// The partner stands a metre in front of the player, in the chosen uniform with the chosen weapon,
// 10000 rounds and 500 health, handed to the game and in the player's group.
TEST_F(PartnersTest, APartnerIsMadeInFrontOfThePlayerWithTheChosenUniformAndWeapon) {
    struct Case {
        int skinIndex;
        int weaponIndex;
        int model;
        int weapon;
    };
    const Case cases[] = {{7, 9, 285, 31}, {0, 0, 71, 22}, {9, 16, 287, 38}, {2, 10, 280, 32}};
    BootReady();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        // Created with its feet where the mod asks, the point a metre ahead of the player's middle.
        Vec3 expectedAt = InFrontOfPlayer(1.0f);
        expectedAt.z += 2.0f * emu::game::kPedBodyHeight;
        commands.clear();
        const int partner = SpawnWithMenu(c.skinIndex, c.weaponIndex);
        ASSERT_GT(partner, 0);
        EXPECT_TRUE(menu().Windows().empty()) << "the spawn button closes the menu";
        emu::game::PedState state;
        ASSERT_TRUE(game().GetPedState(partner, state));
        EXPECT_EQ(state.model, c.model);
        EXPECT_EQ(state.pedType, 8);
        EXPECT_FALSE(state.scriptOwned) << "released to the game";
        EXPECT_EQ(state.group, emu::game::kPlayerGroup);
        EXPECT_EQ(state.health, 500);
        int ammo = 0;
        EXPECT_TRUE(game().PedHasWeapon(partner, c.weapon, &ammo));
        EXPECT_EQ(ammo, 10000);
        const auto created = ArgumentsOf(0x009A);
        ASSERT_EQ(created.size(), 1u);
        EXPECT_NE(created[0].find("type=8 model=" + std::to_string(c.model)), std::string::npos) << created[0];
        EXPECT_LT(Distance(state.position, expectedAt), 2.0) << "made a metre ahead, then following";
        // A member of the player's group, never its leader, which would put the player out of it.
        EXPECT_EQ(ArgumentsOf(0x0631), (std::vector<std::string>{"group=" + std::to_string(emu::game::kPlayerGroup) +
                                                                 " ped=" + std::to_string(partner)}));
        EXPECT_TRUE(ArgumentsOf(0x0630).empty());
        EXPECT_TRUE(Logged("Partners: SpawnPartner"));
        EXPECT_EQ(Peds::GetPed(partner), g_allPartners.back());
    }
    EXPECT_EQ(g_allPartners.size(), 4u);
}

// The selection is changed only by the selectors; a reopened menu shows it, and spawning at once
// uses it.
TEST_F(PartnersTest, AReopenedMenuShowsTheLastChoicesAndSpawnsWithThem) {
    BootReady();
    ASSERT_GT(SpawnWithMenu(7, 7), 0);
    OpenMenu();
    EXPECT_EQ(Row("Skin ID")->selectedIndex, 7);
    EXPECT_EQ(Row("Weapon ID")->selectedIndex, 7);
    EXPECT_EQ(g_currentSelectedSkinIndex, 7);
    EXPECT_EQ(g_currentSelectedWeaponIndex, 7);

    ASSERT_TRUE(menu().PressButton("spawn_partner"));
    RunFor(1500);
    ASSERT_EQ(g_allPartners.size(), 2u);
    const int second = g_allPartners.back()->ref;
    emu::game::PedState state;
    ASSERT_TRUE(game().GetPedState(second, state));
    EXPECT_EQ(state.model, 285);
    EXPECT_TRUE(game().PedHasWeapon(second, 29));
}

TEST_F(PartnersTest, RemovingTakesEveryPartnerStillThereAndASecondRemovalFindsNone) {
    BootReady();
    const int first = SpawnWithMenu(3, 1);
    const int second = SpawnWithMenu(4, 2);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    // One partner is already gone from the world: its record is not valid any more.
    game().DeletePed(first);
    RunFor(100);

    Partners::CreateSpawnPartnerMenu();
    ASSERT_TRUE(menu().PressButton("remove_partners"));
    EXPECT_TRUE(menu().Windows().empty());
    EXPECT_TRUE(g_allPartners.empty());
    Frame();
    EXPECT_FALSE(game().PedExists(second));

    commands.clear();
    Partners::CreateSpawnPartnerMenu();
    ASSERT_TRUE(menu().PressButton("remove_partners"));
    Frame();
    EXPECT_TRUE(g_allPartners.empty());
    EXPECT_EQ(CountOpcode(0x009B), 0u) << "nothing left to delete";
}

// A partner whose record went away leaves a stale pointer in the list; a new record made at the
// same address belongs to someone else, who must stay.
TEST_F(PartnersTest, RemovingSparesANewRecordMadeWhereAPartnersOldOneWas) {
    BootReady();
    const int partner = SpawnWithMenu(2, 0);
    ASSERT_GT(partner, 0);
    Ped* old = Peds::GetPed(partner);
    Peds::RemovePed(partner);
    const int stranger = game().CreatePed(4, kMalePedModel, InFrontOfPlayer(10.0f));
    Frame();
    if (Peds::GetPed(stranger) != old) GTEST_SKIP() << "the allocator did not reuse the address";
    Partners::DestroyPartners();
    Frame();
    EXPECT_TRUE(game().PedExists(stranger));
    EXPECT_TRUE(g_allPartners.empty());
}

TEST_F(PartnersTest, ASelectionOutsideTheListsSpawnsNobodyAndSaysSo) {
    struct Case {
        int skinIndex;
        int weaponIndex;
    };
    const Case cases[] = {{-1, 0}, {10, 0}, {0, 17}, {0, -5}};
    BootReady();
    for (const Case& c : cases) {
        g_currentSelectedSkinIndex = c.skinIndex;
        g_currentSelectedWeaponIndex = c.weaponIndex;
        commands.clear();
        Partners::SpawnPartner(CVector(0.0f, 0.0f, 0.0f));
        RunFor(300);
        EXPECT_EQ(CountOpcode(0x009A), 0u);
        EXPECT_TRUE(g_allPartners.empty());
    }
    EXPECT_TRUE(Logged("Partners: no uniform or weapon is chosen"));
    // A menu opened after that shows the first entries rather than nothing.
    OpenMenu();
    EXPECT_EQ(Row("Skin ID")->selectedIndex, 0);
    EXPECT_EQ(Row("Weapon ID")->selectedIndex, 0);
}

}  // namespace
