// A steady frame of the mod allocates nothing, also with the game's pools full, in a quiet street
// and in the middle of a busy patrol: the registries are walked in place and nothing per frame,
// nor any of the periodic searches, builds strings or containers.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "allocation_counter.h"
#include "bench/busy_patrol.h"
#include "emulator/game/world.h"
#include "host/logger.h"
#include "world/peds.h"
#include "world/vehicles.h"
#include "world_fixture.h"

namespace {

class FrameAllocationTest : public WorldTest {
protected:
    // Peds and cars all around the player out to 150 m, every other ped at the wheel of a car.
    void FillThePools() {
        const emu::game::Vec3 player = PlayerAt();
        auto around = [&](int index, float nearest, float spread) {
            const float angle = float(index) * 2.39996f;
            const float distance = nearest + spread * float(index % 17) / 16.0f;
            return emu::game::Vec3{player.x + distance * std::cos(angle), player.y + distance * std::sin(angle),
                                   player.z};
        };
        std::vector<int> cars;
        for (size_t i = 0; i < emu::game::kVehiclePoolSize; ++i)
            cars.push_back(game().CreateVehicle(kFourSeatCar, around(int(i), 8.0f, 150.0f), 0.0f));
        size_t nextCar = 0;
        for (size_t i = 1; i < emu::game::kPedPoolSize; ++i) {
            const int ped = game().CreatePed(4, kMalePedModel, around(int(i) + 500, 3.0f, 120.0f));
            if (i % 2 == 0 && nextCar < cars.size()) game().PutPedInVehicle(ped, cars[nextCar++], 0);
        }
    }

    // A frame as the simulator runs it, counting only while the mod handles the menu's events.
    void CountedFrame(AllocationCounter& counter) {
        counter.Pause();
        menu().BeginFrame();
        game().AdvanceFrame(33);
        counter.Resume();
        menu().RaiseGameUpdate(33);
        menu().RaiseDraw();
        menu().RaisePostDrawRadar();
        menu().RaiseWidgetsUpdate();
    }
};

// Where the test's allocation escapes to, so that the compiler cannot leave out a new and delete
// it sees paired (Clang does).
int* volatile g_escapedAllocation = nullptr;

TEST_F(FrameAllocationTest, TheCounterSeesAnAllocation) {
    AllocationCounter counter;
    int* made = new int(3);
    g_escapedAllocation = made;
    const uint64_t afterOne = counter.Count();
    counter.Pause();
    delete new int(7);
    counter.Resume();
    const uint64_t afterPause = counter.Count();
    delete made;
    counter.Pause();
    EXPECT_EQ(afterOne, 1u);
    EXPECT_EQ(afterPause, 1u) << "nothing counted while paused";
}

TEST_F(FrameAllocationTest, SteadyFramesWithFullPoolsAllocateNothing) {
    BootReady();
    ASSERT_TRUE(menu().TapWidgetByTexture("widget_vest.png"));  // on duty: every widget there
    FillThePools();
    RunFor(5000);  // every record has had its first update and its widget
    ASSERT_EQ(game().Peds().size(), emu::game::kPedPoolSize);
    ASSERT_EQ(Peds::GetPedsMap().size(), emu::game::kPedPoolSize) << "every ped of the game is tracked";
    ASSERT_EQ(Vehicles::GetVehiclesMap().size(), emu::game::kVehiclePoolSize);
    // Recording the commands would allocate on the game's side; only their number is needed.
    game().SetCommandListener(nullptr);
    const uint64_t commandsBefore = game().CommandsExecuted();

    AllocationCounter counter;
    for (int frame = 0; frame < 90; ++frame) CountedFrame(counter);  // three seconds, ten refreshes of the target
    counter.Pause();
    EXPECT_EQ(counter.Count(), 0u) << "allocations in 90 steady frames";
    EXPECT_GE(game().CommandsExecuted() - commandsBefore, 30u * (emu::game::kPedPoolSize + emu::game::kVehiclePoolSize))
        << "the mod looked at every ped and vehicle every 100 ms";
}

// Partners in the car, a chase with five backup cars and the helicopter, a dispatch call on its way
// and the radio open: the behaviours' 3 s searches, the markers of the blipped cars and the
// scheduler's waits all run in the counted frames.
TEST_F(FrameAllocationTest, SteadyFramesOfABusyPatrolWithFullPoolsAllocateNothing) {
    BootReady();
    ASSERT_TRUE(busy_patrol::SetUp([this] { Frame(); }));
    busy_patrol::FillStreet(int(emu::game::kPedPoolSize), int(emu::game::kVehiclePoolSize));
    for (int frame = 0; frame < busy_patrol::kWarmUpFrames; ++frame) Frame();
    ASSERT_EQ(game().Peds().size(), emu::game::kPedPoolSize);
    ASSERT_EQ(game().Vehicles().size(), emu::game::kVehiclePoolSize);
    ASSERT_TRUE(busy_patrol::IsUnderWay());
    game().SetCommandListener(nullptr);
    // The stand-in log and the menu library's debug output keep a copy of every line the mod
    // logs, in memory of their own: the lines are written nowhere while the mod's are counted.
    logger->ToggleOutput(false);

    AllocationCounter counter;
    for (int frame = 0; frame < 120; ++frame) CountedFrame(counter);  // four seconds: every 3 s search
    counter.Pause();
    logger->ToggleOutput(true);
    EXPECT_EQ(counter.Count(), 0u) << "allocations in 120 steady frames of the patrol";
    EXPECT_TRUE(busy_patrol::IsUnderWay()) << "the chase went on all the while";
    EXPECT_TRUE(busy_patrol::EndTheCall([this] { Frame(); }));
}

}  // namespace
