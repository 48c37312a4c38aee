// Voice groups found on disk, random takes, waiting for a clip to end, and clip sequences.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "audio/audio_collection.h"
#include "audio/audio_playback.h"
#include "audio/audio_sequence.h"
#include "audio/audio_variation_group.h"
#include "audio/radio_sounds.h"
#include "bridge/cleo_functions.h"
#include "bridge_fixture.h"
#include "settings/mod_data.h"
#include "wav_file.h"

namespace {

namespace fs = std::filesystem;

// Makes a file that the search for takes finds by name but that cannot be loaded as a clip.
void WriteGarbage(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "not a wav file";
}

class AudioTest : public BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        folder = fs::temp_directory_path() / ("corvane-audio-test-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        g_audioGroups.clear();
        g_audioSequences.clear();
        AudioPlayback::s_started.clear();
        g_currentAudio = nullptr;
    }
    void TearDown() override {
        while (!waitFunctions.empty()) CleoFunctions::RemoveWaitFunction(waitFunctions.front());
        for (auto& entry : g_audioGroups) delete entry.second;
        g_audioGroups.clear();
        for (AudioSequence* sequence : g_audioSequences) delete sequence;
        g_audioSequences.clear();
        fs::remove_all(folder);
        BridgeTest::TearDown();
    }

    std::string File(const std::string& name) const { return (folder / name).string(); }

    // One frame of the clock as the main loop runs it: clips move on, then the scheduler.
    static void Frame(uint32_t dt) {
        // Clips have to move first: then a wait sees a clip that ended in this same frame. The
        // other way round, its action would run one frame late.
        emu::menu::AdvanceAudio(dt);
        CleoFunctions::Update(int(dt));
    }

    // Lists starts in the order they happened; a clip played twice appears twice.
    static std::vector<std::string> StartedPaths() {
        std::vector<std::string> paths;
        for (const auto& start : menu().ClipsStarted()) paths.push_back(start.path);
        return paths;
    }

    fs::path folder;
};

TEST_F(AudioTest, TakesStopAtTheFirstMissingNumber) {
    WriteWav(File("ask_rg.wav"), 100);
    WriteWav(File("ask_rg2.wav"), 100);
    WriteWav(File("ask_rg4.wav"), 100);

    const std::string base = File("ask_rg.wav");
    const std::string stem = File("ask_rg");
    // The base counts as the first take and numbering goes on from 2. Here 2 exists and 3 does
    // not, so the search stops with two takes and never asks for 4.
    EXPECT_EQ(GetSoundVariants(base), (std::vector<std::string>{base, stem + "2.wav"}));
    EXPECT_EQ(ModLogLines(), (std::vector<std::string>{
                                 "I [Variants] Checking file: " + base,
                                 "I [Variants] Base name: " + stem,
                                 "I [Variants] Extension: .wav",
                                 "I [Variants] ✔ Loaded original",
                                 "I [Variants] Checking: " + stem + "2.wav",
                                 "I [Variants] ✔ Found variant",
                                 "I [Variants] Checking: " + stem + "3.wav",
                                 "I [Variants] Not found. Stopping.",
                                 "I [Variants] Total loaded = 2",
                             }));
}

// The base keeps the extension it was given, while later takes are looked up as number plus
// ".wav". After 2 and 3 the search asks for line4.wav and stops, so line10.wav is not reached, and
// line02.wav never matches because numbers are not padded with zeros.
TEST_F(AudioTest, NumberedTakesAreFoundInOrderAndAlwaysEndInWav) {
    for (const char* name : {"line.WAV", "line2.wav", "line3.wav", "line10.wav", "line02.wav"})
        WriteWav(File(name), 50);
    const std::string stem = File("line");
    EXPECT_EQ(GetSoundVariants(File("line.WAV")),
              (std::vector<std::string>{File("line.WAV"), stem + "2.wav", stem + "3.wav"}));
}

TEST_F(AudioTest, MissingBaseFileGivesNoTakes) {
    // A numbered take alone is not enough: without the base file the search ends before any number
    // is tried.
    WriteWav(File("gone2.wav"), 50);
    EXPECT_TRUE(GetSoundVariants(File("gone.wav")).empty());
    EXPECT_EQ(ModLogLines(), (std::vector<std::string>{"I [Variants] Checking file: " + File("gone.wav"),
                                                       "E [Variants] Base file NOT FOUND"}));
}

TEST_F(AudioTest, GroupLoadsEveryPlayableTakeAsTheRightKindOfClip) {
    WriteWav(File("a.wav"), 100);
    // A take that exists but fails to load is skipped and the next one is still loaded, unlike a
    // missing number, which ends the search.
    WriteGarbage(File("a2.wav"));
    WriteWav(File("a3.wav"), 200);

    AudioVariationGroup voice;
    voice.FindAndLoadAudioVariants(File("a.wav"), false);
    // The second argument decides the kind of clip; loading the same files both ways shows it
    // reaching each clip's radio flag.
    AudioVariationGroup radio;
    radio.FindAndLoadAudioVariants(File("a.wav"), true);

    EXPECT_EQ(voice.audios.size(), 2u);
    EXPECT_EQ(radio.audios.size(), 2u);
    EXPECT_TRUE(Logged("I [AudioVariationGroup] Registered audio: " + File("a.wav")));
    EXPECT_TRUE(Logged("E [AudioVariationGroup] Error loading audio: " + File("a2.wav")));
    EXPECT_TRUE(Logged("I [AudioVariationGroup] Registered audio: " + File("a3.wav")));

    std::vector<std::pair<std::string, bool>> clips;
    for (const auto& clip : menu().Clips()) clips.emplace_back(clip.path, clip.radio);
    EXPECT_EQ(clips,
              (std::vector<std::pair<std::string, bool>>{
                  {File("a.wav"), false}, {File("a3.wav"), false}, {File("a.wav"), true}, {File("a3.wav"), true}}));
}

TEST_F(AudioTest, RandomTakeComesOnlyFromTheGroupAndReachesEveryTake) {
    AudioVariationGroup empty;
    // An empty group must return before it takes a remainder, since a count of zero would divide
    // by zero.
    EXPECT_EQ(empty.GetRandomAudio(), nullptr);
    EXPECT_EQ(empty.PlayRandom(), nullptr);

    for (const char* name : {"t.wav", "t2.wav", "t3.wav"}) WriteWav(File(name), 100);
    AudioVariationGroup group;
    group.FindAndLoadAudioVariants(File("t.wav"), false);
    ASSERT_EQ(group.audios.size(), 3u);

    // A fixed seed makes the run repeatable. With three takes, the chance of 200 even draws
    // missing one of them is about 3 * (2/3)^200, practically zero.
    srand(12345);
    std::set<IAudio*> seen;
    for (int i = 0; i < 200; ++i) {
        IAudio* take = group.GetRandomAudio();
        ASSERT_NE(std::find(group.audios.begin(), group.audios.end(), take), group.audios.end());
        seen.insert(take);
    }
    EXPECT_EQ(seen.size(), 3u);
}

// With 2147483648 possible values, 2147483646 is the largest multiple of 3 that fits. Keeping only
// the values below it gives each take exactly 715827882 of them; the two left over would favour
// the first two takes.
TEST_F(AudioTest, RandomTakeIsTheRandValueModuloTheCount) {
    for (const char* name : {"t.wav", "t2.wav", "t3.wav"}) WriteWav(File(name), 100);
    AudioVariationGroup group;
    group.FindAndLoadAudioVariants(File("t.wav"), false);
    ASSERT_EQ(group.audios.size(), 3u);

    // The same seed is used twice: once to write down the raw values, then to let the group draw
    // the same ones.
    srand(99);
    std::vector<int> draws;
    for (int i = 0; i < 20; ++i) draws.push_back(rand());
    srand(99);
    for (int i = 0; i < 20; ++i) {
        // For three takes only values of 2147483646 and above are drawn again.
        ASSERT_LT(draws[i], 2147483646);
        // Holds only while each call uses exactly one value; a redraw would shift all later
        // comparisons. A value of 7, for example, gives 7 % 3 = 1, the second take.
        EXPECT_EQ(group.GetRandomAudio(), group.audios[draws[i] % 3]) << "draw " << i;
    }
}

TEST_F(AudioTest, GroupWithOneTakeAlwaysPlaysIt) {
    WriteWav(File("one.wav"), 100);
    AudioVariationGroup* group = AudioCollection::CreateGroup("one");
    group->FindAndLoadAudioVariants(File("one.wav"), false);
    // Any value modulo 1 is 0. No time passes between the calls, so each one starts the clip again
    // although the previous play has not ended.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(AudioCollection::PlayAsVoice(group), group->audios[0]);
    EXPECT_EQ(StartedPaths(), std::vector<std::string>(5, File("one.wav")));
}

TEST_F(AudioTest, VoiceActionRunsOnceOnTheFrameTheClipEnds) {
    WriteWav(File("v.wav"), 100);
    AudioVariationGroup* group = AudioCollection::CreateGroup("v");
    group->FindAndLoadAudioVariants(File("v.wav"), false);

    int runs = 0;
    // The action is not called here: a wait is queued, and the scheduler checks it on each frame.
    IAudio* clip = AudioCollection::PlayAsVoice(group, [&]() { ++runs; });
    ASSERT_EQ(clip, group->audios[0]);
    ASSERT_EQ(waitFunctions.size(), 1u);
    EXPECT_EQ(waitFunctions[0]->name, "wait_audio");

    // Two frames bring the 100 ms clip to 80 ms, so the wait must still hold.
    Frame(40);
    Frame(40);
    EXPECT_EQ(runs, 0);
    Frame(40);  // 120 ms: the clip has ended
    EXPECT_EQ(runs, 1);
    Frame(40);
    // The wait is dropped after it fires; otherwise the finished clip would run the action again
    // on every frame.
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(waitFunctions.empty());
}

TEST_F(AudioTest, WaitOnAFinishedClipRunsAtTheFirstCheck) {
    WriteWav(File("f.wav"), 50);
    IAudio* clip = menu().LoadAudio(File("f.wav").c_str());
    ASSERT_NE(clip, nullptr);
    clip->Play();
    // Moves the clip without running the scheduler, so the clip is already over when the wait is
    // made.
    emu::menu::AdvanceAudio(100);
    ASSERT_TRUE(clip->HasFinished());

    int runs = 0;
    WaitForAudioFinish(clip, [&]() { ++runs; });
    EXPECT_EQ(runs, 0);
    // Zero time is enough, because the wait looks at the clip's state and not at elapsed time.
    // Even for a finished clip the action is left to the scheduler and does not run inside
    // WaitForAudioFinish.
    CleoFunctions::Update(0);
    EXPECT_EQ(runs, 1);
}

// A clip that never plays to its end never reports finished: a wait on it ends as well when the
// clip is stopped, or when the radio replaces it with another, and at once when the stop comes
// after the end but before the wait has looked.
enum class Cut { None, Stopped, ReplacedByAnAnswer, ReplacedByAnAnnouncement, StoppedAfterItsEnd };

class CutClipTest : public AudioTest, public ::testing::WithParamInterface<Cut> {};

TEST_P(CutClipTest, AWaitOnAClipEndsOnceTheClipNoLongerPlays) {
    WriteWav(File("request.wav"), 1000);
    WriteWav(File("answer.wav"), 5000);
    IAudio* request = menu().LoadRadioAudio(File("request.wav").c_str());
    IAudio* answer = menu().LoadRadioAudio(File("answer.wav").c_str());
    ASSERT_NE(request, nullptr);
    ASSERT_NE(answer, nullptr);

    int runs = 0;
    RadioSounds::PlayAudioNowDontAttach(request);
    WaitForAudioFinish(request, [&]() { ++runs; });
    Frame(300);
    ASSERT_TRUE(AudioPlayback::IsPlaying(request));

    switch (GetParam()) {
        case Cut::None: break;
        case Cut::Stopped: AudioPlayback::Stop(request); break;
        case Cut::ReplacedByAnAnswer: RadioSounds::PlayAudioNowDontAttach(answer); break;
        case Cut::ReplacedByAnAnnouncement: RadioSounds::PlayAudioNow(answer); break;
        case Cut::StoppedAfterItsEnd:
            emu::menu::AdvanceAudio(700);
            ASSERT_TRUE(request->HasFinished());
            RadioSounds::PlayAudioNowDontAttach(answer);
            break;
    }
    const bool cut = GetParam() != Cut::None;
    EXPECT_EQ(AudioPlayback::IsPlaying(request), !cut);
    EXPECT_FALSE(request->HasFinished()) << "the menu library reports a clip cut short as not finished";

    Frame(33);
    EXPECT_EQ(runs, cut ? 1 : 0) << "the wait goes on in the first check after the cut";
    Frame(700);
    Frame(33);
    EXPECT_EQ(runs, 1) << "once, however the clip ended";
    EXPECT_TRUE(waitFunctions.empty());
}

INSTANTIATE_TEST_SUITE_P(Clips, CutClipTest,
                         ::testing::Values(Cut::None, Cut::Stopped, Cut::ReplacedByAnAnswer,
                                           Cut::ReplacedByAnAnnouncement, Cut::StoppedAfterItsEnd),
                         [](const ::testing::TestParamInfo<Cut>& testCase) {
                             switch (testCase.param) {
                                 case Cut::None: return "PlayedToItsEnd";
                                 case Cut::Stopped: return "Stopped";
                                 case Cut::ReplacedByAnAnswer: return "ReplacedByAnAnswer";
                                 case Cut::ReplacedByAnAnnouncement: return "ReplacedByAnAnnouncement";
                                 case Cut::StoppedAfterItsEnd: return "StoppedAfterItsEnd";
                             }
                             return "Unknown";
                         });

TEST_F(AudioTest, AClipPlayedAgainBeforeItsEndIsWaitedOnToItsNewEnd) {
    WriteWav(File("again.wav"), 1000);
    AudioVariationGroup* group = AudioCollection::CreateGroup("again");
    group->FindAndLoadAudioVariants(File("again.wav"), false);
    int runs = 0;
    IAudio* clip = AudioCollection::PlayAsVoice(group, [&]() { ++runs; });
    Frame(600);
    EXPECT_EQ(AudioCollection::PlayAsVoice(group), clip);
    Frame(600);
    EXPECT_EQ(runs, 0) << "the clip plays again from its start";
    Frame(500);
    EXPECT_EQ(runs, 1);
}

TEST_F(AudioTest, ActionWithoutAnyTakeRunsAtOnceAndIsReported) {
    AudioVariationGroup* group = AudioCollection::CreateGroup("ask_cnh");
    group->FindAndLoadAudioVariants(File("ask_cnh.wav"), false);
    ASSERT_TRUE(group->audios.empty());
    // Looking for the missing file has already logged lines with this name, so they are cleared to
    // leave only what PlayAsVoice reports.
    emu::log::ClearLines();

    int runs = 0;
    EXPECT_EQ(AudioCollection::PlayAsVoice(group, [&]() { ++runs; }), nullptr);
    // With no clip there is no end to wait for, so the action runs inside the call. If it were
    // dropped, whatever the caller meant to do after the line would never happen.
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(waitFunctions.empty());
    bool named = false;
    for (const auto& line : emu::log::Lines())
        named |= line.priority == 6 && line.text.find("ask_cnh") != std::string::npos;
    EXPECT_TRUE(named) << "the error names the group";

    // A null clip, and below a null group, follow the same rule: the action runs at once and
    // nothing is queued.
    WaitForAudioFinish(nullptr, [&]() { ++runs; });
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(waitFunctions.empty());

    EXPECT_EQ(AudioCollection::PlayAsVoice(nullptr, [&]() { ++runs; }), nullptr);
    EXPECT_EQ(runs, 3);
}

// Creating a group under a name already in use points the map at the new group without deleting
// the old one, so pointers taken earlier stay valid.
TEST_F(AudioTest, CreateGroupReplacesTheEntryButKeepsTheOldGroupUsable) {
    AudioVariationGroup* first = AudioCollection::CreateGroup("Rua Augusta");
    WriteWav(File("r.wav"), 100);
    first->LoadNewAudio(File("r.wav"), false);
    AudioVariationGroup* second = AudioCollection::CreateGroup("Rua Augusta");
    EXPECT_NE(first, second);
    EXPECT_EQ(g_audioGroups.at("Rua Augusta"), second);
    EXPECT_TRUE(second->audios.empty());
    EXPECT_NE(first->PlayRandom(), nullptr);
    // TearDown deletes only what the map still holds, and that is the second group.
    delete first;
}

TEST_F(AudioTest, InitializeCreatesTheNamedGroupsFromTheAssets) {
    ASSERT_NE(modData, nullptr);
    const std::string rg = modData->GetFileFromAssets("audios/officer/ask_rg.wav");
    const std::string rg2 = modData->GetFileFromAssets("audios/officer/ask_rg2.wav");
    const std::string atm = modData->GetFileFromAssets("audios/callouts/atm.wav");
    const std::string clear = modData->GetFileFromAssets("audios/officer/all_clear.wav");
    // Only these four files are written, so the other groups check that a group is created even
    // when it has no recording.
    for (const std::string& path : {rg, rg2, atm, clear}) WriteWav(path, 100);

    AudioCollection::Initialize();
    // Removed before the first check, so a failing check cannot leave them among the assets for
    // later tests. The clips are already loaded by now.
    for (const std::string& path : {rg, rg2, atm, clear}) fs::remove(path);

    // Compared with the map in its own order, so the names must stay sorted; a new group has to be
    // added here at its alphabetical place.
    const std::vector<std::string> names = {"ask_cnh",
                                            "ask_crlv",
                                            "ask_rg",
                                            "ask_to_move_vehicle_to_his_right",
                                            "callout_atm",
                                            "callout_stolen_car",
                                            "drug_dealer",
                                            "exit_vehicle_hands_up",
                                            "free_ped",
                                            "plate_check",
                                            "pull_over_ped",
                                            "pull_over_vehicle",
                                            "put_hands_behind",
                                            "put_hands_on_head",
                                            "request_ambulance",
                                            "request_backup",
                                            "request_tow_truck"};
    std::vector<std::string> created;
    for (const auto& entry : g_audioGroups) created.push_back(entry.first);
    EXPECT_EQ(created, names);

    // The named globals and the map entries must be the same objects, so that playing through
    // either one uses the same takes.
    EXPECT_EQ(g_audioGroups.at("ask_rg"), audioAskRG);
    EXPECT_EQ(g_audioGroups.at("free_ped"), audioFreePed);
    EXPECT_EQ(g_audioGroups.at("callout_atm"), audioCalloutATM);
    EXPECT_EQ(g_audioGroups.at("put_hands_on_head"), audioPutHandsHead);
    EXPECT_EQ(g_audioGroups.at("ask_to_move_vehicle_to_his_right"), audioMoveVehicleToRight);
    EXPECT_EQ(audioAskRG->audios.size(), 2u);
    // This group's one take comes from all_clear.wav: a group's name need not match its file.
    EXPECT_EQ(audioFreePed->audios.size(), 1u);
    EXPECT_EQ(audioCalloutATM->audios.size(), 1u);
    EXPECT_TRUE(audioAskCNH->audios.empty());

    std::vector<std::pair<std::string, bool>> clips;
    for (const auto& clip : menu().Clips()) clips.emplace_back(clip.path, clip.radio);
    // The order here is the order in which Initialize loads the groups, so moving a load there
    // changes this list. Of the clips loaded here, only the callout is a radio clip.
    EXPECT_EQ(clips,
              (std::vector<std::pair<std::string, bool>>{{clear, false}, {rg, false}, {rg2, false}, {atm, true}}));
}

TEST_F(AudioTest, SequencePlaysItsClipsInTurnAndIsDestroyedWhenDone) {
    WriteWav(File("s1.wav"), 100);
    WriteWav(File("s2.wav"), 100);
    IAudio* first = menu().LoadAudio(File("s1.wav").c_str());
    IAudio* second = menu().LoadAudio(File("s2.wav").c_str());

    auto* sequence = new AudioSequence({first, second});
    // The constructor puts the sequence on the global list by itself, but nothing sounds until
    // Play, which starts only the first clip.
    ASSERT_EQ(g_audioSequences, (std::vector<AudioSequence*>{sequence}));
    EXPECT_FALSE(sequence->Finished());
    sequence->Play();
    EXPECT_EQ(StartedPaths(), (std::vector<std::string>{File("s1.wav")}));

    // Two frames of 60 ms pass the end of a 100 ms clip, so each clip takes two frames. The clips
    // move before the pass, which lets the next clip start in the frame where the last one ended.
    auto frame = []() {
        emu::menu::AdvanceAudio(60);
        AudioSequence::ProcessAudios();
    };
    frame();
    EXPECT_EQ(StartedPaths().size(), 1u);
    frame();  // the first clip ended: the second starts
    EXPECT_EQ(StartedPaths(), (std::vector<std::string>{File("s1.wav"), File("s2.wav")}));
    frame();
    frame();  // the second ended: finished, still listed until the next pass
    EXPECT_TRUE(sequence->Finished());
    EXPECT_EQ(g_audioSequences.size(), 1u);
    // This pass destroys the sequence, so the pointer must not be used after it.
    frame();
    EXPECT_TRUE(g_audioSequences.empty());
}

TEST_F(AudioTest, ASequenceMovesOnWhenItsClipIsStoppedAndWaitsUntilItIsPlayed) {
    WriteWav(File("s1.wav"), 1000);
    WriteWav(File("s2.wav"), 1000);
    IAudio* first = menu().LoadAudio(File("s1.wav").c_str());
    IAudio* second = menu().LoadAudio(File("s2.wav").c_str());
    auto* sequence = new AudioSequence({first, second});
    AudioSequence::ProcessAudios();
    EXPECT_TRUE(StartedPaths().empty()) << "nothing plays before Play";

    sequence->Play();
    emu::menu::AdvanceAudio(100);
    AudioPlayback::Stop(first);
    AudioSequence::ProcessAudios();
    EXPECT_EQ(StartedPaths(), (std::vector<std::string>{File("s1.wav"), File("s2.wav")}));
    EXPECT_TRUE(AudioPlayback::IsPlaying(second));
}

TEST_F(AudioTest, EmptySequenceIsFinishedAndRemovedAtTheNextPass) {
    auto* empty = new AudioSequence();
    // With no clips there is nothing left to play, so it counts as finished even before Play.
    EXPECT_TRUE(empty->Finished());
    empty->Play();  // nothing to play
    WriteWav(File("k.wav"), 1000);
    auto* running = new AudioSequence({menu().LoadAudio(File("k.wav").c_str())});
    running->Play();
    // No time has passed, so the 1000 ms clip is still playing and its sequence must stay. One
    // pass removes the empty sequence, whose pointer is dead from here on, and TearDown deletes
    // the other.
    AudioSequence::ProcessAudios();
    EXPECT_EQ(g_audioSequences, (std::vector<AudioSequence*>{running}));
}

}  // namespace
