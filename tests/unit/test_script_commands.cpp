// The named command wrappers and the on-duty equipment step, checked against what the game read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bridge/cleo_functions.h"
#include "bridge/model_loader.h"
#include "bridge/script_commands.h"
#include "bridge_fixture.h"
#include "hud/bottom_message.h"
#include "stops/test_window.h"

namespace {

using namespace wire;

// Calls the script command wrappers against the emulated game and compares the recorded commands,
// their opcodes, arguments and order, with expected values. Peds, vehicles and models are set up
// first, and commands is cleared where that setup must not count. Other tests look at the effects
// instead: explosions, log lines, menu notices and bottom messages. The equipment tests also
// advance frames and the scheduler together, since the weapons and the uniform depend on models
// that take time to load. Waits, the model queue and messages are global state, so the fixture
// resets them.
class ScriptCommandsTest : public BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        g_deltaTime = 33;
        // The loader keeps its queue, callback and awaited model in statics, so what one test
        // leaves unfinished would carry over into the next.
        ModelLoader::modelsToLoad.clear();
        ModelLoader::onLoadAllCallback = nullptr;
        ModelLoader::s_awaitedModel = -1;
        BottomMessage::Messages.clear();
    }
    // Pending waits go first, while the base fixture is still up, and only then is the base torn
    // down.
    void TearDown() override {
        while (!waitFunctions.empty()) CleoFunctions::RemoveWaitFunction(waitFunctions.front());
        BridgeTest::TearDown();
    }

    int Player() const { return game().PlayerPed(); }

    // Loads the model at once, without advancing any frames, so that a spawn test can use it in
    // its next call.
    static void LoadModel(int model) {
        game().RequestModel(model);
        game().LoadRequestedModelsNow();
    }
};

// Real handles: the game refuses commands on peds and vehicles that do not exist.
struct Handles {
    int ped;
    int other;
    int car;
};

// The table of cases is built before the fixture has made any ped or car, so both the call and the
// expected bytes are functions that receive the real handles later.
struct EncodingCase {
    const char* name;
    std::function<void(const Handles&)> call;
    std::function<std::string(const Handles&)> expectedHex;
};

class WrapperEncodingTest : public ScriptCommandsTest, public ::testing::WithParamInterface<EncodingCase> {};

TEST_P(WrapperEncodingTest, IssuesOneCommandWithItsArguments) {
    // The ped created below uses model 7, so that model has to be in memory first.
    game().RequestModel(7);
    game().LoadRequestedModelsNow();
    const Handles h{Player(), game().CreatePed(4, 7, {2500.0f, -1670.0f, 13.0f}),
                    game().CreateVehicle(400, {2510.0f, -1670.0f, 13.0f}, 0.0f)};
    // Drops whatever the setup recorded, so the count of one below is the wrapper's alone.
    commands.clear();
    GetParam().call(h);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].bytesHex, GetParam().expectedHex(h));
}

// The siren appears twice because true and false must come out as 1 and 0. Where a call takes two
// peds they are different ones, so swapped arguments would show.
INSTANTIATE_TEST_SUITE_P(
    Wrappers, WrapperEncodingTest,
    ::testing::Values(
        EncodingCase{"IsCharInAnyCar", [](const Handles& h) { IS_CHAR_IN_ANY_CAR(h.ped); },
                     [](const Handles& h) { return Op(0x00DF) + I(h.ped); }},
        EncodingCase{"SirenOn", [](const Handles& h) { ENABLE_CAR_SIREN(h.car, true); },
                     [](const Handles& h) { return Op(0x0397) + I(h.car) + I(1); }},
        EncodingCase{"SirenOff", [](const Handles& h) { ENABLE_CAR_SIREN(h.car, false); },
                     [](const Handles& h) { return Op(0x0397) + I(h.car) + I(0); }},
        EncodingCase{"TrafficBehaviour",
                     [](const Handles& h) { SET_CAR_TRAFFIC_BEHAVIOUR(h.car, DRIVINGMODE_AVOID_CARS); },
                     [](const Handles& h) { return Op(0x00AE) + I(h.car) + I(2); }},
        EncodingCase{"MaxSpeed", [](const Handles& h) { SET_CAR_MAX_SPEED(h.car, 35.5f); },
                     [](const Handles& h) { return Op(0x00AD) + I(h.car) + F(35.5f); }},
        EncodingCase{"FollowCar", [](const Handles& h) { CAR_FOLLOW_CAR(h.car, h.car, 12.0f); },
                     [](const Handles& h) { return Op(0x07F8) + I(h.car) + I(h.car) + F(12.0f); }},
        EncodingCase{"DriveTo", [](const Handles& h) { CAR_DRIVE_TO(h.car, 1.5f, -2.25f, 3.0f); },
                     [](const Handles& h) { return Op(0x00A7) + I(h.car) + F(1.5f) + F(-2.25f) + F(3.0f); }},
        EncodingCase{"FollowFootsteps", [](const Handles& h) { TASK_FOLLOW_FOOTSTEPS(h.other, h.ped); },
                     [](const Handles& h) { return Op(0x0850) + I(h.other) + I(h.ped); }},
        EncodingCase{"AimAtActor", [](const Handles& h) { AIM_AT_ACTOR(h.other, h.ped, 4000); },
                     [](const Handles& h) { return Op(0x0635) + I(h.other) + I(h.ped) + I(4000); }},
        EncodingCase{"KillActor", [](const Handles& h) { KILL_ACTOR(h.other, h.ped); },
                     [](const Handles& h) { return Op(0x05E2) + I(h.other) + I(h.ped); }},
        EncodingCase{"FleeFromActor", [](const Handles& h) { FLEE_FROM_ACTOR(h.other, h.ped, 100.0f, -1); },
                     [](const Handles& h) { return Op(0x05DD) + I(h.other) + I(h.ped) + F(100.0f) + I(-1); }}),
    [](const ::testing::TestParamInfo<EncodingCase>& testCase) { return std::string(testCase.param.name); });

TEST_F(ScriptCommandsTest, PlayerPositionIsThePlayersPedPosition) {
    game().SetPedPosition(Player(), {10.5f, -20.25f, 3.0f});
    commands.clear();
    const CVector position = GetPlayerPosition();
    EXPECT_FLOAT_EQ(position.x, 10.5f);
    EXPECT_FLOAT_EQ(position.y, -20.25f);
    EXPECT_FLOAT_EQ(position.z, 3.0f + emu::game::kPedBodyHeight) << "the middle of his body";
    ASSERT_EQ(Opcodes(), (std::vector<uint16_t>{0x01F5, 0x04C4}));
    EXPECT_EQ(commands[0].bytesHex, "F5010100000000030000");
    EXPECT_EQ(commands[1].bytesHex, Op(0x04C4) + I(Player()) + F(0) + F(0) + F(0) + R(0) + R(1) + R(2));
}

TEST_F(ScriptCommandsTest, VehiclePedIsUsingOnFootIsZeroAfterOneCommand) {
    EXPECT_EQ(GetVehiclePedIsUsing(Player()), 0);
    // On foot the first command already answers the question, so the wrapper returns 0 without
    // asking for a vehicle.
    EXPECT_EQ(Opcodes(), (std::vector<uint16_t>{0x00DF}));

    const int car = game().CreateVehicle(400, {2500.0f, -1670.0f, 13.0f}, 0.0f);
    game().PutPedInVehicle(Player(), car, 0);
    commands.clear();
    EXPECT_EQ(GetVehiclePedIsUsing(Player()), car);
    // Once the ped is seated, the second command follows and supplies the handle.
    EXPECT_EQ(Opcodes(), (std::vector<uint16_t>{0x00DF, 0x0811}));
}

TEST_F(ScriptCommandsTest, DistancesAreComputedInDouble) {
    const CVector point(-2345.5f, 1999.25f, 3.75f);
    game().SetPedPosition(Player(), {1234.567f, -987.654f, 12.5f});
    // Read back from the game, so that the expected distance starts from the very floats the game
    // stores.
    const emu::game::Vec3 ped = game().PedPosition(Player());
    const int car = game().CreateVehicle(400, {-1500.125f, 777.333f, 40.0f}, 0.0f);
    const emu::game::Vec3 vehicle = game().VehiclePosition(car);

    // Each coordinate is widened before the subtraction. Widening only the result would keep the
    // rounding already done in float, which is what the other lambda shows.
    auto inDouble = [&point](emu::game::Vec3 p) {
        const double dx = double(p.x) - point.x, dy = double(p.y) - point.y, dz = double(p.z) - point.z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    };
    auto inFloat = [&point](emu::game::Vec3 p) {
        const float dx = p.x - point.x, dy = p.y - point.y, dz = p.z - point.z;
        return double(std::sqrt(dx * dx + dy * dy + dz * dz));
    };
    // Guards the test itself: if both ways gave the same number, the exact comparisons below could
    // not tell which one the code uses.
    ASSERT_NE(inDouble(ped), inFloat(ped)) << "the positions must tell double from float";

    commands.clear();
    EXPECT_EQ(DistanceFromPed(Player(), point), inDouble(ped));
    EXPECT_EQ(DistanceFromVehicle(car, point), inDouble(vehicle));
    EXPECT_EQ(Opcodes(), (std::vector<uint16_t>{0x04C4, 0x0407}));

    game().SetPedPosition(Player(), {3.0f, 4.0f, 0.0f});
    // With the ped's own z the height difference is zero, leaving a 3-4-5 triangle and an exact 5.
    EXPECT_EQ(DistanceFromPed(Player(), CVector(0.0f, 0.0f, game().PedPosition(Player()).z)), 5.0);
}

TEST_F(ScriptCommandsTest, ClearPedAnimationsLeavesAPedInAVehicleAlone) {
    const int car = game().CreateVehicle(400, {2500.0f, -1670.0f, 13.0f}, 0.0f);
    game().PutPedInVehicle(Player(), car, 0);
    commands.clear();
    ClearPedAnimations(Player());
    // Only the question whether the ped is in a vehicle is asked; no command that would disturb a
    // seated ped follows.
    EXPECT_EQ(Opcodes(), (std::vector<uint16_t>{0x00DF}));
}

TEST_F(ScriptCommandsTest, ClearPedAnimationsOnFootClearsTasksAndEndsTheAnimation) {
    const int ped = Player();
    ClearPedAnimations(ped);
    // The vehicle check comes first, then the tasks are cleared, and last the animation command is
    // issued.
    ASSERT_EQ(Opcodes(), (std::vector<uint16_t>{0x00DF, 0x0687, 0x0812}));
    EXPECT_EQ(commands[1].bytesHex, Op(0x0687) + I(ped));
    EXPECT_EQ(commands[2].bytesHex,
              Op(0x0812) + I(ped) + S("hndshkfa_swt") + S("gangs") + F(500.0f) + I(0) + I(0) + I(0) + I(0) + I(1));
}

// The game plays nothing from a block it has not loaded: the animation waits for its block, which
// is requested when it is not in yet, and starts in the first update it is in, if the ped is still
// there. A block in memory plays at once.
TEST_F(ScriptCommandsTest, AnAnimationWaitsForItsBlock) {
    const int ped = Player();
    PlayAnimationWhenLoaded(ped, "CPR", "MEDIC", 8.0f, 0, 0, 0, 0, -1);
    EXPECT_EQ(Opcodes(), (std::vector<uint16_t>{0x04EE, 0x04ED}));
    EXPECT_FALSE(game().IsPedPlayingAnimation(ped, "CPR"));
    for (int frame = 0; frame < 20 && !game().IsPedPlayingAnimation(ped, "CPR"); ++frame) {
        game().AdvanceFrame(33);
        CleoFunctions::Update(33);
    }
    EXPECT_TRUE(game().IsPedPlayingAnimation(ped, "CPR"));
    EXPECT_EQ(CountOpcode(0x0812), 1u);
    EXPECT_TRUE(waitFunctions.empty());

    commands.clear();
    PlayAnimationWhenLoaded(ped, "handsup", "PED", 4.0f, 0, 0, 0, 1, -1);
    EXPECT_EQ(Opcodes(), (std::vector<uint16_t>{0x04EE, 0x0812}));
    EXPECT_TRUE(game().IsPedPlayingAnimation(ped, "handsup"));

    // A ped gone before its block came gets nothing.
    const int passer = game().CreatePed(4, 7, {2500.0f, -1670.0f, 13.0f});
    PlayAnimationWhenLoaded(passer, "crckdeth2", "CRACK", 10.0f, 0, 0, 0, 1, -1);
    game().DeletePed(passer);
    commands.clear();
    for (int frame = 0; frame < 20; ++frame) {
        game().AdvanceFrame(33);
        CleoFunctions::Update(33);
    }
    EXPECT_EQ(CountOpcode(0x0812), 0u);
    EXPECT_TRUE(waitFunctions.empty());
}

TEST_F(ScriptCommandsTest, CreateMarkerPlacesABlipWithItsScale) {
    // Colour, display and scale get three different values, so a mix-up between them would show in
    // the bytes and in the blip.
    const int blip = CreateMarker(100.0f, 200.0f, 10.0f, 3, 2, 4);
    ASSERT_EQ(Opcodes(), (std::vector<uint16_t>{0x0167, 0x0168}));
    EXPECT_EQ(commands[0].bytesHex, Op(0x0167) + F(100.0f) + F(200.0f) + F(10.0f) + I(3) + I(2) + R(0));
    // The scale goes in a second command that needs the handle returned by the first, so the order
    // is fixed.
    EXPECT_EQ(commands[1].bytesHex, Op(0x0168) + I(blip) + I(4));
    ASSERT_EQ(game().Blips().size(), 1u);
    EXPECT_EQ(game().Blips()[0].handle, blip);
    EXPECT_EQ(game().Blips()[0].colour, 3);
    EXPECT_EQ(game().Blips()[0].display, 2);
    EXPECT_EQ(game().Blips()[0].scale, 4);
}

TEST_F(ScriptCommandsTest, SpawnWithRadiusZeroProbesThePositionItself) {
    const CVector pos(2400.0f, -1700.0f, 13.0f);
    LoadModel(7);
    commands.clear();
    // With radius 0 nothing is added to the position, so the probe is known without seeding
    // rand().
    const int ped = SpawnPedRandomlyAtPosition_PedNode(pos, PEDTYPE_CIVMALE, 7, 0.0f);
    ASSERT_EQ(Opcodes(), (std::vector<uint16_t>{0x02C0, 0x009A}));
    EXPECT_EQ(commands[0].bytesHex, Op(0x02C0) + F(pos.x) + F(pos.y) + F(pos.z) + R(0) + R(1) + R(2));

    // The ped is created at the node the probe returns and not at the requested position, so the
    // expected node comes from the same lookup in the game.
    const emu::game::Vec3 node = game().NearestPedNode({pos.x, pos.y, pos.z});
    EXPECT_EQ(commands[1].bytesHex, Op(0x009A) + I(4) + I(7) + F(node.x) + F(node.y) + F(node.z) + R(0));
    emu::game::PedState state;
    ASSERT_TRUE(game().GetPedState(ped, state));
    EXPECT_EQ(state.model, 7);
    EXPECT_EQ(state.pedType, 4);
}

TEST_F(ScriptCommandsTest, SpawnWithRadiusTenProbesTheFirstTwoDrawsAwayFromThePosition) {
    const CVector pos(2400.0f, -1700.0f, 13.0f);
    LoadModel(9);
    for (unsigned seed : {1u, 2u, 77u, 4242u, 90001u}) {
        SCOPED_TRACE(seed);
        srand(seed);
        // Takes the two draws in advance. Seeding again with the same value below makes the spawn
        // get the same two, the first for x and the second for y.
        const int first = rand(), second = rand();
        // Eleven values: only draws of 2147483645 and above would be drawn again.
        ASSERT_LT(first, 2147483645);
        ASSERT_LT(second, 2147483645);
        srand(seed);
        commands.clear();
        SpawnPedRandomlyAtPosition_PedNode(pos, PEDTYPE_CIVFEMALE, 9, 10.0f);
        ASSERT_FALSE(commands.empty());
        // Radius 10 gives a fixed 5, half the radius, plus a draw from 0 to 10, so the probe lies
        // 5 to 15 away on each axis. A remainder of 0 gives 5 and one of 10 gives 15.
        const float probeX = pos.x + 5.0f + float(first % 11);
        const float probeY = pos.y + 5.0f + float(second % 11);
        EXPECT_EQ(commands[0].bytesHex, Op(0x02C0) + F(probeX) + F(probeY) + F(pos.z) + R(0) + R(1) + R(2));
        EXPECT_GE(probeX, pos.x + 5.0f);
        EXPECT_LE(probeX, pos.x + 15.0f);
    }
}

TEST_F(ScriptCommandsTest, SpawnWithNegativeRadiusStillProbesSafely) {
    const CVector pos(2400.0f, -1700.0f, 13.0f);
    LoadModel(7);
    commands.clear();
    SpawnPedRandomlyAtPosition_PedNode(pos, PEDTYPE_CIVMALE, 7, -1.5f);
    ASSERT_EQ(Opcodes(), (std::vector<uint16_t>{0x02C0, 0x009A}));
    // Half of -1.5 is -0.75, and no random part is added for a negative radius, so the probe is
    // again exact.
    EXPECT_EQ(commands[0].bytesHex, Op(0x02C0) + F(pos.x - 0.75f) + F(pos.y - 0.75f) + F(pos.z) + R(0) + R(1) + R(2));
}

TEST_F(ScriptCommandsTest, ExplosionOutsideACalloutGivesUpWithoutExploding) {
    TryCreateExplosion(CVector(2495.0f, -1670.0f, 13.0f));
    // The attempt is not made at once but registered as a wait, so an update has to run before it
    // can give up.
    ASSERT_EQ(waitFunctions.size(), 1u);
    EXPECT_EQ(waitFunctions[0]->name, "explosion");
    CleoFunctions::Update(33);
    EXPECT_TRUE(waitFunctions.empty());
    // A second update shows that nothing was put off until later.
    CleoFunctions::Update(33);
    EXPECT_TRUE(game().Explosions().empty());
    EXPECT_EQ(CountOpcode(0x020C), 0u);
}

TEST_F(ScriptCommandsTest, LogeLogsAndShowsAnErrorNotice) {
    LOGE("Ped %d not found (%s)", 1024, "escort");
    EXPECT_EQ(ModLogLines(), (std::vector<std::string>{"E Ped 1024 not found (escort)"}));
    ASSERT_EQ(menu().Notifications().size(), 1u);
    EXPECT_EQ(menu().Notifications()[0].text, "Ped 1024 not found (escort)");
    EXPECT_EQ(menu().Notifications()[0].kind, 2);
    EXPECT_EQ(menu().Notifications()[0].durationMs, 5000);

    // Far longer than a notice can hold: of the 3000 characters the first 1023 are kept.
    const std::string longText(3000, 'x');
    LOGE("%s", longText.c_str());
    ASSERT_EQ(menu().Notifications().size(), 2u);
    EXPECT_EQ(menu().Notifications()[1].text, std::string(1023, 'x'));
}

TEST_F(ScriptCommandsTest, LogeWithoutTheMenuLibraryOnlyLogs) {
    // Without the menu pointer the log line is still written and only the notice is left out.
    menuTrell = nullptr;
    LOGE("no menu %d", 1);
    EXPECT_EQ(ModLogLines(), (std::vector<std::string>{"E no menu 1"}));
    EXPECT_TRUE(menu().Notifications().empty());
}

// ---- the on-duty equipment step ----

class EquipTest : public ScriptCommandsTest {
protected:
    // Returns -1 when the ped lacks the weapon, so that an empty weapon, with 0, can be told apart
    // from none.
    int Ammo(int weaponType) const {
        int ammo = -1;
        return game().PedHasWeapon(Player(), weaponType, &ammo) ? ammo : -1;
    }
};

TEST_F(EquipTest, GivesTheNightstickTheServiceWeaponsAndTheUniform) {
    game().SetModelLoadFrames(5);
    TestWindow::TestEquip();

    ASSERT_GE(commands.size(), 3u);
    EXPECT_EQ(commands[0].bytesHex, Op(0x01F0) + I(0));
    EXPECT_EQ(commands[1].bytesHex, Op(0x010D) + I(0) + I(0));
    EXPECT_EQ(commands[2].opcode, 0x01F5);
    EXPECT_EQ(game().MaxWantedLevel(), 0);
    EXPECT_EQ(game().WantedLevel(), 0);
    EXPECT_EQ(Ammo(10), 1);
    EXPECT_EQ(CountOpcode(0x04B8), 13u) << "every slot is looked at when there is no nightstick";
    ASSERT_EQ(BottomMessage::Messages.size(), 1u);
    EXPECT_EQ(BottomMessage::Messages[0].text, "Corvane started");
    EXPECT_EQ(BottomMessage::Messages[0].time, 3000);

    // The weapons and the uniform come once their models are in memory: three models, one after
    // the other, five frames each.
    EXPECT_EQ(Ammo(31), -1);
    for (int i = 0; i < 40 && (Ammo(31) < 0 || game().PlayerModel() != 280); ++i) {
        game().AdvanceFrame(33);
        CleoFunctions::Update(33);
    }
    EXPECT_EQ(Ammo(31), 800);
    EXPECT_EQ(Ammo(22), 200);
    EXPECT_EQ(game().PlayerModel(), 280);
    EXPECT_TRUE(game().IsModelLoaded(356));
    EXPECT_TRUE(game().IsModelLoaded(346));
}

TEST_F(EquipTest, KeepsANightstickThePlayerAlreadyHas) {
    game().GivePedWeapon(Player(), 10, 1);
    int nightstickSlot = 0;
    // Finds the slot by asking the game, so the test does not depend on a fixed slot number.
    for (int slot = 1; slot <= 13 && nightstickSlot == 0; ++slot) {
        int type = 0, ammo = 0;
        if (game().PedWeaponInSlot(Player(), slot, type, ammo) && type == 10) nightstickSlot = slot;
    }
    ASSERT_GT(nightstickSlot, 0);
    commands.clear();

    TestWindow::TestEquip();
    // The search starts at slot 1 and reads one slot per command, so a nightstick in slot 2, for
    // example, would mean two reads.
    EXPECT_EQ(CountOpcode(0x04B8), size_t(nightstickSlot)) << "the search stops at the nightstick";
    // Other weapons may still be given, so only a give command with type 10 directly followed by
    // amount 1 counts as a second nightstick.
    for (const auto& record : commands)
        EXPECT_FALSE(record.opcode == 0x01B2 && record.bytesHex.find(I(10) + I(1)) != std::string::npos)
            << "a second nightstick was given";
    EXPECT_EQ(Ammo(10), 1);
}

}  // namespace
