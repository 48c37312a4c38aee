// A police vehicle's trunk: suspects seated left and right at the unit's seat point, taken out
// behind the vehicle, stale entries dropped, the preview peds and the customise window that moves
// them and saves trunk.ini with every key; vehicles without a unit and peds whose record is gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bridge/cleo_functions.h"
#include "custody_fixture.h"
#include "hud/bottom_message.h"
#include "settings/ini_reader_writer.h"
#include "settings/mod_data.h"
#include "stops/trunk.h"

namespace {

namespace fs = std::filesystem;
using emu::game::Vec3;

class TrunkTest : public CustodyTest {
protected:
    // The path is set by MakeUnitFolder; while it is empty nothing is removed. This form of
    // remove_all reports errors through its argument instead of throwing, so a failed clean-up
    // does not keep the base fixture's tear-down from running.
    void TearDown() override {
        std::error_code ignored;
        if (!unitFolder.empty()) fs::remove_all(unitFolder, ignored);
        CustodyTest::TearDown();
    }

    // A police car, heading north, in front of the player.
    Vehicle* PoliceCar(float ahead = 10.0f, int model = kPoliceCarModel) {
        // Heading 0 faces larger y, so positions behind the car have a smaller y. The unit for the
        // model has to be defined before the car is made, as the record is expected to carry its
        // police data straight away.
        const int car = PoliceCarAt(InFrontOfPlayer(ahead), 0.0f, model);
        Vehicle* vehicle = Vehicles::GetVehicle(car);
        EXPECT_NE(vehicle, nullptr);
        if (vehicle != nullptr) {
            EXPECT_NE(vehicle->policeData, nullptr);
        }
        return vehicle;
    }

    // What the attach commands asked for, as "dx dy dz" of each, in order.
    std::vector<std::string> SeatPointsAttached() const {
        std::vector<std::string> points;
        // Cuts the three offsets out of the command's text, from dx= up to the space before
        // direction=, giving for example "dx=0.50 dy=-1.80 dz=0.90". Point builds the same shape,
        // so the two can be compared as text.
        for (const std::string& arguments : ArgumentsOf(0x0464)) {
            const size_t from = arguments.find("dx=");
            const size_t to = arguments.find(" direction=");
            points.push_back(arguments.substr(from, to - from));
        }
        return points;
    }

    static std::string Point(float x, float y, float z) {
        return "dx=" + Fixed2(x) + " dy=" + Fixed2(y) + " dz=" + Fixed2(z);
    }

    std::string MakeUnitFolder() {
        unitFolder = fs::path(modData->GetFile("data/police_vehicles/vehicles/test_unit"));
        fs::create_directories(unitFolder);
        return unitFolder.string();
    }

    static std::string ReadFile(const fs::path& path) {
        std::ifstream file(path);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    // The preview peds seated: the model loaded and both delays run.
    void SeatPreviewPeds(Trunk& trunk) {
        trunk.CreatePreviewPeds();
        // Waits at most 30 frames and then returns whether or not both are seated, so callers
        // check the size of the list before they go on.
        for (int frame = 0; frame < 30 && trunk.peds.size() < 2; ++frame) Frame();
    }

    fs::path unitFolder;
};

// ---- seating and taking out ----

TEST_F(TrunkTest, SuspectsSitLeftAndRightInTurnAtTheUnitsSeatPoint) {
    struct Case {
        CVector seat;
        int model;
    };
    BootReady();
    // Two units with different seat points and models: a fixed point in the trunk's code could
    // match one of them but not both.
    for (const Case& c : {Case{CVector(0.5f, -1.8f, 0.9f), kPoliceCarModel}, Case{CVector(0.7f, -2.25f, 1.1f), 597}}) {
        DefinePoliceUnit(c.seat, c.model);
        Vehicle* car = PoliceCar(10.0f, c.model);
        ASSERT_NE(car, nullptr);
        std::vector<Ped*> suspects;
        for (int i = 0; i < 3; ++i) suspects.push_back(StoppedSuspect(3.0f, float(i)));
        commands.clear();
        emu::log::ClearLines();

        for (Ped* suspect : suspects) car->trunk->AddPedToTrunk(suspect->ref);

        EXPECT_EQ(car->trunk->peds, (std::vector<int>{suspects[0]->ref, suspects[1]->ref, suspects[2]->ref}));
        // The sign of x flips with each ped and the rest of the point stays: for the first unit x
        // runs 0.5, -0.5, 0.5. A third ped thus gets the same point as the first.
        EXPECT_EQ(SeatPointsAttached(),
                  (std::vector<std::string>{Point(c.seat.x, c.seat.y, c.seat.z), Point(-c.seat.x, c.seat.y, c.seat.z),
                                            Point(c.seat.x, c.seat.y, c.seat.z)}));
        for (const std::string& arguments : ArgumentsOf(0x0464)) {
            EXPECT_NE(arguments.find("car=" + std::to_string(car->ref)), std::string::npos) << arguments;
        }
        EXPECT_EQ(CountLogged("put into turret"), 3u);
        EXPECT_EQ(CountLogged("play anim"), 3u);
        for (Ped* suspect : suspects) {
            EXPECT_EQ(suspect->animName, "cower");
            EXPECT_EQ(suspect->animBlock, "PED");
            EXPECT_FALSE(suspect->canInteract);
        }
        EXPECT_EQ(BottomLine(), "Colocado no porta-malas");
        RunFor(2100);
        EXPECT_EQ(BottomLine(), "") << "shown for 2 s";
    }
}

TEST_F(TrunkTest, TakingOutPutsThePedBehindTheVehicleWithoutAnimationAndKeepsTheOthersInOrder) {
    BootReady();
    DefinePoliceUnit();
    Vehicle* car = PoliceCar();
    ASSERT_NE(car, nullptr);
    const Vec3 carAt = game().VehiclePosition(car->ref);
    std::vector<int> seated;
    for (int i = 0; i < 3; ++i) {
        Ped* suspect = StoppedSuspect(3.0f, float(i));
        car->trunk->AddPedToTrunk(suspect->ref);
        seated.push_back(suspect->ref);
    }
    Frame();

    commands.clear();
    // The middle one is taken out, so the check shows that the gap is closed by moving the later
    // ped up, not by reordering the list.
    car->trunk->RemovePed(seated[1]);
    EXPECT_EQ(car->trunk->peds, (std::vector<int>{seated[0], seated[2]}));
    EXPECT_EQ(ArgumentsOf(0x0465), std::vector<std::string>{"ped=" + std::to_string(seated[1])});
    Ped* out = Peds::GetPed(seated[1]);
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(out->animName.empty());
    EXPECT_FALSE(out->canInteract) << "stays cleared until something sets it again";
    EXPECT_EQ(BottomLine(), "Retirado do porta-malas");
    Frame();
    const Vec3 standing = game().PedPosition(seated[1]);
    EXPECT_NEAR(standing.x, carAt.x, 0.05f);
    // The car faces north, so 4 units behind it is the car's own x and its y minus 4.
    EXPECT_NEAR(standing.y, carAt.y - 4.0f, 0.05f);

    commands.clear();
    // The first handle was in the trunk until a moment ago, the second was not put there at all;
    // both must be refused before a command is sent.
    car->trunk->RemovePed(seated[1]);
    car->trunk->RemovePed(12345);
    EXPECT_TRUE(commands.empty()) << "a ped not in the trunk is ignored";
    EXPECT_EQ(car->trunk->peds, (std::vector<int>{seated[0], seated[2]}));

    car->trunk->RemoveAllPeds();
    EXPECT_TRUE(car->trunk->peds.empty());
    EXPECT_EQ(ArgumentsOf(0x0465),
              (std::vector<std::string>{"ped=" + std::to_string(seated[0]), "ped=" + std::to_string(seated[2])}));
}

TEST_F(TrunkTest, CheckForNullsKeepsOnlyPedsWithALiveRecordInOrder) {
    BootReady();
    DefinePoliceUnit();
    Vehicle* car = PoliceCar();
    ASSERT_NE(car, nullptr);
    std::vector<int> seated;
    // Entries 1 and 3 are dropped below, one from the middle and one from the end, and 0 and 2
    // must close up in order.
    for (int i = 0; i < 4; ++i) {
        Ped* suspect = StoppedSuspect(3.0f, float(i));
        car->trunk->AddPedToTrunk(suspect->ref);
        seated.push_back(suspect->ref);
    }
    game().DeletePed(seated[1]);  // game ped and, with the next frame, its record
    Frame();
    Peds::RemovePed(seated[3]);  // the record only
    // What counts is the record: the test did not delete the game ped of the last entry, yet that
    // entry has to go too.
    car->trunk->CheckForNulls();
    EXPECT_EQ(car->trunk->peds, (std::vector<int>{seated[0], seated[2]}));
}

// ---- what the trunk cannot do ----

TEST_F(TrunkTest, AVehicleWithoutAPoliceUnitSeatsNobody) {
    BootReady();
    const int car = CarNearPlayer(10.0f);
    Vehicle* vehicle = Vehicles::GetVehicle(car);
    ASSERT_NE(vehicle, nullptr);
    // A precondition, not the result: with police data on the car the rest of the test would not
    // be about a vehicle without a unit.
    ASSERT_EQ(vehicle->policeData, nullptr);
    Ped* suspect = StoppedSuspect(3.0f);
    commands.clear();
    emu::log::ClearLines();

    vehicle->trunk->AddPedToTrunk(suspect->ref);
    EXPECT_TRUE(vehicle->trunk->peds.empty());
    EXPECT_EQ(CountOpcode(0x0464), 0u);
    // handsup is the animation the suspect already had when stopped, so seeing it here means the
    // refusal came before a change to the ped.
    EXPECT_TRUE(suspect->animName == "handsup") << "untouched";
    EXPECT_TRUE(suspect->canInteract);
    EXPECT_NE(BottomLine(), "Colocado no porta-malas");
    EXPECT_FALSE(Logged("put into turret"));
    bool errorLogged = false;
    for (const auto& line : emu::log::Lines()) errorLogged |= line.priority == 6;
    EXPECT_TRUE(errorLogged);
}

TEST_F(TrunkTest, APedWhoseRecordIsGoneIsOnlyTakenOffTheList) {
    BootReady();
    DefinePoliceUnit();
    Vehicle* car = PoliceCar();
    ASSERT_NE(car, nullptr);
    Ped* first = StoppedSuspect(3.0f);
    Ped* second = StoppedSuspect(3.0f, 1.0f);
    // The handles are copied now because the records behind both pointers are gone before
    // RemovePed is called on the trunk.
    const int recordGone = first->ref;
    const int allGone = second->ref;
    car->trunk->AddPedToTrunk(recordGone);
    car->trunk->AddPedToTrunk(allGone);
    Frame();
    const Vec3 before = game().PedPosition(recordGone);
    // Two different losses: the first ped loses just its record and stays in the game, the second
    // is deleted from the game and loses its record with the next frame.
    Peds::RemovePed(recordGone);
    game().DeletePed(allGone);
    Frame();
    // Seating the peds left a message on the bottom line; it is blanked so that the check for ""
    // further down can tell whether taking them out showed one.
    BottomMessage::SetMessage("", 0);
    commands.clear();

    car->trunk->RemovePed(recordGone);
    car->trunk->RemovePed(allGone);
    EXPECT_TRUE(car->trunk->peds.empty());
    // The game ped still there is let go of the car, but nothing else is done to it.
    EXPECT_EQ(ArgumentsOf(0x0465), std::vector<std::string>{"ped=" + std::to_string(recordGone)});
    EXPECT_EQ(CountOpcode(0x0407), 0u);
    EXPECT_EQ(CountOpcode(0x0687), 0u);
    EXPECT_EQ(BottomLine(), "");
    Frame();
    EXPECT_LT(Distance(game().PedPosition(recordGone), before), 0.05);
}

// ---- preview peds and the customise window ----

TEST_F(TrunkTest, PreviewPedsAreMadeAboveThePlayerAndSeatedOneAfterTheOther) {
    BootReady();
    DefinePoliceUnit();
    Vehicle* car = PoliceCar();
    ASSERT_NE(car, nullptr);
    // Makes the model take 3 frames to load, so that the request and the creation are set apart
    // and their order can be seen.
    game().SetModelLoadFrames(3);
    const Vec3 player = PlayerAt();
    emu::log::ClearLines();
    commands.clear();

    car->trunk->CreatePreviewPeds();
    EXPECT_TRUE(Logged("CreatePreviewPeds"));
    for (int frame = 0; frame < 10 && CountOpcode(0x009A) == 0; ++frame) Frame();
    // The model is asked for before anything of it is made.
    size_t requested = commands.size(), firstCreated = commands.size();
    // Looks for the smallest index of each command. Both start at the list's size, so when no
    // request is found, requested is not below firstCreated and the check fails.
    for (size_t i = 0; i < commands.size(); ++i) {
        if (commands[i].opcode == 0x0247 && commands[i].arguments.find("193") != std::string::npos)
            requested = std::min(requested, i);
        if (commands[i].opcode == 0x009A) firstCreated = std::min(firstCreated, i);
    }
    EXPECT_LT(requested, firstCreated);
    const auto created = ArgumentsOf(0x009A);
    ASSERT_EQ(created.size(), 2u);
    std::vector<int> previews;
    for (int handle : game().Peds()) {
        emu::game::PedState state;
        if (game().GetPedState(handle, state) && state.model == 193) {
            EXPECT_EQ(state.pedType, 23);
            previews.push_back(handle);
        }
    }
    ASSERT_EQ(previews.size(), 2u);
    for (const std::string& arguments : created) {
        EXPECT_NE(arguments.find("z=" + Fixed2(player.z + 10.0f)), std::string::npos) << arguments;
    }
    for (int handle : previews) EXPECT_NE(Peds::GetPed(handle), nullptr) << "registered";
    EXPECT_EQ(BottomLine(), "vehicle ok");
    EXPECT_TRUE(car->trunk->peds.empty()) << "seated only after their delays";

    for (int frame = 0; frame < 5 && car->trunk->peds.size() < 2; ++frame) Frame();
    EXPECT_EQ(car->trunk->peds, previews);
    EXPECT_EQ(SeatPointsAttached(), (std::vector<std::string>{Point(0.5f, -1.8f, 0.9f), Point(-0.5f, -1.8f, 0.9f)}));
}

TEST_F(TrunkTest, PreviewPedsOfAVehicleWithoutRecordAreNotLeftStanding) {
    BootReady();
    const int unknownCar = game().CreateVehicle(kPoliceCarModel, InFrontOfPlayer(10.0f), 0.0f);
    // Built directly on the handle, since a car's own trunk is reached through its vehicle record.
    Trunk trunk(unknownCar);  // no record is made before the next frame
    trunk.CreatePreviewPeds();
    // The car and its record go away right after the request, so the step that shows the message
    // finds no vehicle.
    Vehicles::RemoveVehicle(unknownCar);
    game().DeleteVehicle(unknownCar);
    for (int frame = 0; frame < 10 && CountOpcode(0x009A) == 0; ++frame) Frame();
    EXPECT_EQ(BottomLine(), "vehicle not ok");
    RunFor(300);
    for (int handle : game().Peds()) {
        emu::game::PedState state;
        ASSERT_TRUE(game().GetPedState(handle, state));
        EXPECT_NE(state.model, 193) << "preview ped " << handle << " left in the world";
    }
    EXPECT_TRUE(trunk.peds.empty());
}

TEST_F(TrunkTest, TheCustomiseWindowMovesBothPreviewPedsAtOnce) {
    BootReady();
    // A reference to the unit's live data: the window's fields write to it, so a change can be
    // checked here without saving.
    PoliceVehicleData& unit = DefinePoliceUnit();
    Vehicle* car = PoliceCar();
    ASSERT_NE(car, nullptr);
    SeatPreviewPeds(*car->trunk);
    ASSERT_EQ(car->trunk->peds.size(), 2u);
    const std::vector<int> previews = car->trunk->peds;

    Trunk::OpenCustomizeMenu(car->ref);
    emu::menu::WindowView window;
    ASSERT_TRUE(TopWindow(window));
    EXPECT_EQ(window.title, Text("window_customize_trunk"));
    EXPECT_EQ(window.name, "Trunk");
    EXPECT_EQ(window.width, 800.0f);
    ASSERT_EQ(window.rows.size(), 4u);
    const char* labels[] = {"X", "Y", "Z"};
    const float values[] = {0.5f, -1.8f, 0.9f};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(labels[i]);
        EXPECT_EQ(window.rows[i].kind, emu::menu::RowKind::FloatField);
        EXPECT_EQ(window.rows[i].text, labels[i]);
        EXPECT_NEAR(window.rows[i].value, values[i], 1e-6);
        EXPECT_EQ(window.rows[i].min, -1000.0);
        EXPECT_EQ(window.rows[i].max, 1000.0);
        EXPECT_NEAR(window.rows[i].step, 0.1, 1e-6);
    }
    EXPECT_EQ(window.rows[3].kind, emu::menu::RowKind::Button);
    EXPECT_EQ(window.rows[3].text, "~r~" + Text("close"));

    commands.clear();
    ASSERT_TRUE(menu().SetNumberField("X", 0.6));
    EXPECT_NEAR(unit.seatPosition.x, 0.6f, 1e-6);
    // Both are seated anew for one changed field, and the order must hold, since the first takes
    // +x and the second -x; swapped, they would change sides.
    EXPECT_EQ(car->trunk->peds, previews) << "the same two, in the same order";
    EXPECT_EQ(SeatPointsAttached(), (std::vector<std::string>{Point(0.6f, -1.8f, 0.9f), Point(-0.6f, -1.8f, 0.9f)}));

    commands.clear();
    ASSERT_TRUE(menu().SetNumberField("Z", 1.2));
    // X keeps the 0.6 from the edit before, which shows that each change sends the whole current
    // point and not the one the window opened with.
    EXPECT_EQ(SeatPointsAttached(), (std::vector<std::string>{Point(0.6f, -1.8f, 1.2f), Point(-0.6f, -1.8f, 1.2f)}));
}

TEST_F(TrunkTest, OnlyTheFirstTwoPedsAreSeatedAgainWhenTheSeatPointMoves) {
    BootReady();
    DefinePoliceUnit();
    Vehicle* car = PoliceCar();
    ASSERT_NE(car, nullptr);
    std::vector<int> seated;
    for (int i = 0; i < 3; ++i) {
        Ped* suspect = StoppedSuspect(3.0f, float(i));
        car->trunk->AddPedToTrunk(suspect->ref);
        seated.push_back(suspect->ref);
    }
    car->trunk->UpdatePreviewPeds();
    EXPECT_EQ(car->trunk->peds, (std::vector<int>{seated[0], seated[1]}));

    // A second trunk for the same car has its own empty list, and with nobody in it the update
    // must send no command.
    Trunk empty(car->ref);
    commands.clear();
    empty.UpdatePreviewPeds();
    EXPECT_TRUE(commands.empty());
}

TEST_F(TrunkTest, ClosingTheCustomiseWindowSavesEveryKeyAndDestroysThePedsInTheTrunk) {
    BootReady();
    PoliceVehicleData& unit = DefinePoliceUnit();
    // Closing the window writes trunk.ini into this folder, so the folder has to exist and be set
    // before then.
    unit.folder = MakeUnitFolder();
    // The window has no rows for this flag or the trunk offset, so the file can get them just from
    // the unit. The offsets are sums of powers of two and so print exactly with six decimals.
    unit.trunkDisabled = true;
    unit.trunkOffset = CVector(0.25f, -4.5f, 0.125f);
    Vehicle* car = PoliceCar();
    ASSERT_NE(car, nullptr);
    SeatPreviewPeds(*car->trunk);
    ASSERT_EQ(car->trunk->peds.size(), 2u);
    const std::vector<int> previews = car->trunk->peds;

    Trunk::OpenCustomizeMenu(car->ref);
    ASSERT_TRUE(menu().SetNumberField("Y", -2.0));
    ASSERT_TRUE(menu().PressButton("close"));
    EXPECT_TRUE(menu().Windows().empty());

    const fs::path file = unitFolder / "trunk.ini";
    ASSERT_TRUE(fs::exists(file));
    IniReaderWriter saved;
    ASSERT_TRUE(saved.LoadFromFile(file.string()));
    // A missing key gives the empty default, which equals none of the expected values, so its
    // check fails.
    EXPECT_EQ(saved.Get("trunk", "disabled", ""), "true");
    EXPECT_EQ(saved.Get("trunk", "offset_x", ""), "0.250000");
    EXPECT_EQ(saved.Get("trunk", "offset_y", ""), "-4.500000");
    EXPECT_EQ(saved.Get("trunk", "offset_z", ""), "0.125000");
    EXPECT_EQ(saved.Get("seat", "position_x", ""), "0.500000");
    EXPECT_EQ(saved.Get("seat", "position_y", ""), "-2.000000");
    EXPECT_EQ(saved.Get("seat", "position_z", ""), "0.900000");
    // The counts catch keys beyond the seven read above: four under trunk and three under seat.
    EXPECT_EQ(saved.Sections().size(), 2u) << ReadFile(file);
    EXPECT_EQ(saved.Sections().at("trunk").size(), 4u);
    EXPECT_EQ(saved.Sections().at("seat").size(), 3u);

    // The unit loader reads the file back to the same values.
    fs::path backup = unitFolder / "backup.ini";
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before the loader opens the folder.
    std::ofstream(backup) << "[backup]\nvehicle_model_id = 596\nped_skin_id = 280\n";
    PoliceVehicleList reread;
    // The loader is given the parent folder, so the test expects its own unit to be the one unit
    // found there.
    PoliceVehicles::LoadVehiclesFromFolder(unitFolder.parent_path().string(), reread);
    ASSERT_EQ(reread.size(), 1u);
    EXPECT_TRUE(reread[0].trunkDisabled);
    EXPECT_NEAR(reread[0].seatPosition.y, -2.0f, 1e-6);
    EXPECT_NEAR(reread[0].trunkOffset.x, 0.25f, 1e-6);

    EXPECT_TRUE(car->trunk->peds.empty());
    Frame();
    for (int handle : previews) {
        EXPECT_FALSE(game().PedExists(handle));
        EXPECT_EQ(Peds::GetPed(handle), nullptr);
    }
}

TEST_F(TrunkTest, ASaveIntoAFolderThatIsGoneIsReported) {
    BootReady();
    // The folder is named but not created, and the unit is a local one passed in directly, so no
    // vehicle or window is needed.
    PoliceVehicleData unit;
    unit.folder = modData->GetFile("data/police_vehicles/vehicles/removed_unit");
    emu::log::ClearLines();
    EXPECT_FALSE(Trunk::SaveTrunkSettings(unit));
    EXPECT_FALSE(fs::exists(unit.folder + "/trunk.ini"));
    bool errorLogged = false;
    for (const auto& line : emu::log::Lines()) errorLogged |= line.priority == 6;
    EXPECT_TRUE(errorLogged);
}

TEST_F(TrunkTest, TheCustomiseWindowNeedsAPoliceUnit) {
    BootReady();
    const int car = CarNearPlayer(10.0f);
    Trunk::OpenCustomizeMenu(car);
    // The first car has no police unit, and this second handle belongs to no car made by this
    // test; neither may open a window.
    Trunk::OpenCustomizeMenu(car + 9);
    EXPECT_TRUE(menu().Windows().empty());
}

}  // namespace
