// Dispatch calls: the idle timer and the announcement, accepting and rejecting, the end of a call
// and the player's death; the ATM robbery, stolen car and drug dealer scenes; the ATMs and spots.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "audio/audio_collection.h"
#include "audio/audio_variation_group.h"
#include "audio/radio_sounds.h"
#include "bridge/cleo_functions.h"
#include "bridge/opcode_caller.h"
#include "bridge/script_commands.h"
#include "callouts/atm_callout.h"
#include "callouts/atm_system.h"
#include "callouts/biqueiras.h"
#include "callouts/callouts.h"
#include "callouts/drug_dealer_callout.h"
#include "callouts/stolen_car_callout.h"
#include "emulator/game/world.h"
#include "hud/bottom_message.h"
#include "settings/mod_data.h"
#include "stops/docs_window.h"
#include "stops/inventory_item_manager.h"
#include "suspect_fixture.h"
#include "wav_file.h"

namespace {

namespace fs = std::filesystem;

// A call type that only records what the manager asks of it.
class RecordingCallout : public CalloutBase {
public:
    // The text carries the id, so a test can tell which type was announced: id 0 gives "announce
    // 0".
    std::string GetBroadcastMessage() override { return "announce " + std::to_string(id); }
    // Null until a test assigns a group, so a type made by UseRecordingTypes has no clip by
    // default.
    AudioVariationGroup* GetBroadcastAudio() override { return group; }
    // Counting, rather than setting a flag, makes a second acceptance of the same offer show up as
    // 2.
    void OnAccept() override { accepted++; }

    int id = 0;
    int accepted = 0;
    AudioVariationGroup* group = nullptr;
};

// The mod and the emulated game each have their own vector type; positions are copied across field
// by field, without any change of axes or units.
emu::game::Vec3 V(const CVector& v) { return emu::game::Vec3{v.x, v.y, v.z}; }

// A negative distance goes the other way along x, so two suspects can be put on opposite sides of
// the player with 30 and -30.
emu::game::Vec3 East(const CVector& v, float metres) { return emu::game::Vec3{v.x + metres, v.y, v.z}; }

// Definitions are compared by pointer, so the test must keep the same shared pointer it
// registered; an equal copy would not match. An entry with an amount of 0 does not count as
// carried.
bool Carries(Ped* ped, const std::shared_ptr<ItemDefinition>& definition) {
    for (const auto& item : ped->inventory.items) {
        if (item.definition == definition && item.amount >= 1) return true;
    }
    return false;
}

}  // namespace

// The callout manager keeps its state in globals, so this fixture saves the ones that outlive a
// test, starts each test from an idle manager and puts the saved values back afterwards.
class CalloutTest : public SuspectTest {
protected:
    void SetUp() override {
        SuspectTest::SetUp();
        Callouts::Initialize();
        // Taken after Initialize, so that what TearDown puts back is the list of real types even
        // when a test has swapped in its own.
        savedTypes = CalloutRegistry::m_callouts;
        savedSeconds = g_secondsBetweenCallouts;
        savedSilent = DISABLE_CALLOUTS_RADIO_SOUND;
        ResetManager();
        // The radio asks for calls every frame; none comes unless a test wants one.
        g_secondsBetweenCallouts = 100000;
        DISABLE_CALLOUTS_RADIO_SOUND = false;
        // The process id keeps test processes running side by side from writing over, or deleting,
        // one another's clips.
        folder = fs::temp_directory_path() / ("corvane-callout-test-" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }

    void TearDown() override {
        // Walks a copy, because RemoveCriminal takes peds out of the very list that GetCriminals
        // returns.
        for (Ped* ped : std::vector<Ped*>(Criminals::GetCriminals())) Criminals::RemoveCriminal(ped);
        // The records of this world's peds and cars must not meet the next test's world.
        Frame();
        for (const auto& entry : Peds::GetPedsMap()) Peds::RemovePed(entry.first);
        for (const auto& entry : Vehicles::GetVehiclesMap()) Vehicles::RemoveVehicle(entry.first);
        Frame();
        CalloutRegistry::m_callouts = savedTypes;
        g_secondsBetweenCallouts = savedSeconds;
        DISABLE_CALLOUTS_RADIO_SOUND = savedSilent;
        ResetManager();
        fs::remove_all(folder);
        SuspectTest::TearDown();
    }

    // Puts the manager into its idle state: nothing announced, offered or running, and the timer
    // at zero. Tests that loop over cases call it again for each case, as flags left by one case
    // would change the next.
    static void ResetManager() {
        g_broadcastingCallout = nullptr;
        g_calloutToAccept = nullptr;
        g_onACallout = false;
        g_calloutReached = false;
        g_spawnedCriminals = false;
        g_receiveCalloutTimer = 0;
    }

    // The recording types in place of the real ones.
    void UseRecordingTypes(int count) {
        fakes.clear();
        // The registry holds plain pointers while the fakes vector owns the objects, so both are
        // emptied together. A test that calls this again also resets the manager, whose own
        // pointers may still name a fake that has just been freed.
        CalloutRegistry::m_callouts.clear();
        for (int i = 0; i < count; ++i) {
            fakes.push_back(std::make_unique<RecordingCallout>());
            // The id equals the index in the registry, which lets a test name the type it expects
            // by position.
            fakes.back()->id = i;
            CalloutRegistry::Register(fakes.back().get());
        }
    }

    // Leaves exactly one clip of the given length in the group, so whichever variation is picked,
    // the playing time is known. The result points at a member of the fixture and stays valid
    // until the test ends.
    AudioVariationGroup* GroupWithClip(uint32_t lengthMs) {
        const fs::path path = folder / "announcement.wav";
        WriteWav(path, lengthMs);
        group.audios.clear();
        group.LoadNewAudio(path.string(), true);
        return &group;
    }

    // Looks at the message at the front of the queue and gives an empty string when there is none,
    // so a comparison fails normally instead of reading an empty container.
    static std::string BottomText() {
        return BottomMessage::Messages.empty() ? "" : BottomMessage::Messages.front().text;
    }

    // Expected wording is looked up by key in the same menu the mod runs against, so a change of
    // wording does not break the tests.
    static std::string Text(const char* key) {
        std::string text;
        menu().LookUpText(key, text);
        return text;
    }

    // Frames in which the clips play on too, as in the simulator.
    void PlayFor(uint32_t ms, uint32_t dt = 33) {
        // Whole frames are run until at least the requested time has passed, so it can overshoot
        // by less than one frame: 200 ms at 33 ms a frame takes 7 frames, or 231 ms.
        for (uint32_t passed = 0; passed < ms; passed += dt) {
            // The audio moves first, so the frame that follows already sees a clip that ended
            // during this step.
            menu().AdvanceAudio(dt);
            Frame(dt);
        }
    }

    // The frame after the move lets the mod's per-frame code see the new position before the test
    // goes on.
    void PlacePlayer(CVector at) {
        game().SetPedPosition(Player(), V(at));
        Frame();
    }

    // Checks the blips one by one for any within the given distance, so a test can ask about one
    // place while other blips are on the map.
    static bool BlipAt(CVector at, float within) {
        for (const auto& blip : game().Blips()) {
            if (Distance(CVector(blip.position.x, blip.position.y, blip.position.z), at) <= within) return true;
        }
        return false;
    }

    std::vector<CalloutBase*> savedTypes;
    int savedSeconds = 70;
    bool savedSilent = false;
    // Held through unique_ptr so that each object keeps its address when the vector grows; the
    // registry stores those addresses.
    std::vector<std::unique_ptr<RecordingCallout>> fakes;
    AudioVariationGroup group;
    fs::path folder;
};

// ---- the manager ----

TEST_F(CalloutTest, RegisteredTypesAreTheThreeCallsInOrder) {
    BootReady();
    // The order matters as well as the count, since an announcement picks its type by index into
    // this list.
    ASSERT_EQ(CalloutRegistry::m_callouts.size(), 3u);
    EXPECT_NE(dynamic_cast<ATMCallout*>(CalloutRegistry::m_callouts[0]), nullptr);
    EXPECT_NE(dynamic_cast<StolenCarCallout*>(CalloutRegistry::m_callouts[1]), nullptr);
    EXPECT_NE(dynamic_cast<DrugDealerCallout*>(CalloutRegistry::m_callouts[2]), nullptr);
    EXPECT_EQ(CalloutRegistry::m_callouts[0]->GetBroadcastMessage(), Text("callout_atm"));
    EXPECT_EQ(CalloutRegistry::m_callouts[1]->GetBroadcastMessage(), Text("callout_stolen_vehicle"));
    EXPECT_EQ(CalloutRegistry::m_callouts[2]->GetBroadcastMessage(), Text("callout_drug_dealer"));
    EXPECT_EQ(CalloutRegistry::m_callouts[0]->GetBroadcastAudio(), audioCalloutATM);
    EXPECT_EQ(CalloutRegistry::m_callouts[1]->GetBroadcastAudio(), audioCalloutStolenCar);
    EXPECT_EQ(CalloutRegistry::m_callouts[2]->GetBroadcastAudio(), audioCalloutDrugDealer);
}

TEST_F(CalloutTest, IdleTimerCountsOnlyWithNothingAnnouncedOrRunning) {
    BootReady();
    UseRecordingTypes(1);
    struct Case {
        const char* state;
        bool announcing, offered, onCallout;
        // The expected rise in milliseconds; a state that holds the timer has 0 here.
        int32_t timerGain;
        // Whether one update resets the reached flag, which the loop sets to true beforehand. This
        // happens in the states without a running call.
        bool flagsCleared;
    };
    const Case cases[] = {
        {"idle", false, false, false, 500, true},
        {"announcing", true, true, false, 0, true},
        {"offered", false, true, false, 500, true},
        {"on a callout", false, false, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        ResetManager();
        g_broadcastingCallout = c.announcing ? fakes[0].get() : nullptr;
        g_calloutToAccept = c.offered ? fakes[0].get() : nullptr;
        g_onACallout = c.onCallout;
        g_calloutReached = true;
        g_spawnedCriminals = false;
        // A start value other than zero tells a timer that is held, which stays at 1000, from one
        // that is reset. When it counts, it ends at 1500.
        g_receiveCalloutTimer = 1000;
        // The frame time is set by hand and Update is called directly, so the gain is exactly one
        // step of 500 ms with no other frame work mixed in.
        g_deltaTime = 500;
        Callouts::Update();
        EXPECT_EQ(g_receiveCalloutTimer, 1000 + c.timerGain);
        EXPECT_EQ(g_calloutReached, !c.flagsCleared);
    }
}

TEST_F(CalloutTest, AnnouncementComesOnceTheSettingHasPassedAndPicksRandModuloTheCount) {
    BootReady();
    UseRecordingTypes(3);
    g_secondsBetweenCallouts = 70;
    // One millisecond short of the 70 seconds set above. The call must announce nothing and also
    // leave the timer as it is, so the next frame can complete the wait.
    g_receiveCalloutTimer = 69999;
    Callouts::TryBroadcastCallout();
    EXPECT_EQ(g_broadcastingCallout, nullptr);
    EXPECT_EQ(g_receiveCalloutTimer, 69999);

    std::set<int> picked;
    for (unsigned seed = 1; seed <= 30; ++seed) {
        srand(seed);
        // The same seed is used twice: this draw predicts the pick, and after reseeding the
        // manager makes the identical draw. It holds as long as the manager's first use of rand is
        // the choice of type.
        const int expected = rand() % 3;
        srand(seed);
        ResetManager();
        g_receiveCalloutTimer = 70000;
        Callouts::TryBroadcastCallout();
        ASSERT_EQ(g_broadcastingCallout, fakes[static_cast<size_t>(expected)].get());
        EXPECT_EQ(g_calloutToAccept, g_broadcastingCallout);
        EXPECT_EQ(g_receiveCalloutTimer, 0);
        picked.insert(expected);
    }
    // Guards the loop itself: if the thirty seeds had led to a single type, the comparisons above
    // would prove little about the choice.
    EXPECT_EQ(picked.size(), 3u);

    // Without any type the elapsed timer only starts again.
    CalloutRegistry::m_callouts.clear();
    ResetManager();
    g_receiveCalloutTimer = 80000;
    Callouts::TryBroadcastCallout();
    EXPECT_EQ(g_receiveCalloutTimer, 0);
    EXPECT_EQ(g_calloutToAccept, nullptr);
}

TEST_F(CalloutTest, AnnouncementShowsItsTextPlaysOnTheRadioAndEndsOnTime) {
    BootReady();
    struct Case {
        const char* name;
        bool silent;
        uint32_t clipMs;
        // With the clip, the announcement lasts one second beyond it, 2000 + 1000 ms. With the
        // radio sound off it lasts 5000 ms, even though a clip is present in the group.
        uint32_t endsAfterMs;  // from the announcement, to within a frame
        bool clipPlayed;
    };
    const Case cases[] = {
        {"with the radio clip", false, 2000, 3000, true},
        {"with the radio sound off", true, 2000, 5000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseRecordingTypes(1);
        ResetManager();
        fakes[0]->group = GroupWithClip(c.clipMs);
        DISABLE_CALLOUTS_RADIO_SOUND = c.silent;
        // The menu keeps its record of started clips from one case to the next, so only growth
        // from this point shows that this announcement played one.
        const size_t startsBefore = menu().ClipsStarted().size();

        Callouts::BroadcastCallout(fakes[0].get());
        EXPECT_EQ(BottomText(), "announce 0");
        // The text has a longer time than either announcement in the table, so it is not what
        // decides when the announcement ends.
        EXPECT_EQ(BottomMessage::Messages.front().time, 8000);
        EXPECT_TRUE(Callouts::IsBroacastingCallout());
        EXPECT_EQ(menu().ClipsStarted().size() > startsBefore, c.clipPlayed);

        // Stops about 100 ms early and then steps past the limit. For 3000 ms the two checks fall
        // at 2904 ms and 3135 ms, because each stretch is rounded up to whole frames of 33 ms.
        PlayFor(c.endsAfterMs - 100);
        EXPECT_TRUE(Callouts::IsBroacastingCallout());
        PlayFor(200);
        EXPECT_FALSE(Callouts::IsBroacastingCallout());
        // The offer outlives the announcement.
        EXPECT_TRUE(Callouts::HasCalloutToAccept());
        group.audios.clear();
    }
}

// On duty, a plate check asked for while a call is announced cuts the announcement short: the
// announcement ends a second later all the same, the call stays on offer, and then the chatter
// and, once the time between calls has passed, the next call come.
TEST_F(CalloutTest, AnAnnouncementCutShortByAPlateCheckEndsAndTheRadioGoesOn) {
    BootReady();
    const fs::path radioFolder = modData->GetFileFromAssets("audios/radio/");
    WriteWav(radioFolder / "chatter.wav", 2000);
    RadioSounds::Initialize();
    WriteWav(folder / "plate.wav", 1000);
    AudioVariationGroup plateCheck;
    plateCheck.LoadNewAudio((folder / "plate.wav").string(), false);
    audioPlateCheck = &plateCheck;
    LoadModel(280);
    CommandByID(0x09C7, 0, 280);  // the player in uniform
    Vehicle* car = Vehicles::GetVehicle(CarNearPlayer(12.0f));
    ASSERT_NE(car, nullptr);

    g_secondsBetweenCallouts = 10;
    UseRecordingTypes(1);
    fakes[0]->group = GroupWithClip(4000);
    Callouts::BroadcastCallout(fakes[0].get());
    PlayFor(500);
    DocsWindow::ShowVehicleVisualInfo(car);
    ASSERT_TRUE(menu().PressButton("check_vehicle_by_plate"));
    ASSERT_EQ(g_currentAudio, plateCheck.audios[0]);

    PlayFor(900);
    EXPECT_TRUE(Callouts::IsBroacastingCallout()) << "a second after the clip stopped";
    PlayFor(200);
    EXPECT_FALSE(Callouts::IsBroacastingCallout());
    EXPECT_TRUE(Callouts::HasCalloutToAccept()) << "the offer follows the announcement";

    auto started = [](const std::string& name) {
        size_t count = 0;
        for (const auto& start : menu().ClipsStarted()) count += fs::path(start.path).filename() == name;
        return count;
    };
    // The answer ends, the pause of 3 to 7 s runs down, and the chatter plays.
    PlayFor(8500);
    EXPECT_GE(started("chatter.wav"), 1u);
    for (uint32_t passed = 0; passed < 20000 && started("announcement.wav") < 2; passed += 500) PlayFor(500);
    EXPECT_EQ(started("announcement.wav"), 2u) << "the next call is announced";

    audioPlateCheck = nullptr;
    g_radioAudios.clear();
    fs::remove_all(modData->GetFileFromAssets("audios"));
    group.audios.clear();
}

// An announcement that cuts the previous one short (the test window calls one at any time) lasts
// until its own clip has ended; the end of the first does not end it.
TEST_F(CalloutTest, AnAnnouncementCutShortDoesNotEndTheOneThatCutIt) {
    BootReady();
    UseRecordingTypes(2);
    fakes[0]->group = GroupWithClip(4000);
    WriteWav(folder / "second.wav", 3000);
    AudioVariationGroup second;
    second.LoadNewAudio((folder / "second.wav").string(), true);
    fakes[1]->group = &second;

    Callouts::BroadcastCallout(fakes[0].get());
    PlayFor(500);
    Callouts::BroadcastCallout(fakes[1].get());
    PlayFor(2500);
    EXPECT_TRUE(Callouts::IsBroacastingCallout()) << "the second announcement still plays";
    PlayFor(1700);  // its clip ended 3 s after it began, a second ago
    EXPECT_FALSE(Callouts::IsBroacastingCallout());
    EXPECT_EQ(g_calloutToAccept, fakes[1].get());
    group.audios.clear();
}

TEST_F(CalloutTest, AcceptingTakesTheOfferOnceAndStopsTheTimer) {
    BootReady();
    UseRecordingTypes(1);
    fakes[0]->group = GroupWithClip(3000);
    // Accepting with nothing on offer must do nothing: no type is called and no call starts.
    Callouts::AcceptCallout();  // nothing on offer
    EXPECT_EQ(fakes[0]->accepted, 0);
    EXPECT_FALSE(Callouts::IsInCallout());

    Callouts::BroadcastCallout(fakes[0].get());
    Frame();
    Callouts::AcceptCallout();
    EXPECT_EQ(fakes[0]->accepted, 1);
    EXPECT_TRUE(Callouts::IsInCallout());
    EXPECT_FALSE(Callouts::HasCalloutToAccept());
    EXPECT_FALSE(Callouts::IsBroacastingCallout());
    // The first acceptance cleared the offer, so this one finds nothing to take and the count
    // stays at 1.
    Callouts::AcceptCallout();
    EXPECT_EQ(fakes[0]->accepted, 1);

    // The clip plays on to its end; the timer stays where the announcement left it.
    PlayFor(1000);
    EXPECT_EQ(g_receiveCalloutTimer, 0);
    // About 1 second of the 3-second clip has played here. Accepting ended the announcement as far
    // as the manager is concerned, but it must not cut the sound short.
    bool stillPlaying = false;
    for (const auto& clip : menu().Clips()) stillPlaying |= clip.playing;
    EXPECT_TRUE(stillPlaying);
    group.audios.clear();
}

TEST_F(CalloutTest, AcceptWindowAcceptsOrDropsTheOffer) {
    BootReady();
    struct Case {
        const char* button;
        bool accepted;
    };
    for (const Case& c : {Case{"accept", true}, Case{"cancel", false}}) {
        SCOPED_TRACE(c.button);
        UseRecordingTypes(1);
        ResetManager();
        Callouts::BroadcastCallout(fakes[0].get());
        // Collecting the answers in a vector checks the number of callbacks as well as their
        // value; a button that reported twice would leave two entries.
        std::vector<bool> results;
        Callouts::OpenAcceptMenu([&results](bool accepted) { results.push_back(accepted); });

        emu::menu::WindowView window;
        ASSERT_TRUE(menu().FindWindow("Callout", window));
        EXPECT_EQ(window.title, Text("window_accept_callout"));
        EXPECT_EQ(window.width, 800.0f);
        EXPECT_FALSE(window.showCloseButton);
        // One row for the question and one for each button, in this order.
        ASSERT_EQ(window.rows.size(), 3u);
        EXPECT_EQ(window.rows[0].text, Text("accept_or_reject_callout"));
        EXPECT_EQ(window.rows[1].text, "~g~" + Text("accept"));
        EXPECT_EQ(window.rows[2].text, "~r~" + Text("cancel"));

        ASSERT_TRUE(menu().PressButton(c.button));
        Frame();
        EXPECT_FALSE(menu().FindWindow("Callout", window));
        EXPECT_EQ(results, std::vector<bool>{c.accepted});
        EXPECT_EQ(fakes[0]->accepted, c.accepted ? 1 : 0);
        EXPECT_EQ(Callouts::IsInCallout(), c.accepted);
        // Either button uses up the offer and ends the announcement. They differ in whether the
        // type's OnAccept runs and a call begins.
        EXPECT_FALSE(Callouts::HasCalloutToAccept());
        EXPECT_FALSE(Callouts::IsBroacastingCallout());
    }
}

TEST_F(CalloutTest, CalloutEndsOnlyOnceCriminalsWereSeenAfterTheSceneAndAreAllGone) {
    BootWithPlayerRecord();
    UseRecordingTypes(1);
    Ped* suspect = TrackedPedAt(East(GetPlayerPosition(), 30.0f));
    ASSERT_NE(suspect, nullptr);
    struct Step {
        // One update of the manager: the values put in place before it, and whether the call must
        // still be running after it.
        bool reached;
        bool criminal;
        bool stillOn;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        bool endText;
    };
    const Case cases[] = {
        {"reached with no criminal yet", {{true, false, true}, {true, false, true}}, false},
        {"a criminal before the scene was reached", {{false, true, true}, {false, false, true}}, false},
        {"a criminal seen then gone", {{true, true, true}, {true, false, false}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Also clears the note that criminals were seen, which would otherwise carry over and let
        // the next case end its call too early.
        ResetManager();
        BottomMessage::Messages.clear();
        g_onACallout = true;
        for (const Step& step : c.steps) {
            g_calloutReached = step.reached;
            if (step.criminal)
                Criminals::AddCriminal(suspect);
            else
                Criminals::RemoveCriminal(suspect);
            // Called directly, without a full frame, so that the flags and the list are exactly
            // those of this step when the manager looks at them.
            Callouts::Update();
            EXPECT_EQ(Callouts::IsInCallout(), step.stillOn);
        }
        bool endShown = false;
        // The whole queue is searched because the end text need not be at the front. Its duration
        // of 3000 is checked with it.
        for (const auto& message : BottomMessage::Messages) {
            endShown |= message.text == Text("callout_ended") && message.time == 3000;
        }
        EXPECT_EQ(endShown, c.endText);
    }
}

TEST_F(CalloutTest, PlayerDeathEndsTheCalloutAndRemovesEveryCriminalHalfASecondLater) {
    BootWithPlayerRecord();
    UseRecordingTypes(1);
    Ped* first = TrackedPedAt(East(GetPlayerPosition(), 30.0f));
    Ped* second = TrackedPedAt(East(GetPlayerPosition(), -30.0f));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The handles are copied now because the ped records may no longer be read once the criminals
    // have been removed.
    const int firstRef = first->ref, secondRef = second->ref;
    Criminals::AddCriminal(first);
    Criminals::AddCriminal(second);
    g_onACallout = true;
    g_calloutReached = true;

    game().SetPedHealth(Player(), 0);
    Frame();
    EXPECT_FALSE(Callouts::IsInCallout());
    EXPECT_EQ(BottomText(), Text("player_died_during_callout"));
    EXPECT_EQ(BottomMessage::Messages.front().time, 2000);
    // The call is over within the frame of the death, but the criminals are still listed; their
    // removal comes later.
    EXPECT_EQ(Criminals::GetCriminals().size(), 2u);

    // Goes 100 ms past the half second, leaving room for the delayed removal to fall on a frame
    // boundary.
    RunFor(600);
    EXPECT_TRUE(Criminals::GetCriminals().empty());
    EXPECT_FALSE(game().PedExists(firstRef));
    EXPECT_FALSE(game().PedExists(secondRef));
    // The emptied list must not be taken for a call that was solved: the death had already ended
    // it, so the ordinary end text does not appear.
    for (const auto& message : BottomMessage::Messages) EXPECT_NE(message.text, Text("callout_ended"));
}

// ---- places ----

TEST_F(CalloutTest, ATMChoiceIsOneOfTheThreeNearestAndReachesEach) {
    ATMSystem::Initialize();
    struct Case {
        const char* name;
        CVector player;
        // Three candidates for each place. The test needs every choice to be among them and, over
        // the 60 seeds, each one to turn up.
        std::set<size_t> nearest;  // indexes into the list
    };
    const Case cases[] = {
        {"at the first ATM", CVector(1192.14f, -1782.20f, 13.30f), {0, 2, 1}},
        {"far north-west of the city", CVector(-2900.0f, 2900.0f, 10.0f), {3, 4, 5}},
        {"in the north-east", CVector(2200.0f, 2100.0f, 10.0f), {6, 5, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::set<size_t> seen;
        for (unsigned seed = 1; seed <= 60; ++seed) {
            srand(seed);
            const auto chosen = ATMSystem::GetATMLocation(c.player);
            ASSERT_TRUE(chosen.has_value());
            // Starts at an index past the end, so a position that matches no list entry fails the
            // check below instead of passing as some ATM.
            size_t index = g_atmPositions.size();
            for (size_t i = 0; i < g_atmPositions.size(); ++i) {
                // An exact zero is expected, since the chosen location is one of the listed
                // positions and not a point near it.
                if (Distance(g_atmPositions[i].position, *chosen) == 0.0) index = i;
            }
            ASSERT_EQ(c.nearest.count(index), 1u) << "ATM " << index;
            seen.insert(index);
        }
        EXPECT_EQ(seen, c.nearest);
    }
    // An empty list gives no value rather than a default position. The list is global, so it is
    // filled again right after.
    g_atmPositions.clear();
    EXPECT_FALSE(ATMSystem::GetATMLocation(CVector()).has_value());
    ATMSystem::Initialize();
}

TEST_F(CalloutTest, DrugSpotChoiceIsOneOfTheThreeNearest) {
    Biqueiras::Initialize();
    // With four spots and a choice among three, one spot is out of reach from each test position:
    // index 3 in the first case and index 0 in the second.
    ASSERT_EQ(g_biqueiras.size(), 4u);
    struct Case {
        const char* name;
        CVector player;
        std::set<size_t> nearest;
    };
    const Case cases[] = {
        {"in the south-east", CVector(2362.0f, -1771.0f, 13.0f), {0, 1, 2}},
        {"in the north", CVector(1993.0f, -1000.0f, 24.0f), {3, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::set<size_t> seen;
        for (unsigned seed = 1; seed <= 60; ++seed) {
            srand(seed);
            const Biqueira spot = Biqueiras::GetRandomCloseBiqueira(c.player);
            size_t index = g_biqueiras.size();
            for (size_t i = 0; i < g_biqueiras.size(); ++i) {
                if (Distance(g_biqueiras[i].position, spot.position) == 0.0) index = i;
            }
            ASSERT_EQ(c.nearest.count(index), 1u) << "spot " << index;
            seen.insert(index);
        }
        EXPECT_EQ(seen, c.nearest);
    }
    g_biqueiras.clear();
    const Biqueira none = Biqueiras::GetRandomCloseBiqueira(CVector(1.0f, 2.0f, 3.0f));
    // With no spots the result is a default one at the origin, not at the player's position, which
    // is why the player is put at (1, 2, 3) in the call.
    EXPECT_EQ(Distance(none.position, CVector()), 0.0);
    Biqueiras::Initialize();
}

// ---- scenes ----

TEST_F(CalloutTest, ATMRobberyMarksTheMachineAndArmsFourRobbersOnArrival) {
    BootWithPlayerRecord();
    ATMSystem::Initialize();
    const CVector atm = g_atmPositions[0].position;
    // 120 m from the first ATM, still nearer to it than to the others.
    PlacePlayer(CVector(atm.x, atm.y + 120.0f, atm.z));
    // A fixed seed makes the choice among the three nearest machines repeatable from run to run.
    srand(3);
    // OnAccept is called directly here, so the test sets the flag that AcceptCallout would
    // otherwise see to.
    g_onACallout = true;
    // The callout is a temporary that is destroyed at the end of this statement, while the scene
    // plays on over later frames. What runs later therefore must not rely on the object.
    ATMCallout().OnAccept();
    EXPECT_EQ(BottomText(), Text("go_to_local_on_map"));
    ASSERT_EQ(game().Blips().size(), 1u);
    const auto blip = game().Blips()[0];
    EXPECT_EQ(blip.colour, 0);
    EXPECT_EQ(blip.display, 3);
    EXPECT_EQ(blip.scale, 3);
    const CVector destination(blip.position.x, blip.position.y, blip.position.z);
    std::set<int> expected = {0, 1, 2};
    bool atAnATM = false;
    // The call may go to any of these three machines, so the test accepts each of them and takes
    // the destination from the blip for the steps below.
    for (int i : expected) atAnATM |= Distance(g_atmPositions[static_cast<size_t>(i)].position, destination) < 0.01;
    ASSERT_TRUE(atAnATM);

    PlacePlayer(CVector(destination.x, destination.y + 120.0f, destination.z));
    RunFor(500);
    EXPECT_TRUE(g_calloutReached);
    // The robbers have blips of their own near this place, so the test looks for one exactly at
    // the destination, within 0.1 m, instead of counting blips.
    EXPECT_FALSE(BlipAt(destination, 0.1f));
    EXPECT_EQ(BottomText(), Text("aproach_the_suspects"));

    const auto& robbers = Criminals::GetCriminals();
    ASSERT_EQ(robbers.size(), 4u);
    int killers = 0;
    for (Ped* robber : robbers) {
        EXPECT_LE(Distance(robber->GetPosition(), destination), 40.0);
        EXPECT_TRUE(game().PedHasWeapon(robber->ref, 22));
        EXPECT_FALSE(robber->willSurrender);
        EXPECT_TRUE(robber->blipVisible);
        EXPECT_EQ(robber->blipColor.r, 255);
        EXPECT_EQ(robber->blipColor.g, 0);
        killers += robber->willKillCops ? 1 : 0;
    }
    // The first robber is the one who does not shoot at police; the other three do, which gives
    // the 3 checked below.
    EXPECT_FALSE(robbers[0]->willKillCops);
    EXPECT_EQ(killers, 3);
    // One command for each of the four robbers.
    EXPECT_EQ(ArgumentsOf(0x0223).size(), 4u);

    // The machine blows up once the player is within 50 m.
    EXPECT_TRUE(game().Explosions().empty());
    // The earlier stop at 120 m set up the scene without an explosion; 45 m is inside the 50 m
    // limit, and a single frame is enough to trigger it.
    PlacePlayer(CVector(destination.x, destination.y + 45.0f, destination.z));
    Frame();
    EXPECT_FALSE(game().Explosions().empty());
}

// Giving a call up from the radio: after the scene is there, its suspects go back to the game but
// for the one in custody; before it, the mark goes and the scene never comes.
TEST_F(CalloutTest, GivingUpReleasesTheSceneButWhoIsInCustody) {
    BootWithPlayerRecord();
    ATMSystem::Initialize();
    const CVector atm = g_atmPositions[0].position;
    PlacePlayer(CVector(atm.x, atm.y + 120.0f, atm.z));
    srand(3);
    g_onACallout = true;
    ATMCallout().OnAccept();
    ASSERT_EQ(game().Blips().size(), 1u);
    const CVector destination(game().Blips()[0].position.x, game().Blips()[0].position.y, game().Blips()[0].position.z);
    PlacePlayer(CVector(destination.x, destination.y + 120.0f, destination.z));
    RunFor(500);
    const std::vector<Ped*> robbers = Criminals::GetCriminals();
    ASSERT_EQ(robbers.size(), 4u);
    robbers[0]->arrested = true;

    Callouts::GiveUpCallout();
    EXPECT_FALSE(Callouts::IsInCallout());
    EXPECT_EQ(BottomText(), Text("callout_given_up"));
    EXPECT_EQ(Criminals::GetCriminals(), std::vector<Ped*>{robbers[0]});
    EXPECT_TRUE(game().GetWorld().Ped(robbers[0]->ref)->scriptOwned);
    for (size_t i = 1; i < robbers.size(); ++i) {
        EXPECT_FALSE(game().GetWorld().Ped(robbers[i]->ref)->scriptOwned) << i;
        EXPECT_FALSE(robbers[i]->blipVisible) << i;
    }
    // A second give-up with no call running does nothing.
    BottomMessage::Messages.clear();
    Callouts::GiveUpCallout();
    EXPECT_TRUE(BottomMessage::Messages.empty());
}

TEST_F(CalloutTest, GivingUpBeforeArrivalTakesTheMarkAndTheSceneAway) {
    BootWithPlayerRecord();
    ATMSystem::Initialize();
    const CVector atm = g_atmPositions[0].position;
    PlacePlayer(CVector(atm.x, atm.y + 400.0f, atm.z));
    g_onACallout = true;
    ATMCallout().OnAccept();
    ASSERT_EQ(game().Blips().size(), 1u);
    const CVector destination(game().Blips()[0].position.x, game().Blips()[0].position.y, game().Blips()[0].position.z);
    Callouts::GiveUpCallout();
    EXPECT_TRUE(game().Blips().empty());

    const size_t pedsBefore = Peds::GetPedsMap().size();
    PlacePlayer(destination);
    RunFor(3000);
    EXPECT_EQ(Peds::GetPedsMap().size(), pedsBefore);
    EXPECT_EQ(CountOpcode(0x009A), 0u) << "a robber was created";
    EXPECT_TRUE(Criminals::GetCriminals().empty());
    EXPECT_TRUE(game().Explosions().empty());
}

TEST_F(CalloutTest, StolenCarStartsOnARoadNodeAndIsDrivenByAWantedDriver) {
    BootWithPlayerRecord();
    g_onACallout = true;
    srand(11);
    StolenCarCallout().OnAccept();
    EXPECT_EQ(BottomText(), Text("go_to_vehicle_on_map"));
    ASSERT_EQ(game().Blips().size(), 1u);
    const auto node = game().Blips()[0].position;
    // Asking for the road node nearest to the blip gives back the blip's own position when it
    // already lies on a node, so a distance near zero proves the start is on a road.
    const auto onRoad = game().NearestCarNode(node);
    EXPECT_LT(Distance(CVector(node.x, node.y, node.z), CVector(onRoad.x, onRoad.y, onRoad.z)), 0.01);
    const CVector player = GetPlayerPosition();
    // The limit holds for each axis separately, so the area is a square around the player. A
    // corner at 900 m both ways is about 1273 m off in a straight line.
    EXPECT_LE(std::abs(node.x - player.x), 900.0f);
    EXPECT_LE(std::abs(node.y - player.y), 900.0f);

    PlacePlayer(CVector(node.x + 100.0f, node.y, node.z));
    RunFor(500);
    EXPECT_TRUE(g_calloutReached);
    EXPECT_EQ(BottomText(), "~r~Aborde o veiculo suspeito");
    ASSERT_EQ(Criminals::GetCriminals().size(), 1u);
    Ped* driver = Criminals::GetCriminals()[0];
    const int car = game().VehicleOfPed(driver->ref);
    ASSERT_NE(car, 0);
    EXPECT_EQ(game().DriverOfVehicle(car), driver->ref);
    Vehicle* record = Vehicles::GetVehicle(car);
    ASSERT_NE(record, nullptr);
    // Both sets of papers must say stolen, so what is shown at a stop agrees with the actual
    // record.
    EXPECT_TRUE(record->docs.stolen);
    EXPECT_TRUE(record->shownDocs.stolen);
    EXPECT_TRUE(record->blipVisible);
    // The model is drawn from a list, so membership is checked rather than one fixed model.
    bool stolenModel = false;
    for (int model : g_stolenVehicleIds) stolenModel |= model == record->GetModelId();
    EXPECT_TRUE(stolenModel);
    EXPECT_EQ(CountOpcode(0x00A8), 1u);
    EXPECT_EQ(ArgumentsOf(0x0918).size(), 1u);
}

TEST_F(CalloutTest, DrugDealerStandsAtTheSpotWithTheDealersGoodsAndIsNoCriminal) {
    BootWithPlayerRecord();
    auto savedItems = InventoryItemManager::itemDefinitions;
    auto item = [](const char* flags, double chance, int maxAmount) {
        auto definition = std::make_shared<ItemDefinition>();
        definition->flags = flags;
        definition->chance = chance;
        definition->maxAmount = maxAmount;
        return definition;
    };
    const auto crack = item("used_by_drug_dealer", 1.0, 5);
    const auto never = item("used_by_drug_dealer", 0.0, 5);
    const auto knife = item("other", 1.0, 1);
    InventoryItemManager::itemDefinitions = {{"crack", crack}, {"never", never}, {"knife", knife}};
    Biqueiras::Initialize();
    const CVector spot = g_biqueiras[0].position;
    PlacePlayer(CVector(spot.x + 300.0f, spot.y, spot.z));
    g_onACallout = true;
    DrugDealerCallout().OnAccept();
    EXPECT_EQ(BottomText(), Text("go_to_report"));
    ASSERT_EQ(game().Blips().size(), 1u);
    const auto marked = game().Blips()[0].position;
    const CVector destination(marked.x, marked.y, marked.z);

    PlacePlayer(CVector(destination.x + 90.0f, destination.y, destination.z));
    RunFor(500);
    EXPECT_TRUE(g_calloutReached);
    EXPECT_EQ(BottomText(), Text("aproach_the_suspect"));
    EXPECT_TRUE(Criminals::GetCriminals().empty());
    Ped* dealer = nullptr;
    // Standing on the spot: the middle of his body a metre above it.
    const CVector standing(destination.x, destination.y, destination.z + emu::game::kPedBodyHeight);
    for (const auto& [handle, ped] : Peds::GetPedsMap()) {
        if (Distance(ped->GetPosition(), standing) < 0.5) dealer = ped;
    }
    ASSERT_NE(dealer, nullptr);
    emu::game::PedState state;
    ASSERT_TRUE(game().GetPedState(dealer->ref, state));
    EXPECT_EQ(state.pedType, 23);
    EXPECT_TRUE(dealer->blipVisible);
    EXPECT_TRUE(Carries(dealer, crack));
    EXPECT_FALSE(Carries(dealer, never));
    EXPECT_FALSE(Carries(dealer, knife));

    // Close to the spot the scene lets him go.
    EXPECT_EQ(CountOpcode(0x01C2), 0u);
    PlacePlayer(CVector(destination.x + 10.0f, destination.y, destination.z));
    Frame();
    EXPECT_EQ(ArgumentsOf(0x01C2).size(), 1u);
    InventoryItemManager::itemDefinitions = savedItems;
}

TEST_F(CalloutTest, ATMObjectsStandAtEveryMachineTurnedAndProofed) {
    BootReady();
    RunFor(500);  // the object model loads
    struct Placed {
        CVector position;
        float heading;
        bool proofs;
    };
    std::vector<Placed> placed;
    auto& world = game().GetWorld();
    world.ObjectPool().ForEach([&](int, const emu::game::ObjectRecord& object) {
        // The pool holds objects of other models too, so those are passed over before counting.
        if (object.model != ATMSystem::ATM_OBJECT_MODEL) return;
        const auto at = world.PositionOfObject(object);
        // True only if all five proofs are set; a single missing one makes the check below fail.
        placed.push_back({CVector(at.x, at.y, at.z), object.headingDegrees,
                          object.bulletProof && object.fireProof && object.explosionProof && object.collisionProof &&
                              object.meleeProof});
    });
    ASSERT_EQ(placed.size(), g_atmPositions.size());
    ASSERT_EQ(placed.size(), 7u);
    for (const ATMLocation& atm : g_atmPositions) {
        SCOPED_TRACE(atm.position.x);
        // The objects stand 0.8 m lower than the listed positions, so a listed height of 13.3
        // means an object at 12.5.
        const CVector foot(atm.position.x, atm.position.y, atm.position.z - 0.8f);
        bool found = false;
        for (const Placed& object : placed) {
            if (Distance(object.position, foot) > 0.01) continue;
            found = true;
            // Brings both angles into the range from 0 to 360 before comparing, since the same
            // direction may be written in two ways: -90 becomes 270, and 270 becomes 630 and then
            // 270 again.
            const float wanted = std::fmod(atm.heading + 360.0f, 360.0f);
            EXPECT_NEAR(std::fmod(object.heading + 360.0f, 360.0f), wanted, 0.01f);
            EXPECT_TRUE(object.proofs);
        }
        EXPECT_TRUE(found);
    }
    EXPECT_FALSE(Logged("ATMSystem: the game did not create the ATM object"));
}
