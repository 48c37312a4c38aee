// The ped records: the registry's rules, the identity and dispositions rolled for each person,
// the inventory fill, the per-frame update (tap button, kept animation, back checkpoint and frisk
// pose, death and the injured copy, vehicle entry and exit with their events) and the event lists.
#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bridge/cleo_functions.h"
#include "bridge/opcode_caller.h"
#include "hud/world_widgets.h"
#include "settings/mod_data.h"
#include "stops/inventory_item_manager.h"
#include "stops/pullover.h"
#include "support/checkpoints.h"
#include "text_shape.h"
#include "world/event_listener.h"
#include "world/peds.h"
#include "world/vehicles.h"
#include "world_fixture.h"

namespace {

using emu::game::Vec3;

// tm_year counts from 1900. Local time is used, and localtime_r writes to the caller's own struct
// instead of a shared one.
int CurrentYear() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

// Expects "99/99/9999": six characters are skipped, so "07/11/1984" gives 1984. A shorter text
// makes substr or stoi throw, which is why callers assert the shape first.
int YearOf(const std::string& date) { return std::stoi(date.substr(6)); }

class PedTest : public WorldTest {
protected:
    // The definitions are static and would otherwise reach the next test, whose peds would then
    // carry items it never defined.
    void TearDown() override {
        InventoryItemManager::itemDefinitions.clear();
        WorldTest::TearDown();
    }

    // The name is set to the key because AmountOf looks items up by definition name. Defining a
    // key again replaces the map's entry, while inventories holding the old shared pointer keep
    // theirs.
    static void DefineItem(const std::string& key, const std::string& flags, double chance, int maxAmount) {
        auto definition = std::make_shared<ItemDefinition>();
        definition->name = key;
        definition->flags = flags;
        definition->chance = chance;
        definition->maxAmount = maxAmount;
        InventoryItemManager::itemDefinitions[key] = definition;
    }

    // Gives 0 for an item the ped does not have, so absence and an amount of zero look the same
    // here.
    static int AmountOf(const Ped& ped, const std::string& key) {
        for (const auto& item : ped.inventory.items) {
            if (item.definition->name == key) return item.amount;
        }
        return 0;
    }

    // Records made one after the other for the same game ped, for the rolls' proportions.
    static std::vector<std::unique_ptr<Ped>> ManyRecordsOf(int handle, int count) {
        // These records stay outside the registry and belong to the returned vector, so they do
        // not disturb the one Peds holds for the handle. Each constructor call rolls identity,
        // dispositions and inventory afresh.
        std::vector<std::unique_ptr<Ped>> records;
        for (int i = 0; i < count; ++i) records.push_back(std::make_unique<Ped>(handle, nullptr));
        return records;
    }
};

// ---- event lists ----

TEST(PedEventListTest, EmissionWalksACopyAndSkipsListenersRemovedMeanwhile) {
    // Emit(1) walks a copy of first, second and third. The second listener removes both others,
    // adds one, and emits 10 while the list is second and added. That nested call adds another
    // listener, which is not in its copy. Back in the outer walk, third is skipped because it is
    // no longer registered.
    E_EventListener<int> event;
    std::vector<std::string> calls;
    int first = 0, second = 0, third = 0;
    bool nested = false;
    first = event.Add([&](int v) { calls.push_back("first " + std::to_string(v)); });
    second = event.Add([&](int v) {
        calls.push_back("second " + std::to_string(v));
        event.Remove(first);  // already called in this emission: nothing to undo
        event.Remove(third);  // not called any more in this emission
        event.Add([&](int w) { calls.push_back("added " + std::to_string(w)); });
        if (!nested) {
            nested = true;
            event.Emit(v * 10);  // an emission from a listener sees the list as it is now
        }
    });
    third = event.Add([&](int v) { calls.push_back("third " + std::to_string(v)); });

    event.Emit(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "second 1", "second 10", "added 10"}));
    calls.clear();
    // The list now holds second and two added listeners. Second adds one more during this
    // emission, but the copy was taken before, so "added 2" appears twice and the third one is
    // first heard in Emit(3).
    event.Emit(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"second 2", "added 2", "added 2"}));
    event.Remove(second);
    calls.clear();
    event.Emit(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"added 3", "added 3", "added 3"}));
}

// ---- registry ----

TEST_F(PedTest, RegistryKeepsTheFirstRecordAndRemovalFreesTheButtonButNotTheGamePed) {
    BootReady();
    const int handle = PedNearPlayer(4.0f);
    Ped* record = Peds::GetPed(handle);
    ASSERT_NE(record, nullptr) << "the ped-added event creates the record";
    EXPECT_EQ(record->gamePed, game().PedObject(handle));

    Peds::AddPed(handle, nullptr);
    EXPECT_EQ(Peds::GetPed(handle), record);
    EXPECT_EQ(Peds::RegisterPed(handle), nullptr);

    Frame();
    ASSERT_NE(record->widget, nullptr);
    const int widgetId = ViewOf(record->widget).id;
    Peds::RemovePed(handle);
    EXPECT_EQ(Peds::GetPed(handle), nullptr);
    emu::menu::WidgetView view;
    ASSERT_TRUE(FindWidget(widgetId, view));
    EXPECT_TRUE(view.removed);
    EXPECT_TRUE(game().PedExists(handle));
    Peds::RemovePed(handle);  // a second removal changes nothing

    Ped* again = Peds::RegisterPed(handle);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->gamePed, game().PedObject(handle));

    // What a refused creation leaves in its result (the pool full) is no ped to keep a record of.
    for (int none : {0, -1}) {
        EXPECT_EQ(Peds::RegisterPed(none), nullptr);
        EXPECT_EQ(Peds::GetPed(none), nullptr);
        EXPECT_EQ(Vehicles::RegisterVehicle(none), nullptr);
        EXPECT_EQ(Vehicles::GetVehicle(none), nullptr);
    }
}

TEST_F(PedTest, SeatAndVehicleComeFromTheGameWhenTheRecordIsMade) {
    BootReady();
    const int car = CarNearPlayer(8.0f);
    const Vec3 at = InFrontOfPlayer(3.0f);
    const int driver = game().CreatePed(4, kMalePedModel, at);
    const int passenger = game().CreatePed(4, kFemalePedModel, at);
    const int walker = game().CreatePed(4, kMalePedModel, at);
    // Both peds are seated before the first frame reports them, so their records are made while
    // they already sit in the car. No enter event is involved.
    game().PutPedInVehicle(driver, car, 0);
    game().PutPedInVehicle(passenger, car, 2);
    Frame();

    struct Case {
        int handle;
        int vehicle;
        int seat;
    };
    // Seat 0 is the driver and higher numbers are passengers. Someone on foot has -1 for both
    // vehicle and seat, so IsDriver must not take a missing seat for seat 0.
    for (const Case& c : {Case{driver, car, 0}, Case{passenger, car, 2}, Case{walker, -1, -1}}) {
        Ped* ped = Peds::GetPed(c.handle);
        ASSERT_NE(ped, nullptr);
        EXPECT_EQ(ped->vehicle, c.vehicle) << c.handle;
        EXPECT_EQ(ped->seat, c.seat) << c.handle;
    }
    EXPECT_TRUE(Peds::GetPed(driver)->IsDriver());
    EXPECT_FALSE(Peds::GetPed(passenger)->IsDriver());
    EXPECT_FALSE(Peds::GetPed(walker)->IsDriver());
}

// ---- identity and dispositions ----

TEST_F(PedTest, EveryRecordGetsAnInventedIdentityWithTheFallbackNamesBeforeTheListsLoad) {
    BootReady();
    const int year = CurrentYear();
    struct Case {
        int model;
        const char* name;
    };
    // The sex of the model decides which fallback is handed out. The name lists are still empty at
    // this point, so the expected name is exact and not one of several.
    for (const Case& c : {Case{kMalePedModel, "Nome Masculino"}, Case{kFemalePedModel, "Nome Feminino"}}) {
        const int handle = PedNearPlayer(4.0f, 0.0f, c.model);
        const Ped* ped = Peds::GetPed(handle);
        ASSERT_NE(ped, nullptr);
        EXPECT_EQ(ped->name, c.name);
        EXPECT_TRUE(HasShape(ped->rg, "99-999-999-9")) << ped->rg;
        EXPECT_TRUE(HasShape(ped->cpf, "999-999-999-99")) << ped->cpf;
        // This has to be an ASSERT: YearOf throws on a text of another shape, which would end the
        // test without showing the bad date.
        ASSERT_TRUE(HasShape(ped->birthDate, "99/99/9999")) << ped->birthDate;
        EXPECT_GE(YearOf(ped->birthDate), 1970);
        EXPECT_LE(YearOf(ped->birthDate), 2000);
        ASSERT_TRUE(HasShape(ped->cnhValidity, "99/99/9999")) << ped->cnhValidity;
        // The validity may lie in the past, so a check can meet an expired licence. The range is
        // three years back to ten years ahead of the current year.
        EXPECT_GE(YearOf(ped->cnhValidity), year - 3);
        EXPECT_LE(YearOf(ped->cnhValidity), year + 10);
        EXPECT_TRUE(ped->mayBecomeInjured);
        EXPECT_FALSE(ped->isInjured || ped->canInteract || ped->surrendered || ped->arrested);
        EXPECT_EQ(ped->ownedVehicle, -1);
        EXPECT_TRUE(ped->inventory.initialized);
    }
}

TEST_F(PedTest, AboutOnePersonInTenHasNoDrivingLicenceAndIdentitiesDiffer) {
    BootReady();
    const int handle = PedNearPlayer(4.0f);
    const auto records = ManyRecordsOf(handle, 2000);
    // An empty category is what marks a person without a licence. With 2000 records and one in
    // ten, about 200 are expected with a standard deviation near 13, so the limits of 140 and 260
    // leave more than four deviations on each side.
    int withoutLicence = 0;
    std::set<std::string> rgs;
    for (const auto& ped : records) {
        withoutLicence += ped->cnhCategory.empty() ? 1 : 0;
        rgs.insert(ped->rg);
    }
    EXPECT_GT(withoutLicence, 140);
    EXPECT_LT(withoutLicence, 260);
    // Numbers are drawn without a check for duplicates, so a few equal ones are allowed.
    EXPECT_GT(rgs.size(), 1990u);
}

struct DispositionCase {
    const char* name;
    float wantedChance;
    float killChance;
    double wantedShare;  // expected proportions of all records
    double surrenderShare;
    double killShare;
};

class PedDispositionTest : public PedTest, public ::testing::WithParamInterface<DispositionCase> {};

TEST_P(PedDispositionTest, DispositionsFollowTheWantedAndKillChances) {
    const DispositionCase& c = GetParam();
    BootReady();
    // The chances are read while a record is being made, so they must be set before ManyRecordsOf.
    // Changing them later would not alter a record that exists.
    CHANCE_BEEING_WANTED_BY_JUSTICE = c.wantedChance;
    CHANCE_CRIMINAL_KILL_COPS = c.killChance;
    const int handle = PedNearPlayer(4.0f);
    const auto records = ManyRecordsOf(handle, 2000);
    int wanted = 0, surrender = 0, kill = 0;
    for (const auto& ped : records) {
        wanted += ped->wantedByJustice;
        surrender += ped->willSurrender;
        kill += ped->willKillCops;
        EXPECT_FALSE(ped->willSurrender && ped->willKillCops) << "one who gives up never attacks";
        if (!ped->wantedByJustice) {
            EXPECT_TRUE(ped->willSurrender);
        }
    }
    const double n = static_cast<double>(records.size());
    // For 2000 records the standard deviation of a share is at most about 0.011, so 0.04 rarely
    // fails by chance and still tells 0.4 from 0.5.
    EXPECT_NEAR(wanted / n, c.wantedShare, 0.04);
    EXPECT_NEAR(surrender / n, c.surrenderShare, 0.04);
    EXPECT_NEAR(kill / n, c.killShare, 0.04);
}

// The far values check that a chance is limited before it is turned into an integer or compared,
// as 1e10 and 3e38 do not fit an int. The name becomes part of the test's name, so it may hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Chances, PedDispositionTest,
    ::testing::Values(DispositionCase{"NobodyWanted", 0.0f, 1.0f, 0.0, 1.0, 0.0},
                      DispositionCase{"EverybodyWantedAllWhoResistAttack", 1.0f, 1.0f, 1.0, 0.4, 0.6},
                      DispositionCase{"EverybodyWantedNobodyAttacks", 1.0f, 0.0f, 1.0, 0.4, 0.0},
                      DispositionCase{"HalfWantedHalfOfTheResistingAttack", 0.5f, 0.5f, 0.5, 0.7, 0.15},
                      // Far out of range the chances act as "always" and "never".
                      DispositionCase{"FarAboveOneIsAlways", 1e10f, 1e10f, 1.0, 0.4, 0.6},
                      DispositionCase{"FarBelowZeroIsNever", -1e10f, -1e10f, 0.0, 1.0, 0.0},
                      DispositionCase{"WantedFarAboveOneKillFarBelowZero", 3e38f, -3e38f, 1.0, 0.4, 0.0}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(PedTest, APedAlreadyDeadWhenReportedIsNeverReplaced) {
    BootReady();
    const Vec3 at = InFrontOfPlayer(4.0f);
    const int handle = game().CreatePed(4, kMalePedModel, at);
    // The health is taken away before the first frame, so the record is made for a ped that is
    // already dead. Such a ped gets mayBecomeInjured = false at once and misses the path that
    // would copy it.
    game().SetPedHealth(handle, 0);
    Frame();
    Ped* ped = Peds::GetPed(handle);
    ASSERT_NE(ped, nullptr);
    EXPECT_FALSE(ped->mayBecomeInjured);
    // Longer than the six seconds after which a ped that died under observation would be replaced.
    RunFor(7000);
    EXPECT_EQ(CountOpcode(0x009A), 0u);
    EXPECT_FALSE(ped->isInjured);
}

// ---- inventory ----

TEST_F(PedTest, InventoryIsFilledOnceFromTheItemsAnyPedMayCarry) {
    BootReady();
    // Only items with the can_spawn_on_any_ped flag and a chance that succeeds are given: money,
    // phone and badge, hence three entries. The phone shows that the flag is found in a
    // comma-separated list, also when it is not the first.
    DefineItem("money", "can_spawn_on_any_ped", 1.0, 5);
    DefineItem("phone", "used_by_drug_dealer,can_spawn_on_any_ped", 1.0, 1);
    DefineItem("drugs", "used_by_drug_dealer", 1.0, 3);
    DefineItem("watch", "can_spawn_on_any_ped", 0.0, 2);
    // A data file's chance far out of range still means always or never.
    DefineItem("badge", "can_spawn_on_any_ped", 1e300, 1);
    DefineItem("ring", "can_spawn_on_any_ped", -1e300, 1);
    const int handle = PedNearPlayer(4.0f);
    const auto records = ManyRecordsOf(handle, 300);

    // A set over 300 records shows the full range of the amount roll: 1 up to maxAmount 5, with
    // neither 0 nor 6.
    std::set<int> moneyAmounts;
    for (const auto& ped : records) {
        EXPECT_EQ(ped->inventory.items.size(), 3u);
        EXPECT_EQ(AmountOf(*ped, "phone"), 1);
        EXPECT_EQ(AmountOf(*ped, "badge"), 1);
        EXPECT_EQ(AmountOf(*ped, "ring"), 0);
        EXPECT_EQ(AmountOf(*ped, "drugs"), 0) << "not an item for ordinary peds";
        EXPECT_EQ(AmountOf(*ped, "watch"), 0) << "chance 0 gives it to nobody";
        moneyAmounts.insert(AmountOf(*ped, "money"));
    }
    EXPECT_EQ(moneyAmounts, (std::set<int>{1, 2, 3, 4, 5}));

    Ped& ped = *records.front();
    const int money = AmountOf(ped, "money");
    // The initialized flag is already set, so a second call must not roll again. Otherwise a ped's
    // belongings would change each time they are looked at.
    ped.TryInitializeInventory();
    EXPECT_EQ(ped.inventory.items.size(), 3u);
    EXPECT_EQ(AmountOf(ped, "money"), money);

    // AddItem goes past the rules of the fill. It adds to an existing entry beyond maxAmount,
    // ignores an unknown name, and takes "drugs" although its flags bar it from ordinary peds. The
    // new entry goes to the end, so it is found at index 3.
    ped.inventory.AddItem("money", 10);
    ped.inventory.AddItem("nothing_of_that_name", 3);
    ped.inventory.AddItem("drugs", 2);
    ASSERT_EQ(ped.inventory.items.size(), 4u);
    EXPECT_EQ(AmountOf(ped, "money"), money + 10);
    EXPECT_EQ(ped.inventory.items[3].definition->name, "drugs");
}

// ---- per-frame update ----

struct ButtonCase {
    // The distances 4.9 and 5.01 lie on either side of the five-metre limit. The other two cases
    // are well inside it, so only the flag under test can hide the button.
    const char* name;
    float distance;
    bool canInteract;
    bool blocked;
    bool shown;
};

class PedButtonTest : public PedTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(PedButtonTest, TapButtonShowsOnlyNearAnInteractivePedWhileNothingBlocksIt) {
    const ButtonCase& c = GetParam();
    BootReady();
    const int handle = PedNearPlayer(c.distance);
    Ped* ped = Peds::GetPed(handle);
    ASSERT_NE(ped, nullptr);
    // The flags are set after PedNearPlayer and before Frame, because visibility is decided anew
    // in each update from their present values.
    ped->canInteract = c.canInteract;
    g_blockInteractions = c.blocked;
    Frame();
    ASSERT_NE(ped->widget, nullptr);
    const emu::menu::WidgetView view = ViewOf(ped->widget);
    EXPECT_EQ(view.visible, c.shown);
    // Touch stays enabled for a hidden button as well; only visibility changes from case to case.
    EXPECT_TRUE(view.touchEnabled);
    EXPECT_EQ(view.texturePath, modData->GetFile("assets/widgets/widget_pullover.png"));
    EXPECT_EQ(view.size, 100.0f);
    EXPECT_EQ(view.label, "");
    ASSERT_NE(ped->worldWidget, nullptr);
    // The world widget refers to the ped's own button and does not make a second one. A pedRef
    // with vehicleRef -1 marks it as following a ped.
    EXPECT_EQ(ped->worldWidget->widget, ped->widget);
    EXPECT_EQ(ped->worldWidget->pedRef, handle);
    EXPECT_EQ(ped->worldWidget->vehicleRef, -1);
    g_blockInteractions = false;
}

INSTANTIATE_TEST_SUITE_P(Cases, PedButtonTest,
                         ::testing::Values(ButtonCase{"Near", 4.9f, true, false, true},
                                           ButtonCase{"AtFiveMetres", 5.01f, true, false, false},
                                           ButtonCase{"NotInteractive", 3.0f, false, false, false},
                                           ButtonCase{"Blocked", 3.0f, true, true, false}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(PedTest, TheButtonIsMadeOnceOnTheFirstUpdate) {
    BootReady();
    const size_t before = WidgetsWithTexture("widget_pullover.png").size();
    const int handle = game().CreatePed(4, kMalePedModel, InFrontOfPlayer(4.0f));
    // This advances the game alone: the ped-added event makes the record, but the mod's update has
    // not run. That separates making the record from making its button.
    game().AdvanceFrame(33);  // reported, not yet updated
    ASSERT_NE(Peds::GetPed(handle), nullptr);
    EXPECT_EQ(Peds::GetPed(handle)->widget, nullptr);
    // Several updates pass here. A button made in each of them would raise the count by more than
    // one.
    RunFor(200);
    EXPECT_EQ(WidgetsWithTexture("widget_pullover.png").size(), before + 1);
}

TEST_F(PedTest, KeptAnimationIsPlayedAgainUnlessThePedIsBusyOrInjured) {
    BootReady();
    const int handle = PedNearPlayer(4.0f);
    Ped* ped = Peds::GetPed(handle);
    ASSERT_NE(ped, nullptr);
    Frame();
    commands.clear();
    Frame();
    EXPECT_EQ(CountOpcode(0x0812), 0u) << "no animation kept yet";

    // The call both plays the animation and keeps its name and block in the record. The tasks are
    // cleared first, because a running task could otherwise hold back the new animation.
    ped->SetCanDoHandsup();
    const std::vector<std::string> played = ArgumentsOf(0x0812);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_NE(played[0].find("handsup"), std::string::npos) << played[0];
    EXPECT_NE(played[0].find("PED"), std::string::npos) << played[0];
    EXPECT_EQ(CountOpcode(0x0687), 1u) << "tasks cleared before the animation starts";

    // One flag at a time is raised through its pointer and lowered again, so each must stop
    // PerformAnims by itself. Replaying an animation in these states would break off the walk to a
    // car, the exit from it or the lying pose.
    for (bool* busy : {&ped->waitingToEnterVehicle, &ped->waitingToLeaveVehicle, &ped->isInjured}) {
        *busy = true;
        commands.clear();
        ped->PerformAnims();
        // The sum covers both opcodes, so PerformAnims has to return before it sends either of
        // them.
        EXPECT_EQ(CountOpcode(0x0611) + CountOpcode(0x0812), 0u);
        *busy = false;
    }

    // An empty name and block mean that no animation is kept, and the following update then has
    // nothing to play.
    ped->ClearAnim();
    EXPECT_TRUE(ped->animName.empty() && ped->animBlock.empty());
    commands.clear();
    Frame();
    EXPECT_EQ(CountOpcode(0x0812), 0u);
}

TEST_F(PedTest, SetPositionMovesTheGamePed) {
    BootReady();
    const int handle = PedNearPlayer(4.0f);
    Ped* ped = Peds::GetPed(handle);
    ASSERT_NE(ped, nullptr);
    const Vec3 target = InFrontOfPlayer(7.0f, 2.0f);
    // The height is raised by half a metre and must arrive unchanged, so SetPosition may not add
    // an offset or drop the ped to the ground.
    ped->SetPosition(CVector(target.x, target.y, target.z + 0.5f));
    game().AdvanceFrame(33);
    const Vec3 now = game().PedPosition(handle);
    EXPECT_NEAR(now.x, target.x, 0.01f);
    EXPECT_NEAR(now.y, target.y, 0.01f);
    EXPECT_NEAR(now.z, target.z + 0.5f, 0.01f);
    const CVector read = ped->GetPosition();
    EXPECT_NEAR(read.x, target.x, 0.01f);
}

// ---- death and the injured copy ----

TEST_F(PedTest, ADeadPedBecomesOneInjuredCopyOfTheSamePersonSixSecondsLater) {
    BootReady();
    LoadModel(kMalePedModel);
    const int handle = PedNearPlayer(6.0f);
    Ped* dead = Peds::GetPed(handle);
    ASSERT_NE(dead, nullptr);
    dead->inventory.initialized = true;
    DefineItem("money", "", 1.0, 10);
    dead->inventory.AddItem("money", 7);
    dead->ShowBlip(CRGBA(255, 0, 0, 255));
    Frame();
    ASSERT_NE(dead->widget, nullptr);
    const int deadWidgetId = ViewOf(dead->widget).id;
    const std::string name = dead->name, rg = dead->rg, cpf = dead->cpf, birth = dead->birthDate,
                      category = dead->cnhCategory, validity = dead->cnhValidity;
    const Vec3 where = game().PedPosition(handle);

    game().SetPedHealth(handle, 0);
    RunFor(99);  // the death is seen within 100 ms
    EXPECT_TRUE(dead->isInjured);
    EXPECT_FALSE(dead->mayBecomeInjured);
    RunFor(5800);
    EXPECT_EQ(CountOpcode(0x009A), 0u) << "not before six seconds";
    RunFor(400);
    ASSERT_EQ(CountOpcode(0x009A), 1u);
    EXPECT_EQ(Peds::GetPed(handle), nullptr);
    EXPECT_FALSE(game().PedExists(handle));

    Ped* copy = nullptr;
    for (const auto& [h, ped] : Peds::GetPedsMap()) {
        if (ped->rg == rg) {
            EXPECT_EQ(copy, nullptr) << "one copy only";
            copy = ped;
        }
    }
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->ref, handle);
    EXPECT_EQ(copy->gamePed, game().PedObject(copy->ref));
    EXPECT_EQ(copy->name, name);
    EXPECT_EQ(copy->cpf, cpf);
    EXPECT_EQ(copy->birthDate, birth);
    EXPECT_EQ(copy->cnhCategory, category);
    EXPECT_EQ(copy->cnhValidity, validity);
    EXPECT_EQ(AmountOf(*copy, "money"), 7);
    EXPECT_TRUE(copy->blipVisible);
    EXPECT_TRUE(copy->isInjured);
    EXPECT_TRUE(copy->willSurrender);
    EXPECT_FALSE(copy->surrendered);
    EXPECT_FALSE(copy->canInteract);
    EXPECT_FALSE(copy->mayBecomeInjured);
    emu::game::PedState state;
    ASSERT_TRUE(game().GetPedState(copy->ref, state));
    EXPECT_EQ(state.model, kMalePedModel);
    EXPECT_NEAR(state.position.x, where.x, 0.01f);
    EXPECT_NEAR(state.position.z, where.z - 0.3f, 0.01f);
    const std::vector<std::string> lying = ArgumentsOf(0x0812);
    ASSERT_FALSE(lying.empty());
    EXPECT_NE(lying.back().find("crckdeth2"), std::string::npos) << lying.back();

    // The copy makes its own button; the dead one's is gone with its record.
    Frame();
    ASSERT_NE(copy->widget, nullptr);
    EXPECT_NE(ViewOf(copy->widget).id, deadWidgetId);
    emu::menu::WidgetView old;
    ASSERT_TRUE(FindWidget(deadWidgetId, old));
    EXPECT_TRUE(old.removed);

    RunFor(8000);
    EXPECT_EQ(CountOpcode(0x009A), 1u) << "the copy is never replaced again";
}

TEST_F(PedTest, ThePlayerIsNeverTakenForAnInjuredPed) {
    BootReady();
    const int player = game().PlayerPed();
    Ped* own = Peds::GetPed(player);
    ASSERT_NE(own, nullptr) << "the player's ped has a record like any other";

    // The player's record passes through the same update as any other, so the update needs an
    // exception for his handle. Without it his ped would be deleted and replaced after six
    // seconds.
    game().SetPedHealth(player, 0);
    RunFor(7000);
    ASSERT_EQ(Peds::GetPed(player), own);
    // Once the game brings him back, only the game's own death test may say otherwise.
    EXPECT_FALSE(own->isInjured) << "the player would stay injured for good";
    EXPECT_EQ(CountOpcode(0x009A), 0u) << "no injured copy of the player";
}

TEST_F(PedTest, WithoutInjuredPedsTheDeadStayDeadAndAPedGoneMeanwhileIsNotCopied) {
    BootReady();
    LoadModel(kMalePedModel);
    CREATE_INJURED_PED = false;
    const int kept = PedNearPlayer(6.0f);
    game().SetPedHealth(kept, 0);
    RunFor(7000);
    EXPECT_FALSE(Peds::GetPed(kept)->isInjured);
    EXPECT_TRUE(Peds::GetPed(kept)->mayBecomeInjured);
    game().DeletePed(kept);  // would still be replaced once the setting is back on

    CREATE_INJURED_PED = true;
    const int gone = PedNearPlayer(6.0f, 1.0f);
    game().SetPedHealth(gone, 0);
    RunFor(99);
    EXPECT_TRUE(Peds::GetPed(gone)->isInjured);
    game().DeletePed(gone);
    RunFor(7000);
    EXPECT_EQ(CountOpcode(0x009A), 0u);
}

TEST_F(PedTest, InjuredPedsFarFromThePlayerAreDeleted) {
    BootReady();
    // The limit for injured peds lies between 150 and 201 metres. The healthy ped at 250 metres
    // shows that distance alone deletes nobody.
    const int near = PedNearPlayer(150.0f);
    const int far = PedNearPlayer(201.0f);
    const int farButWell = PedNearPlayer(250.0f);
    // The flag is set by hand, which skips the death and the six-second wait, so only the distance
    // rule is at work in the next frame.
    Peds::GetPed(near)->isInjured = true;
    Peds::GetPed(far)->isInjured = true;
    Frame();
    EXPECT_TRUE(game().PedExists(near));
    EXPECT_NE(Peds::GetPed(near), nullptr);
    EXPECT_FALSE(game().PedExists(far));
    EXPECT_EQ(Peds::GetPed(far), nullptr);
    EXPECT_TRUE(game().PedExists(farButWell));
}

// ---- vehicles: entering, leaving and their events ----

TEST_F(PedTest, LeavingIsReportedOnceWhenThePedIsOut) {
    BootReady();
    const int car = CarNearPlayer(8.0f);
    const int handle = game().CreatePed(4, kMalePedModel, InFrontOfPlayer(4.0f));
    game().PutPedInVehicle(handle, car, 0);
    Frame();
    Ped* ped = Peds::GetPed(handle);
    ASSERT_NE(ped, nullptr);

    std::vector<int> left;
    const int id = g_onPedLeaveVehicle.Add([&](int ref) { left.push_back(ref); });
    // LeaveCar only gives the order and raises the waiting flag. Vehicle and seat keep their
    // values so that the ped can be sent back to the same place later.
    ped->LeaveCar();
    EXPECT_TRUE(ped->waitingToLeaveVehicle);
    EXPECT_EQ(CountOpcode(0x0633), 1u);
    EXPECT_EQ(ped->vehicle, car);
    EXPECT_EQ(ped->seat, 0);

    // The fixture takes the ped out itself, so the update sees him on foot at a known moment.
    // Several updates follow, and the event must still come once.
    game().RemovePedFromVehicle(handle);
    emu::log::ClearLines();
    RunFor(300);
    // The listener refers to the local vector and must be removed before the test ends, or a later
    // emission would write to a dead object.
    g_onPedLeaveVehicle.Remove(id);
    EXPECT_EQ(left, std::vector<int>{handle});
    EXPECT_FALSE(ped->waitingToLeaveVehicle);
    const auto texts = LogTexts();
    const auto at = std::find(texts.begin(), texts.end(), "~y~Ped left the vehicle");
    ASSERT_NE(at, texts.end());
    // Keeps the two reads below inside the vector. The order of the lines shows that the listeners
    // run between "emitting" and "emited", after the exit was noted.
    ASSERT_LT(at + 2, texts.end());
    EXPECT_EQ(*(at + 1), "emitting");
    EXPECT_EQ(*(at + 2), "emited");

    commands.clear();
    ped->LeaveCar();  // on foot: nothing is asked of the game
    EXPECT_EQ(CountOpcode(0x0633), 0u);
    EXPECT_FALSE(ped->waitingToLeaveVehicle);
}

TEST_F(PedTest, EnteringWalksToTheCarThenTakesTheSeatAndReportsTheArrival) {
    BootReady();
    const int car = CarNearPlayer(20.0f);
    const Vec3 carAt = game().VehiclePosition(car);
    struct Case {
        int seat;
        uint16_t task;
    };
    for (const Case& c : {Case{0, 0x05CB}, Case{2, 0x05CA}}) {
        // The ped starts five metres behind the player and the car stands 20 metres ahead, so he
        // begins about 25 metres away, well outside the 10 metres at which he is told to get in.
        // The seat number also serves as a sideways offset to keep the two peds apart.
        const int handle = PedNearPlayer(-5.0f, static_cast<float>(c.seat));
        Ped* ped = Peds::GetPed(handle);
        ASSERT_NE(ped, nullptr);
        // An animation is kept first so that the test can see EnterVehicle drop it; a kept one
        // would be played again once the waiting is over.
        ped->SetAnim("handsup", "PED");
        commands.clear();
        ped->EnterVehicle(car, c.seat);
        EXPECT_TRUE(ped->waitingToEnterVehicle);
        EXPECT_TRUE(ped->animName.empty());
        // Vehicle and seat are set when the order is given, before the ped arrives.
        // waitingToEnterVehicle is what tells an intended seat from a taken one.
        EXPECT_EQ(ped->vehicle, car);
        EXPECT_EQ(ped->seat, c.seat);
        const auto walks = ArgumentsOf(0x05D3);
        ASSERT_EQ(walks.size(), 1u);
        char expected[64];
        // Two decimals match the way the recorded commands write their numbers, so the texts can
        // be compared directly.
        std::snprintf(expected, sizeof(expected), "x=%.2f y=%.2f", carAt.x, carAt.y);
        EXPECT_NE(walks[0].find(expected), std::string::npos) << walks[0];

        Frame();
        EXPECT_EQ(CountOpcode(c.task), 0u) << "still more than 10 m away";
        // Nine metres from the car is inside the 10-metre limit. The move stands in for the walk,
        // and the next updates must replace it with the enter task.
        game().SetPedPosition(handle, Vec3{carAt.x + 9.0f, carAt.y, carAt.z});
        Frame();
        Frame();
        EXPECT_EQ(CountOpcode(0x0526), 1u);
        const auto tasks = ArgumentsOf(c.task);
        ASSERT_EQ(tasks.size(), 1u);
        // The record counts seats with the driver as 0, while the passenger task counts passengers
        // from 0. Seat 2 is therefore passed on as seat=1.
        if (c.seat > 0) {
            EXPECT_NE(tasks[0].find("seat=1"), std::string::npos) << tasks[0];
        }
        EXPECT_NE(tasks[0].find("10000"), std::string::npos) << tasks[0];

        std::vector<int> entered;
        const int id = g_onPedEnterVehicle.Add([&](int ref) { entered.push_back(ref); });
        // The ped is seated directly, and the event must come from the update noticing it. Two
        // frames are run to show that it is not raised again in the second.
        game().PutPedInVehicle(handle, car, c.seat);
        Frame();
        Frame();
        g_onPedEnterVehicle.Remove(id);
        EXPECT_EQ(entered, std::vector<int>{handle});
        EXPECT_FALSE(ped->waitingToEnterVehicle);
        EXPECT_TRUE(Logged("~y~Ped entered the vehicle"));
    }
}

TEST_F(PedTest, RefusedEntriesOnlyRecordTheRequestAndAGoneVehicleAsksNothingMore) {
    BootReady();
    const int car = CarNearPlayer(10.0f);
    const int other = CarNearPlayer(15.0f);
    const int seated = game().CreatePed(4, kMalePedModel, InFrontOfPlayer(4.0f));
    game().PutPedInVehicle(seated, other, 0);
    const int walker = PedNearPlayer(4.0f, 1.0f);
    Ped* inCar = Peds::GetPed(seated);
    Ped* onFoot = Peds::GetPed(walker);
    ASSERT_NE(inCar, nullptr);
    ASSERT_NE(onFoot, nullptr);

    struct Case {
        Ped* ped;
        int vehicle;
        int seat;
        const char* line;  // null: nothing logged at all
    };
    // This handle belongs to no vehicle in the test. The ped then asks the game once whether the
    // vehicle exists and stops without a log line.
    const int vanished = other + 7;
    for (const Case& c :
         {Case{inCar, car, 1, "~r~cant enter vehicle: already in one"},
          Case{onFoot, car, -1, "~r~cant enter vehicle: seat is NONE"}, Case{onFoot, vanished, 0, nullptr}}) {
        emu::log::ClearLines();
        commands.clear();
        c.ped->EnterVehicle(c.vehicle, c.seat);
        // A refused request still overwrites vehicle and seat. Code that reads them cannot
        // conclude that the ped is in that vehicle or on his way to it; the waiting flag stays
        // false.
        EXPECT_EQ(c.ped->vehicle, c.vehicle);
        EXPECT_EQ(c.ped->seat, c.seat);
        EXPECT_FALSE(c.ped->waitingToEnterVehicle);
        EXPECT_EQ(CountOpcode(0x05D3), 0u);
        EXPECT_EQ(CountOpcode(0x0687), 0u);
        if (c.line != nullptr) {
            EXPECT_EQ(LogTexts(), std::vector<std::string>{c.line});
        } else {
            EXPECT_TRUE(LogTexts().empty());
            EXPECT_EQ(commands.size(), 1u) << "only the vehicle-exists test";
        }
    }
    // Waits already queued may finish in the meantime, so the count may fall. It must not grow,
    // because a refused entry may not leave a delayed step behind.
    const size_t waiting = waitFunctions.size();
    RunFor(100);
    EXPECT_LE(waitFunctions.size(), waiting);
}

TEST_F(PedTest, PreviousVehicleIsEnteredOnlyByItsOwners) {
    BootReady();
    const int car = CarNearPlayer(12.0f);
    const int owner = PedNearPlayer(3.0f);
    const int stranger = PedNearPlayer(3.0f, 1.0f);
    Ped* ownerPed = Peds::GetPed(owner);
    Ped* strangerPed = Peds::GetPed(stranger);
    Vehicle* vehicle = Vehicles::GetVehicle(car);
    ASSERT_TRUE(ownerPed && strangerPed && vehicle);

    // With -1 there is no earlier vehicle to return to, and the call ends before ownership is
    // looked at.
    strangerPed->vehicle = -1;
    emu::log::ClearLines();
    strangerPed->EnterPreviousVehicle();
    EXPECT_EQ(LogTexts(), (std::vector<std::string>{"enter previous vehicle", "~r~no valid vehicle"}));

    strangerPed->vehicle = car;
    // The car has no driver-owner and one living passenger owner. The stranger is in neither
    // place, so he is refused although his record names the car.
    vehicle->driverOwner = -1;
    vehicle->passengerOwners = {owner};
    emu::log::ClearLines();
    strangerPed->EnterPreviousVehicle();
    EXPECT_TRUE(Logged("~r~ped does not belong to vehicle"));
    EXPECT_FALSE(strangerPed->waitingToEnterVehicle);

    ownerPed->vehicle = car;
    // An owner gets a seat according to his place among the owners. With the driver's place vacant
    // he moves up into it, so he is sent to seat 0 and not to a passenger seat.
    ownerPed->EnterPreviousVehicle();
    EXPECT_TRUE(ownerPed->waitingToEnterVehicle);
    EXPECT_EQ(ownerPed->seat, 0) << "the living passenger owner was promoted to driver-owner";
    EXPECT_EQ(vehicle->driverOwner, owner);
}

TEST_F(PedTest, AListenerMayRemoveTheRecordThatRaisedTheEvent) {
    BootReady();
    const int car = CarNearPlayer(8.0f);
    const int handle = game().CreatePed(4, kMalePedModel, InFrontOfPlayer(4.0f));
    game().PutPedInVehicle(handle, car, 0);
    Frame();
    Ped* ped = Peds::GetPed(handle);
    ASSERT_NE(ped, nullptr);
    ped->LeaveCar();
    // An injured ped 300 metres away is past the deletion distance. If the update used the record
    // after the event, it would read freed memory and also delete the game ped, which the last
    // check would show.
    ped->isInjured = true;  // would queue the ped for deletion if the update went on
    game().SetPedPosition(handle, InFrontOfPlayer(300.0f));
    game().RemovePedFromVehicle(handle);
    // The position is set again after the exit, so the ped is far away whatever place taking him
    // out of the car gave him.
    game().SetPedPosition(handle, InFrontOfPlayer(300.0f));
    const int id = g_onPedLeaveVehicle.Add([](int ref) { Peds::RemovePed(ref); });
    Frame();
    g_onPedLeaveVehicle.Remove(id);
    EXPECT_EQ(Peds::GetPed(handle), nullptr);
    EXPECT_TRUE(game().PedExists(handle)) << "the update stopped with its record";
}

TEST_F(PedTest, OnlyTheDriverIsSentDrivingRandomly) {
    BootReady();
    const int car = CarNearPlayer(8.0f);
    const int driver = game().CreatePed(4, kMalePedModel, InFrontOfPlayer(4.0f));
    const int passenger = game().CreatePed(4, kMalePedModel, InFrontOfPlayer(4.0f));
    game().PutPedInVehicle(driver, car, 0);
    game().PutPedInVehicle(passenger, car, 1);
    Frame();
    commands.clear();
    // A passenger's call must send no driving order, since it would steer a car that someone else
    // drives.
    Peds::GetPed(passenger)->StartDrivingRandomly();
    EXPECT_EQ(CountOpcode(0x00A8), 0u);
    Peds::GetPed(driver)->StartDrivingRandomly();
    // Only the opcodes of the driving order are gathered, and other commands of the same call are
    // left out. The comparison covers their sequence as well as their number.
    std::vector<uint16_t> orders;
    for (const auto& c : commands) {
        if (c.opcode == 0x01C3 || c.opcode == 0x0918 || c.opcode == 0x00AE || c.opcode == 0x00A8 || c.opcode == 0x00AD)
            orders.push_back(c.opcode);
    }
    EXPECT_EQ(orders, (std::vector<uint16_t>{0x01C3, 0x0918, 0x00AE, 0x00A8, 0x00AD}));
    const auto cruise = ArgumentsOf(0x00AD);
    ASSERT_EQ(cruise.size(), 1u);
    EXPECT_NE(cruise[0].find("20.00"), std::string::npos) << cruise[0];
}

// ---- the record's own state ----

TEST_F(PedTest, DeadOrInjuredAndReanimation) {
    BootReady();
    const int handle = PedNearPlayer(4.0f);
    Ped* ped = Peds::GetPed(handle);
    ASSERT_NE(ped, nullptr);
    EXPECT_FALSE(ped->IsDeadOrInconcious());
    // The game ped still has his health here, so the answer can come only from the record's own
    // flag.
    ped->isInjured = true;
    EXPECT_TRUE(ped->IsDeadOrInconcious());

    // All the things Reanimate has to undo are set up first: interaction, blip and the kept lying
    // animation. An animation left in the record would put him back on the ground at the next
    // update.
    ped->canInteract = true;
    ped->ShowBlip(CRGBA(255, 0, 0, 255));
    ped->SetAnim("crckdeth2", "CRACK");
    commands.clear();
    ped->Reanimate();
    EXPECT_FALSE(ped->isInjured);
    EXPECT_FALSE(ped->canInteract);
    EXPECT_FALSE(ped->blipVisible);
    EXPECT_TRUE(ped->animName.empty());
    EXPECT_EQ(CountOpcode(0x01C2), 1u) << "handed back to the game";
    EXPECT_FALSE(ped->IsDeadOrInconcious());

    // The flag is false again after Reanimate, so this answer comes from the game's health. A
    // handle whose ped was deleted counts as dead too, which spares callers a separate existence
    // test.
    game().SetPedHealth(handle, 0);
    EXPECT_TRUE(ped->IsDeadOrInconcious());
    game().DeletePed(handle);
    EXPECT_TRUE(ped->IsDeadOrInconcious());
    commands.clear();
    // The record outlives this call. DestroyImmediate acts only while the game ped exists, so a
    // stale record is left for the registry to remove.
    ped->DestroyImmediate();  // the game ped is gone: nothing to do
    EXPECT_EQ(Peds::GetPed(handle), ped);
    EXPECT_EQ(CountOpcode(0x009B), 0u);
}

TEST_F(PedTest, DestroyImmediateRemovesTheRecordAndTheGamePed) {
    BootReady();
    const int handle = PedNearPlayer(4.0f);
    // The call deletes the object it is made on, so the temporary pointer must not be used
    // afterwards. The frame below checks that the record does not come back.
    Peds::GetPed(handle)->DestroyImmediate();
    EXPECT_EQ(Peds::GetPed(handle), nullptr);
    EXPECT_FALSE(game().PedExists(handle));
    Frame();
    EXPECT_EQ(Peds::GetPed(handle), nullptr);
}

TEST_F(PedTest, CopyKeepsThePersonMovesItsOwnershipAndOwnsNothingOfTheOriginal) {
    BootReady();
    const int car = CarNearPlayer(10.0f);
    const int first = PedNearPlayer(3.0f);
    const int second = PedNearPlayer(3.0f, 1.0f);
    const int third = PedNearPlayer(3.0f, 2.0f);
    // The buttons are made in this update, so the target owns one before the copy and the test can
    // see what becomes of it.
    Frame();
    Ped* original = Peds::GetPed(first);
    Ped* target = Peds::GetPed(second);
    Vehicle* vehicle = Vehicles::GetVehicle(car);
    ASSERT_TRUE(original && target && vehicle);
    // The original needs a live checkpoint, because the copy must take over the wish for one but
    // not the pointer. Two records sharing it would both remove it.
    original->backCheckpointEnabled = true;
    Frame();
    ASSERT_NE(original->backCheckpoint, nullptr);
    // Kept aside because CopyFrom sets the target's pointer to null, and the old button must still
    // be checked afterwards.
    IWidget* targetOldWidget = target->widget;
    ASSERT_NE(targetOldWidget, nullptr);

    struct Case {
        int seat;
        int driverBefore;
        std::vector<int> passengersBefore;
        int driverAfter;
        std::vector<int> passengersAfter;
    };
    // The copy takes the other's place only where the other still is an owner: a passenger
    // promoted when the driver died keeps the car, and a ped dropped from the owners stays out.
    for (const Case& c : {Case{0, first, {third}, second, {third}}, Case{2, third, {first, 777}, third, {777, second}},
                          Case{0, third, {777}, third, {777}}, Case{1, third, {777}, third, {777}},
                          Case{1, first, {third}, second, {third}}}) {
        // The seat does not decide, only the place among the owners. In the second case first is
        // taken out of {first, 777} and second is appended, giving {777, second}. In the last case
        // the seat is 1, but first is the driver-owner, so second becomes the driver-owner.
        vehicle->driverOwner = c.driverBefore;
        vehicle->passengerOwners = c.passengersBefore;
        original->ownedVehicle = car;
        original->seat = c.seat;
        target->CopyFrom(*original);
        EXPECT_EQ(target->ref, second);
        EXPECT_EQ(target->gamePed, game().PedObject(second));
        EXPECT_EQ(target->rg, original->rg);
        EXPECT_EQ(target->name, original->name);
        EXPECT_EQ(target->ownedVehicle, car);
        EXPECT_EQ(target->seat, c.seat);
        // Null pointers make the next update build the target's own button and checkpoint. The
        // enabled flag is copied, so the checkpoint does come back.
        EXPECT_EQ(target->widget, nullptr);
        EXPECT_EQ(target->worldWidget, nullptr);
        EXPECT_EQ(target->backCheckpoint, nullptr);
        EXPECT_TRUE(target->backCheckpointEnabled);
        EXPECT_EQ(vehicle->driverOwner, c.driverAfter);
        EXPECT_EQ(vehicle->passengerOwners, c.passengersAfter);
    }
    EXPECT_TRUE(ViewOf(targetOldWidget).removed) << "the replaced button is not leaked";

    // Each record now makes and owns its own button and checkpoint.
    Frame();
    ASSERT_NE(target->widget, nullptr);
    ASSERT_NE(target->backCheckpoint, nullptr);
    EXPECT_NE(target->widget, original->widget);
    EXPECT_NE(target->backCheckpoint, original->backCheckpoint);
    // Removing the original must take away exactly one checkpoint. The target's own has to survive
    // this and the following update.
    const size_t checkpoints = Checkpoints::AllCheckpoints.size();
    Peds::RemovePed(first);
    EXPECT_EQ(Checkpoints::AllCheckpoints.size(), checkpoints - 1);
    Frame();
    EXPECT_NE(target->backCheckpoint, nullptr);
}

// ---- the frisk approach ----

TEST_F(PedTest, BackCheckpointFollowsThePedAndGoesWhenDisabled) {
    BootReady();
    // Thirty metres keep the player out of the checkpoint, so it stays in place and its movement
    // can be followed.
    const int handle = PedNearPlayer(30.0f);
    Ped* ped = Peds::GetPed(handle);
    ASSERT_NE(ped, nullptr);
    ped->backCheckpointEnabled = true;
    Frame();
    ASSERT_NE(ped->backCheckpoint, nullptr);
    float x = 0, y = 0, z = 0;
    // The game turns an offset in the ped's own axes into a world position: -2 on the second axis
    // is two metres behind him, whichever way he faces. The result comes back through the three
    // pointers.
    CommandByID(0x04C4, handle, 0.0f, -2.0f, 0.0f, &x, &y, &z);
    EXPECT_NEAR(ped->backCheckpoint->position.x, x, 0.01f);
    EXPECT_NEAR(ped->backCheckpoint->position.y, y, 0.01f);
    EXPECT_EQ(Checkpoints::AllCheckpoints.size(), 1u);

    // The record must move the checkpoint it has. Making a new one per frame would leave a trail
    // of them, which the count of one rules out.
    game().SetPedPosition(handle, InFrontOfPlayer(40.0f));
    Frame();
    CommandByID(0x04C4, handle, 0.0f, -2.0f, 0.0f, &x, &y, &z);
    EXPECT_NEAR(ped->backCheckpoint->position.y, y, 0.01f);
    EXPECT_EQ(Checkpoints::AllCheckpoints.size(), 1u) << "moved, not made again";

    ped->backCheckpointEnabled = false;
    Frame();
    EXPECT_EQ(ped->backCheckpoint, nullptr);
    EXPECT_TRUE(Checkpoints::AllCheckpoints.empty());
}

TEST_F(PedTest, EnteringTheBackCheckpointStartsTheFriskPoseAndReleasesThePlayerAfterThreeSeconds) {
    BootReady();
    const int handle = PedNearPlayer(8.0f);
    Ped* ped = Peds::GetPed(handle);
    ASSERT_NE(ped, nullptr);
    game().SetPedHeading(handle, 90.0f);
    ped->backCheckpointEnabled = true;
    ped->friskOnBackCheckpoint = true;
    Frame();
    Frame();  // the sphere is placed behind the ped

    float bx = 0, by = 0, bz = 0;
    CommandByID(0x04C4, handle, 0.0f, -2.0f, 0.0f, &bx, &by, &bz);
    const int player = game().PlayerPed();
    // Feet on the ground: the point is the height of the ped's middle.
    game().SetPedPosition(player, Vec3{bx, by, bz - emu::game::kPedBodyHeight});
    emu::log::ClearLines();
    Frame();
    Frame();
    EXPECT_EQ(CountLogged("entrou no checkpoint"), 1u);
    EXPECT_FALSE(ped->backCheckpointEnabled);
    EXPECT_TRUE(ped->friskOnBackCheckpoint);
    EXPECT_EQ(ped->backCheckpoint, nullptr);

    RunFor(200);
    float fx = 0, fy = 0, fz = 0;
    CommandByID(0x04C4, handle, 0.0f, -1.0f, 0.0f, &fx, &fy, &fz);
    emu::game::PedState state;
    ASSERT_TRUE(game().GetPedState(player, state));
    EXPECT_NEAR(state.position.x, fx, 0.05f);
    EXPECT_NEAR(state.position.y, fy, 0.05f);
    // Placed with its feet a metre below the suspect's middle, the player stands on the street
    // as the suspect does.
    EXPECT_NEAR(state.position.z, fz, 0.05f);
    EXPECT_NEAR(state.heading, 90.0f, 0.01f);
    EXPECT_TRUE(state.frozen);
    const auto pose = ArgumentsOf(0x0812);
    ASSERT_FALSE(pose.empty());
    EXPECT_NE(pose.back().find("hndshkfa_swt"), std::string::npos);

    RunFor(2500);
    ASSERT_TRUE(game().GetPedState(player, state));
    EXPECT_TRUE(state.frozen) << "still frisking";
    RunFor(400);
    ASSERT_TRUE(game().GetPedState(player, state));
    EXPECT_FALSE(state.frozen);
}

TEST_F(PedTest, EnteringWithoutAFriskOrderOnlyRemovesTheCheckpoint) {
    BootReady();
    const int handle = PedNearPlayer(8.0f);
    Ped* ped = Peds::GetPed(handle);
    ped->backCheckpointEnabled = true;
    Frame();
    Frame();
    float bx = 0, by = 0, bz = 0;
    CommandByID(0x04C4, handle, 0.0f, -2.0f, 0.0f, &bx, &by, &bz);
    game().SetPedPosition(game().PlayerPed(), Vec3{bx, by, bz});
    // Without a frisk order no release may be queued. The count is compared with "at most", as
    // waits from before may run out during the two frames.
    const size_t waits = waitFunctions.size();
    Frame();
    Frame();
    EXPECT_EQ(CountLogged("entrou no checkpoint"), 1u);
    EXPECT_EQ(ped->backCheckpoint, nullptr);
    EXPECT_LE(waitFunctions.size(), waits);
    EXPECT_EQ(CountOpcode(0x04D7), 0u);
}

// ---- occupants of an irregular vehicle ----

TEST_F(PedTest, OccupantsOfAnIrregularVehicleShareOneDispositionDrawAndEveryStepIsLogged) {
    BootReady();
    // Chances of 0 and 1 leave one possible result for each draw, so the flags and the logged
    // values can be compared exactly.
    CHANCE_RUNNING_AWAY_WHEN_VEHICLE_IRREGULAR = 0.0f;
    CHANCE_CRIMINAL_KILL_COPS = 1.0f;
    const int car = CarNearPlayer(10.0f);
    const int driver = game().CreatePed(4, kMalePedModel, InFrontOfPlayer(3.0f));
    const int passenger = game().CreatePed(4, kMalePedModel, InFrontOfPlayer(3.0f));
    game().PutPedInVehicle(driver, car, 0);
    game().PutPedInVehicle(passenger, car, 1);
    Frame();
    Vehicle* vehicle = Vehicles::GetVehicle(car);
    ASSERT_NE(vehicle, nullptr);
    // One irregularity is enough: only the erased chassis is set, and the log line below shows 0,
    // 0 and 1.
    vehicle->docs.stolen = false;
    vehicle->swappedPlate = false;
    vehicle->chassisErased = true;
    Ped* d = Peds::GetPed(driver);
    Ped* p = Peds::GetPed(passenger);
    // Both peds start with the opposite of the expected result. The call is made on the driver
    // alone, so a change in the passenger shows that one draw is applied to every occupant.
    d->willSurrender = p->willSurrender = true;
    d->willKillCops = p->willKillCops = false;

    emu::log::ClearLines();
    d->InitializeOnVehicle(car);
    EXPECT_FALSE(d->willSurrender);
    EXPECT_FALSE(p->willSurrender);
    EXPECT_TRUE(d->willKillCops);
    EXPECT_TRUE(p->willKillCops);
    char buffer[128];
    std::vector<std::string> expected;
    // Builds the expected lines with the same formats as the log. A line without arguments is
    // stored as it is, because snprintf is meant to get a literal format when there is nothing to
    // fill in. The buffer can be reused since push_back makes a string from it.
    auto line = [&](const char* format, auto... args) {
        if constexpr (sizeof...(args) == 0) {
            expected.push_back(format);
        } else {
            std::snprintf(buffer, sizeof(buffer), format, args...);
            expected.push_back(buffer);
        }
    };
    line("[InitializeOnVehicle] START vehicleRef=%d", car);
    line("[InitializeOnVehicle] GetVehicle result=%p", static_cast<void*>(vehicle));
    line("[InitializeOnVehicle] stolen=%d swappedPlate=%d chassisErased=%d", 0, 0, 1);
    line("[InitializeOnVehicle] Vehicle is irregular");
    line("[InitializeOnVehicle] GetCurrentOccupants count=%zu", size_t(2));
    line("[InitializeOnVehicle] willSurrender=%d", 0);
    line("[InitializeOnVehicle] Calculating willKillCops");
    line("[InitializeOnVehicle] willKillCops=%d", 1);
    // The driver comes before the passenger, and each ped's four lines stay together. The whole
    // log is compared, so an extra, missing or reordered line fails.
    for (Ped* ped : {d, p}) {
        line("[InitializeOnVehicle] Processing pedRef=%d", ped->ref);
        line("[InitializeOnVehicle] GetPed result=%p", static_cast<void*>(ped));
        line("[InitializeOnVehicle] Setting flags ped=%p", static_cast<void*>(ped));
        line("[InitializeOnVehicle] Flags set ped=%p", static_cast<void*>(ped));
    }
    line("[InitializeOnVehicle] END vehicleRef=%d", car);
    EXPECT_EQ(LogTexts(), expected);

    // A regular vehicle changes nothing; an unknown one is an error shown on screen.
    vehicle->chassisErased = false;
    emu::log::ClearLines();
    d->InitializeOnVehicle(car);
    EXPECT_EQ(LogTexts().size(), 4u);
    // The flags from the irregular check remain: a regular vehicle ends the call early and does
    // not reset anyone.
    EXPECT_TRUE(d->willKillCops);
    const size_t notices = menu().Notifications().size();
    // A handle without a vehicle record must end in a log line and one notification, before the
    // missing record is used.
    d->InitializeOnVehicle(car + 1);
    EXPECT_TRUE(Logged("[InitializeOnVehicle] ERROR: vehicle is null"));
    EXPECT_EQ(menu().Notifications().size(), notices + 1);
}

}  // namespace
