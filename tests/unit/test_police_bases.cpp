// Police bases: which files of "data/bases" become bases and with which points, the radar icon and
// the picture drawn near the base, the delivery of the suspects the player brings in (passengers
// marked for delivery and peds in the trunk) with its texts and counts, once per entry, and the
// partner point.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "custody_fixture.h"
#include "hud/bottom_message.h"
#include "settings/mod_data.h"
#include "stops/trunk.h"
#include "support/checkpoints.h"
#include "support/police_base.h"
#include "support/police_bases.h"

namespace {

namespace fs = std::filesystem;
using emu::game::Vec3;

// The bases are read from files, so each test first writes into the bases folder (or leaves it
// missing), then calls BootReady(), and only then moves the player or a car into a point and runs
// frames. The cases pass or fail on the on-screen text, the recorded opcodes, the menu state and
// which peds still exist. The car helpers place things relative to deliveryPoint, so
// WriteBaseNearPlayer() has to run before them.
class PoliceBaseTest : public CustodyTest {
protected:
    // The parent's SetUp goes first because the folder path comes from modData. Clearing the
    // folder means a test sees only the bases it writes itself. The error_code overload keeps
    // remove_all from throwing.
    void SetUp() override {
        CustodyTest::SetUp();
        basesFolder = fs::path(modData->GetFile("data/bases"));
        std::error_code ignored;
        fs::remove_all(basesFolder, ignored);
    }

    // Removes the files before the parent fixture is torn down, so no base is left behind for
    // other tests.
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(basesFolder, ignored);
        CustodyTest::TearDown();
    }

    // Creates the missing parent folders, so the bases folder exists only in tests that write
    // something, and a relative path such as "folder.ini/inside.ini" works. The temporary stream
    // closes at the end of its statement, so the text is on disk before the test boots.
    void WriteFile(const std::string& relative, const std::string& text) {
        const fs::path path = basesFolder / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }

    // Gives three ini lines, each ended by a newline so that calls can be chained under one
    // section. std::to_string writes six decimals: an x of -50 for "base_position" becomes
    // "base_position_x = -50.000000".
    static std::string PointKeys(const std::string& name, Vec3 at) {
        return name + "_x = " + std::to_string(at.x) + "\n" + name + "_y = " + std::to_string(at.y) + "\n" + name +
               "_z = " + std::to_string(at.z) + "\n";
    }

    // One base near where the player starts: the base point ahead, the delivery point 30 m away to
    // one side and the partner point 8 m from the base.
    void WriteBaseNearPlayer() {
        const Vec3 start = PlayerAt();
        basePoint = Vec3{start.x, start.y + 20.0f, start.z};
        deliveryPoint = Vec3{start.x + 30.0f, start.y, start.z};
        partnerPoint = Vec3{start.x, start.y + 28.0f, start.z};
        WriteFile("base.ini", "[base]\n" + PointKeys("base_position", basePoint) +
                                  PointKeys("leave_criminal_position", deliveryPoint) +
                                  PointKeys("get_partner_position", partnerPoint));
    }

    // The coordinates have been through text and back, hence a tolerance instead of equality.
    static void ExpectPoint(const CVector& actual, Vec3 expected) {
        EXPECT_NEAR(actual.x, expected.x, 1e-3);
        EXPECT_NEAR(actual.y, expected.y, 1e-3);
        EXPECT_NEAR(actual.z, expected.z, 1e-3);
    }

    // Finds the picture by the last 14 characters of its texture path, which is the length of
    // "police_dep.png", so the folder in front does not matter. Gives null when the picture is not
    // drawn. The pointer refers into the current sprite list, so look it up again after each
    // Frame().
    static const emu::menu::SpriteDraw* BasePicture() {
        for (const auto& sprite : menu().Sprites()) {
            const std::string& path = sprite.texturePath;
            if (path.size() >= 14 && path.compare(path.size() - 14, 14, "police_dep.png") == 0) return &sprite;
        }
        return nullptr;
    }

    // A police car driven by the player, waiting 30 m beyond the delivery point.
    int PlayersPoliceCar() {
        const int car = PoliceCarAt(Away(), 0.0f);
        // The player takes seat 0, which is why passengers are seated from 1 upwards.
        game().PutPedInVehicle(game().PlayerPed(), car, 0);
        Frame();
        return car;
    }

    Vec3 Away() const { return Vec3{deliveryPoint.x + 30.0f, deliveryPoint.y, deliveryPoint.z}; }

    // The frame between seating the ped and looking it up gives the mod the chance to make its
    // record. The arrested flag on that record is the mark for delivery. A missing record fails
    // the test through EXPECT, because ASSERT cannot be used in a function that returns a value.
    int PassengerIn(int car, int seat, bool markedForDelivery) {
        const int ped = game().CreatePed(4, kMalePedModel, Away());
        game().PutPedInVehicle(ped, car, seat);
        Frame();
        Ped* record = Peds::GetPed(ped);
        EXPECT_NE(record, nullptr);
        if (record != nullptr) record->arrested = markedForDelivery;
        return ped;
    }

    // Needs a car that already has a record with a trunk. Returns the ped's handle rather than the
    // record, so a test can still ask whether the ped exists after the delivery has removed it.
    int PedInTrunk(int car) {
        Ped* suspect = StoppedSuspect(3.0f);
        Vehicles::GetVehicle(car)->trunk->AddPedToTrunk(suspect->ref);
        return suspect->ref;
    }

    // Moves the car in one jump and runs a single frame, so what a test checks straight afterwards
    // happened in the very frame of arrival.
    void DriveTo(int car, Vec3 at) {
        game().SetVehiclePosition(car, at);
        Frame();
    }

    // Builds the expected text by putting the count in place of the three characters "{0}": for 3
    // suspects the placeholder becomes "3". A text without the placeholder fails the test.
    static std::string Plural(int count) {
        std::string text = Text("suspects_placed_at_justice");
        const size_t at = text.find("{0}");
        EXPECT_NE(at, std::string::npos) << text;
        if (at != std::string::npos) text.replace(at, 3, std::to_string(count));
        return text;
    }

    fs::path basesFolder;
    Vec3 basePoint, deliveryPoint, partnerPoint;
};

// ---- base files ----

TEST_F(PoliceBaseTest, OnlyIniFilesDirectlyInTheFolderAreBasesAndMissingKeysAreZero) {
    const Vec3 a{100.0f, 200.0f, 10.0f}, b{110.0f, 230.0f, 10.5f}, c{104.0f, 199.0f, 10.25f};
    const std::string full = "[base]\n" + PointKeys("base_position", a) + PointKeys("leave_criminal_position", b) +
                             PointKeys("get_partner_position", c);
    WriteFile("full.ini", full);
    WriteFile("base_only.ini", "[base]\n" + PointKeys("base_position", Vec3{-50.0f, 75.5f, 3.0f}));
    // The extension is matched by case, and it must be the last one, so neither this file nor
    // "old.ini.bak" counts.
    WriteFile("UPPER.INI", full);
    WriteFile("old.ini.bak", full);
    WriteFile("notes.txt", full);
    // A folder whose own name ends in ".ini" is not a base, and neither is the valid file inside
    // it.
    WriteFile("folder.ini/inside.ini", full);
    BootReady();

    ASSERT_EQ(PoliceBases::Bases.size(), 2u);
    const PoliceBase* fullBase = nullptr;
    const PoliceBase* baseOnly = nullptr;
    // Directory order is not fixed, so the two bases are told apart by x: 100 is the full one,
    // anything else goes to baseOnly. If both were the same base, one pointer would stay null and
    // the asserts below would stop the test.
    for (const PoliceBase* base : PoliceBases::Bases) (base->position.x == 100.0f ? fullBase : baseOnly) = base;
    ASSERT_NE(fullBase, nullptr);
    ASSERT_NE(baseOnly, nullptr);

    ExpectPoint(fullBase->position, a);
    ExpectPoint(fullBase->leaveCriminalPosition, b);
    ExpectPoint(fullBase->getPartnerPosition, c);
    ExpectPoint(fullBase->leaveCriminalCheckpoint->position, b);
    ExpectPoint(fullBase->getPartnerCheckpoint->position, c);

    ExpectPoint(baseOnly->position, Vec3{-50.0f, 75.5f, 3.0f});
    ExpectPoint(baseOnly->leaveCriminalPosition, Vec3{});
    ExpectPoint(baseOnly->getPartnerPosition, Vec3{});
    ExpectPoint(baseOnly->leaveCriminalCheckpoint->position, Vec3{});

    // Each base shows on the radar.
    const auto& icons = menu().RadarIcons();
    ASSERT_EQ(icons.size(), 2u);
    for (const auto& icon : icons) {
        EXPECT_EQ(icon.size, 50.0f);
        EXPECT_EQ(fs::path(icon.texturePath).filename(), "police_dep.png");
        EXPECT_TRUE(icon.x == 100.0f || icon.x == -50.0f) << icon.x;
    }
}

TEST_F(PoliceBaseTest, WithoutTheFolderThereAreNoBases) {
    BootReady();
    EXPECT_TRUE(PoliceBases::Bases.empty());
    EXPECT_TRUE(menu().RadarIcons().empty());
    // Said once, at start-up, not again on every frame.
    RunFor(300);
    std::vector<std::string> baseLines;
    for (const auto& line : emu::log::Lines()) {
        if (line.text.find("data/bases") != std::string::npos) baseLines.push_back(line.text);
    }
    // Comparing the whole list checks the wording and the number of lines together: a second
    // message would fail it.
    EXPECT_EQ(baseLines, std::vector<std::string>{"data/bases: no such folder, there are no police bases"});
}

// ---- the picture near the base ----

TEST_F(PoliceBaseTest, ThePictureShrinksAndFadesWithDistanceAndGoesBeyondTwentyMetres) {
    WriteBaseNearPlayer();
    BootReady();
    ASSERT_EQ(PoliceBases::Bases.size(), 1u);
    struct Case {
        float distance;
        float size;  // 0: not drawn
        int alpha;
    };
    const Case cases[] = {
        {0.0f, 100.0f, 255},   {10.0f, 67.5f, 255}, {14.9f, 51.575f, 255}, {15.1f, 50.925f, 249},
        {17.5f, 43.125f, 127}, {19.9f, 35.325f, 5}, {20.1f, 0.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        game().SetPedHeading(game().PlayerPed(), 0.0f);
        // The middle of the player's body at the base point's height.
        game().SetPedPosition(game().PlayerPed(),
                              Vec3{basePoint.x, basePoint.y - c.distance, basePoint.z - emu::game::kPedBodyHeight});
        Frame();
        const emu::menu::SpriteDraw* picture = BasePicture();
        if (c.size == 0.0f) {
            EXPECT_EQ(picture, nullptr);
            continue;
        }
        ASSERT_NE(picture, nullptr);
        EXPECT_NEAR(picture->w, c.size, 0.01f);
        EXPECT_NEAR(picture->h, c.size, 0.01f);
        EXPECT_EQ(picture->color.a, c.alpha);
        EXPECT_EQ(picture->color.r, 255);
        EXPECT_EQ(picture->color.g, 255);
        EXPECT_EQ(picture->color.b, 255);
        const MenuPoint centre = menu().WorldToScreen(1, basePoint.x, basePoint.y, basePoint.z);
        EXPECT_NEAR(picture->x, centre.x - c.size / 2.0f, 0.01f);
        EXPECT_NEAR(picture->y, centre.y - c.size / 2.0f, 0.01f);
    }
}

// ---- delivery ----

TEST_F(PoliceBaseTest, DeliveryHandsOverMarkedPassengersAndTrunkPedsWithTheirCount) {
    WriteBaseNearPlayer();
    BootReady();
    DefinePoliceUnit();
    struct Case {
        int marked;
        int unmarked;
        int inTrunk;
        const char* expect;  // "plural", "singular" or a text key
    };
    // Only marked passengers and trunk peds are counted: the first case has four peds but expects
    // the plural text with 3. The last case has passengers, yet none marked, and gets the same
    // text as a car with nobody to deliver.
    const Case cases[] = {
        {2, 1, 1, "plural"},
        {1, 0, 0, "singular"},
        {0, 0, 1, "singular"},
        {0, 0, 2, "plural"},
        {0, 2, 0, "not_transporting_in_vehicle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.marked) + " marked, " + std::to_string(c.unmarked) + " unmarked, " +
                     std::to_string(c.inTrunk) + " in the trunk");
        const int car = PlayersPoliceCar();
        std::vector<int> marked, unmarked, trunk;
        int seat = 1;
        for (int i = 0; i < c.marked; ++i) marked.push_back(PassengerIn(car, seat++, true));
        for (int i = 0; i < c.unmarked; ++i) unmarked.push_back(PassengerIn(car, seat++, false));
        for (int i = 0; i < c.inTrunk; ++i) trunk.push_back(PedInTrunk(car));
        // Drops the commands recorded while the car was being filled, so the opcode counts below
        // cover the delivery alone.
        commands.clear();

        DriveTo(car, deliveryPoint);
        const int delivered = c.marked + c.inTrunk;
        const std::string expected = std::string(c.expect) == "plural"     ? Plural(delivered)
                                     : std::string(c.expect) == "singular" ? Text("suspect_placed_at_justice")
                                                                           : Text(c.expect);
        EXPECT_EQ(BottomLine(), expected);
        EXPECT_EQ(CountOpcode(0x0633), marked.size()) << "only the marked passengers are told out";
        EXPECT_TRUE(Vehicles::GetVehicle(car)->trunk->peds.empty());
        EXPECT_EQ(CountOpcode(0x0465), trunk.size());

        // 2.1 s after arrival lies between the two removal times, so the trunk peds must be gone
        // while the marked passengers still exist. The next second takes the total to 3.1 s, past
        // the passengers' limit.
        RunFor(2100);
        for (int ped : trunk) EXPECT_FALSE(game().PedExists(ped)) << "trunk peds go after 2 s";
        for (int ped : marked) EXPECT_TRUE(game().PedExists(ped)) << "passengers stay 3 s";
        RunFor(1000);
        for (int ped : marked) {
            EXPECT_FALSE(game().PedExists(ped));
            EXPECT_EQ(Peds::GetPed(ped), nullptr);
        }
        for (int ped : unmarked) {
            EXPECT_TRUE(game().PedExists(ped));
            EXPECT_EQ(game().VehicleOfPed(ped), car) << "not marked, so it stays in the car";
        }

        // The car leaves the point before the player gets out, so the next case's arrival is a new
        // entry and the text for a player on foot is not triggered here.
        DriveTo(car, Away());
        game().RemovePedFromVehicle(game().PlayerPed());
        Frame();
    }
}

TEST_F(PoliceBaseTest, AVehicleWithoutATrunkRecordStillDeliversItsPassengers) {
    WriteBaseNearPlayer();
    BootReady();
    DefinePoliceUnit();
    const int car = PlayersPoliceCar();
    const int prisoner = PassengerIn(car, 1, true);
    Vehicle* record = Vehicles::GetVehicle(car);
    ASSERT_NE(record, nullptr);
    delete record->trunk;
    // The pointer must be cleared after the delete, since the delivery would otherwise read freed
    // memory. Null is the state under test: the passengers have to be handed over without a trunk
    // to look into.
    record->trunk = nullptr;
    DriveTo(car, deliveryPoint);
    EXPECT_EQ(BottomLine(), Text("suspect_placed_at_justice"));
    RunFor(3100);
    EXPECT_FALSE(game().PedExists(prisoner));
}

TEST_F(PoliceBaseTest, StayingInTheDeliveryPointDeliversOnceAndComingBackTriesAgain) {
    WriteBaseNearPlayer();
    BootReady();
    DefinePoliceUnit();
    const int car = PlayersPoliceCar();
    const int prisoner = PassengerIn(car, 3, true);
    const int inTrunk = PedInTrunk(car);
    DriveTo(car, deliveryPoint);
    EXPECT_EQ(BottomLine(), Plural(2));

    commands.clear();
    RunFor(400);
    EXPECT_EQ(BottomLine(), Plural(2)) << "standing there does not deliver again";
    EXPECT_EQ(CountOpcode(0x0633), 0u);

    // Driving out and in again while the prisoner is still climbing out: handed over only once.
    DriveTo(car, Away());
    DriveTo(car, deliveryPoint);
    // If the prisoner had already left the car, the text checked next would prove nothing about a
    // second handover.
    ASSERT_EQ(game().VehicleOfPed(prisoner), car) << "still getting out";
    // The prisoner still sits in the car but no longer counts, and the trunk was emptied on the
    // first entry, so nobody is left to deliver.
    EXPECT_EQ(BottomLine(), Text("not_transporting_in_vehicle"));
    RunFor(3100);
    EXPECT_FALSE(game().PedExists(prisoner));
    EXPECT_FALSE(game().PedExists(inTrunk));
}

TEST_F(PoliceBaseTest, OnFootTheDeliveryPointAsksForAVehicleAndThePartnerPointOpensThePartnerMenu) {
    WriteBaseNearPlayer();
    BootReady();
    RunFor(100);
    game().SetPedPosition(game().PlayerPed(), deliveryPoint);
    Frame();
    EXPECT_EQ(BottomLine(), Text("not_in_a_vehicle"));
    RunFor(2100);
    EXPECT_EQ(BottomLine(), "") << "shown for 2 s";

    game().SetPedPosition(game().PlayerPed(), partnerPoint);
    Frame();
    // The second frame runs with the player still in the point, which gives a repeated opening the
    // chance to show up in the window count below.
    Frame();
    EXPECT_EQ(BottomLine(), "");
    emu::menu::WindowView window;
    ASSERT_TRUE(TopWindow(window));
    EXPECT_EQ(window.name, "Partners");
    EXPECT_EQ(window.title, Text("window_partners"));
    EXPECT_EQ(menu().Windows().size(), 1u) << "standing in the point does not open it again";
}

TEST_F(PoliceBaseTest, InAVehicleThePartnerPointSaysToGetOutFirst) {
    WriteBaseNearPlayer();
    BootReady();
    DefinePoliceUnit();
    const int car = PlayersPoliceCar();
    DriveTo(car, partnerPoint);
    EXPECT_EQ(BottomLine(), Text("error_cant_be_inside_vehicle"));
    // The checks at 2.9 s and 3.1 s close in on the 3 s from both sides, so a text that goes too
    // early fails as well as one that stays too long.
    RunFor(2900);
    EXPECT_EQ(BottomLine(), Text("error_cant_be_inside_vehicle"));
    RunFor(200);
    EXPECT_EQ(BottomLine(), "") << "shown for 3 s";
}

}  // namespace
