// The police radio as a sound source: the chatter clips found in the radio folder, chatter in
// rounds with pauses only in uniform, clips placed on the player's car or silenced away from it,
// and the announcements and answers that take the radio over.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "audio/radio_sounds.h"
#include "bridge/opcode_caller.h"
#include "emulator/log/log.h"
#include "emulator/menu/audio_clip.h"
#include "host/logger.h"
#include "settings/mod_data.h"
#include "wav_file.h"
#include "world_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPoliceSkin = 280;
constexpr uint32_t kFrameMs = 33;

class RadioSoundsTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        BootReady();
        // No dispatch call comes in to take the radio between two chatter clips.
        g_secondsBetweenCallouts = 100000;
        radioFolder = modData->GetFileFromAssets("audios/radio/");
        fs::remove_all(radioFolder);
        g_currentAudio = nullptr;
        g_nextPlayDelay = 0;
    }

    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(modData->GetFileFromAssets("audios"), ignored);
        WorldTest::TearDown();
    }

    // Chatter clips of the given lengths, named c0.wav, c1.wav, ...; then the radio reads them.
    void LoadChatter(const std::vector<uint32_t>& lengthsMs) {
        for (size_t i = 0; i < lengthsMs.size(); ++i)
            WriteWav(fs::path(radioFolder) / ("c" + std::to_string(i) + ".wav"), lengthsMs[i]);
        RadioSounds::Initialize();
    }

    static void WearModel(int model) {
        LoadModel(model);
        CommandByID(0x09C7, 0, model);
    }

    // A car beside the player, driven once so that it is the player's last car.
    int PatrolCar() {
        const int car = CarNearPlayer(4.0f, 3.0f);
        game().PutPedInVehicle(game().PlayerPed(), car, 0);
        Frame();
        EXPECT_EQ(g_lastPlayerVehicle, car);
        return car;
    }

    void AudioFrame() {
        Frame(kFrameMs);
        menu().AdvanceAudio(kFrameMs);
    }
    void RunWithAudio(uint32_t ms) {
        for (uint32_t passed = 0; passed < ms; passed += kFrameMs) AudioFrame();
    }

    std::vector<emu::menu::ClipStart> ChatterStarts() const {
        std::vector<emu::menu::ClipStart> starts;
        for (const auto& start : menu().ClipsStarted())
            if (start.path.rfind(radioFolder, 0) == 0) starts.push_back(start);
        return starts;
    }

    static emu::menu::ClipView ViewOf(IAudio* audio) { return static_cast<emu::menu::AudioClip*>(audio)->View(); }

    static const emu::menu::ClipStart* StartOf(const std::string& path) {
        for (const auto& start : menu().ClipsStarted())
            if (start.path == path) return &start;
        return nullptr;
    }

    std::string radioFolder;
};

TEST_F(RadioSoundsTest, ChatterClipsAreThePlayableWavFilesDirectlyInTheRadioFolder) {
    WriteWav(fs::path(radioFolder) / "a.wav", 100);
    WriteWav(fs::path(radioFolder) / "b.wav", 100);
    WriteWav(fs::path(radioFolder) / "upper.WAV", 100);
    WriteWav(fs::path(radioFolder) / "inner" / "deep.wav", 100);
    WriteWav(fs::path(radioFolder) / "notes.txt", 100);
    std::ofstream(fs::path(radioFolder) / "broken.wav") << "not a wav file";
    fs::create_directories(fs::path(radioFolder) / "folder.wav");

    RadioSounds::Initialize();

    std::set<std::string> loaded;
    for (const auto& clip : menu().Clips()) {
        if (clip.path.rfind(radioFolder, 0) != 0) continue;
        EXPECT_TRUE(clip.radio) << clip.path;
        loaded.insert(fs::path(clip.path).filename().string());
    }
    EXPECT_EQ(loaded, (std::set<std::string>{"a.wav", "b.wav"}));
    EXPECT_EQ(g_radioAudios.size(), 2u);
}

TEST_F(RadioSoundsTest, WithoutTheFolderThereIsNoChatterAndNothingBreaks) {
    RadioSounds::Initialize();
    EXPECT_TRUE(g_radioAudios.empty());
    WearModel(kPoliceSkin);
    PatrolCar();
    RunWithAudio(2000);
    EXPECT_EQ(g_currentAudio, nullptr);
    RadioSounds::PlayNext();
    EXPECT_EQ(g_currentAudio, nullptr);
}

// A radio folder that gives no chatter is told to the modder in one warning naming the folder and
// why; one playable clip is enough to say nothing.
TEST_F(RadioSoundsTest, AFolderWithoutChatterIsNamedInOneWarning) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* problem;  // none: no warning at all
    };
    const Case cases[] = {
        {"missing", [](const fs::path&) {}, "no such folder"},
        {"a file in its place",
         [](const fs::path& folder) {
             fs::create_directories(folder.parent_path());
             std::ofstream(folder) << "x";
         },
         "Not a directory"},
        {"empty", [](const fs::path& folder) { fs::create_directories(folder); }, "no .wav file in it"},
        {"only other files",
         [](const fs::path& folder) {
             WriteWav(folder / "upper.WAV", 100);
             WriteWav(folder / "inner" / "deep.wav", 100);
         },
         "no .wav file in it"},
        {"only unplayable .wav files",
         [](const fs::path& folder) {
             fs::create_directories(folder);
             std::ofstream(folder / "empty.wav");
             std::ofstream(folder / "text.wav") << "not a wav file";
         },
         "none of its 2 .wav files is a playable WAV"},
        {"one playable among unplayable ones",
         [](const fs::path& folder) {
             WriteWav(folder / "good.wav", 100);
             std::ofstream(folder / "text.wav") << "not a wav file";
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder's path ends with a slash: its parent path is the folder itself.
        const fs::path folder = fs::path(radioFolder).parent_path();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        c.make(folder);
        emu::log::ClearLines();
        RadioSounds::Initialize();

        std::vector<std::string> warnings;
        for (const auto& line : emu::log::Lines())
            if (line.priority >= LogP_Warn) warnings.push_back(line.text);
        if (c.problem == nullptr) {
            EXPECT_TRUE(warnings.empty()) << warnings.front();
            continue;
        }
        ASSERT_EQ(warnings.size(), 1u) << ::testing::PrintToString(warnings);
        EXPECT_EQ(emu::log::Lines().back().priority, LogP_Warn);
        EXPECT_NE(warnings[0].find("assets/audios/radio/: "), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find(c.problem), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find("no chatter"), std::string::npos) << warnings[0];
    }
}

// Chatter plays only while the player wears one of the police uniforms.
TEST_F(RadioSoundsTest, ChatterPlaysOnlyInAPoliceUniform) {
    struct Case {
        int model;
        bool chatter;
    };
    const Case cases[] = {{0, false},  {71, true},  {73, true},   {280, true},
                          {284, true}, {287, true}, {288, false}, {70, false}};
    LoadChatter({300});
    PatrolCar();
    for (const Case& c : cases) {
        g_currentAudio = nullptr;
        g_nextPlayDelay = 0;
        const size_t before = ChatterStarts().size();
        WearModel(c.model);
        RunWithAudio(200);
        EXPECT_EQ(ChatterStarts().size() > before, c.chatter) << "model " << c.model;
        EXPECT_EQ(RadioSounds::IsPoliceSkin(c.model), c.chatter) << "model " << c.model;
    }
}

// Three clips: every round holds each once, a clip may open the next round however the last
// ended, and between the end of one clip and the start of the next there is a 3 to 7 s pause.
TEST_F(RadioSoundsTest, ChatterPlaysEveryClipOncePerRoundWithPausesBetween) {
    LoadChatter({400, 500, 600});
    const int car = PatrolCar();
    WearModel(kPoliceSkin);
    srand(777);
    RunWithAudio(80000);

    const auto starts = ChatterStarts();
    ASSERT_GE(starts.size(), 9u);
    for (size_t round = 0; round + 3 <= starts.size(); round += 3) {
        const std::set<std::string> inRound = {starts[round].path, starts[round + 1].path, starts[round + 2].path};
        EXPECT_EQ(inRound.size(), 3u) << "round from start " << round;
    }
    for (size_t i = 1; i < starts.size(); ++i) {
        const int64_t pause = int64_t(starts[i].timeMs) - int64_t(starts[i - 1].timeMs + starts[i - 1].lengthMs);
        EXPECT_GE(pause, 3000) << "pause before start " << i;
        EXPECT_LE(pause, 7000 + 3 * int64_t(kFrameMs)) << "pause before start " << i;
    }
    for (const auto& start : starts) {
        EXPECT_EQ(start.sourceVehicle, car);
        EXPECT_FLOAT_EQ(start.volume, 1.0f);
    }
}

TEST_F(RadioSoundsTest, OneClipPlaysAgainAfterEveryPause) {
    LoadChatter({300});
    PatrolCar();
    WearModel(kPoliceSkin);
    RunWithAudio(30000);
    const auto starts = ChatterStarts();
    EXPECT_GE(starts.size(), 4u);
    for (const auto& start : starts) EXPECT_EQ(start.path, starts.front().path);
}

// Where the radio sounds from: the player's last car while it exists and is within 200 m;
// otherwise the clip plays silently, so that its end still comes.
TEST_F(RadioSoundsTest, ClipsSoundFromTheLastCarOnlyWithinHearing) {
    struct Case {
        const char* what;
        float carDistance;  // metres north of the player; < 0: the car is deleted
        bool heard;
    };
    const Case cases[] = {{"beside the car", 4.0f, true},
                          {"just inside 200 m", 199.0f, true},
                          {"250 m away", 250.0f, false},
                          {"the car is gone", -1.0f, false}};
    LoadChatter({300});
    for (const Case& c : cases) {
        const int car = PatrolCar();
        game().RemovePedFromVehicle(game().PlayerPed());
        const emu::game::Vec3 at = PlayerAt();
        if (c.carDistance < 0.0f)
            game().DeleteVehicle(car);
        else
            game().SetVehiclePosition(car, {at.x, at.y + c.carDistance, at.z});
        Frame();

        IAudio* clip = g_radioAudios[0];
        RadioSounds::PlayAudioNow(clip);
        EXPECT_EQ(g_currentAudio, clip) << c.what;
        const auto start = menu().ClipsStarted().back();
        EXPECT_FLOAT_EQ(start.volume, c.heard ? 1.0f : 0.0f) << c.what;
        if (c.heard) {
            EXPECT_EQ(start.sourceVehicle, car) << c.what;
        }
        EXPECT_EQ(start.heardVolume > 0.0f, c.heard) << c.what;
        RadioSounds::PlayAudioNow(nullptr);
    }
}

TEST_F(RadioSoundsTest, FarFromTheCarAnAnnouncementPlaysSilentlyAndTheRadioGoesOn) {
    LoadChatter({300, 300});
    const std::string announcementPath =
        (fs::path(radioFolder).parent_path().parent_path() / "announcement.wav").string();
    WriteWav(announcementPath, 1000);
    IAudio* announcement = menu().LoadRadioAudio(announcementPath.c_str());
    ASSERT_NE(announcement, nullptr);
    const int car = PatrolCar();
    game().RemovePedFromVehicle(game().PlayerPed());
    const emu::game::Vec3 at = PlayerAt();
    game().SetVehiclePosition(car, {at.x + 250.0f, at.y, at.z});
    Frame();

    RadioSounds::PlayAudioNow(announcement);
    const emu::menu::ClipStart* announced = StartOf(announcementPath);
    ASSERT_NE(announced, nullptr);
    EXPECT_FLOAT_EQ(announced->volume, 0.0f);
    EXPECT_FLOAT_EQ(announced->heardVolume, 0.0f);
    const uint64_t announcedAt = announced->timeMs;

    WearModel(kPoliceSkin);
    RunWithAudio(1000 + 7000 + 500);
    const auto starts = ChatterStarts();
    ASSERT_FALSE(starts.empty());
    EXPECT_GE(starts.front().timeMs, announcedAt + 1000 + 3000);
    EXPECT_FLOAT_EQ(starts.front().volume, 0.0f);
}

// An announcement during chatter stops the chatter clip at once; the pause comes after it.
TEST_F(RadioSoundsTest, PlayAudioNowTakesTheRadioOverAndThePauseFollowsIt) {
    LoadChatter({2000});
    PatrolCar();
    WearModel(kPoliceSkin);
    const std::string answerPath = (fs::path(radioFolder).parent_path().parent_path() / "answer.wav").string();
    WriteWav(answerPath, 1000);
    IAudio* announcement = menu().LoadRadioAudio(answerPath.c_str());
    ASSERT_NE(announcement, nullptr);
    RunWithAudio(500);
    ASSERT_EQ(g_currentAudio, g_radioAudios[0]);

    RadioSounds::PlayAudioNow(announcement);
    AudioFrame();
    EXPECT_FALSE(ViewOf(g_radioAudios[0]).playing);
    EXPECT_EQ(g_currentAudio, announcement);
    const uint64_t announcedAt = game().TimeMs();

    RunWithAudio(1000 + 7000 + 300);
    const auto starts = ChatterStarts();
    ASSERT_EQ(starts.size(), 2u);
    const int64_t after = int64_t(starts[1].timeMs) - int64_t(announcedAt + 1000);
    EXPECT_GE(after, 3000);
    EXPECT_LE(after, 7000 + 3 * int64_t(kFrameMs));
}

// An answer played during a pause holds the pause until it ends; then the rest of the pause runs
// down and a new pause follows the answer.
TEST_F(RadioSoundsTest, APauseWaitsWhileAnAnswerPlays) {
    LoadChatter({300});
    PatrolCar();
    WearModel(kPoliceSkin);
    const std::string answerPath = (fs::path(radioFolder).parent_path().parent_path() / "answer.wav").string();
    WriteWav(answerPath, 2000);
    IAudio* answer = menu().LoadRadioAudio(answerPath.c_str());
    ASSERT_NE(answer, nullptr);
    RunWithAudio(600);
    ASSERT_EQ(g_currentAudio, nullptr);
    ASSERT_GT(g_nextPlayDelay, 2000);

    RadioSounds::PlayAudioNowDontAttach(answer);
    const int32_t pauseLeft = g_nextPlayDelay;
    RunWithAudio(1900);
    EXPECT_EQ(g_nextPlayDelay, pauseLeft);
    RunWithAudio(500);
    EXPECT_LT(g_nextPlayDelay, pauseLeft);
    EXPECT_EQ(ChatterStarts().size(), 1u);
    RunWithAudio(uint32_t(pauseLeft) + 2 * kFrameMs);
    EXPECT_EQ(g_currentAudio, nullptr);
    EXPECT_GE(g_nextPlayDelay, 3000 - int32_t(kFrameMs));
    EXPECT_EQ(ChatterStarts().size(), 1u);
}

// The dispatcher's answer is heard wherever the player is: full volume, not placed on the car.
TEST_F(RadioSoundsTest, PlayAudioNowDontAttachIsHeardAnywhere) {
    LoadChatter({300});
    const int car = PatrolCar();
    game().DeleteVehicle(car);
    Frame();
    IAudio* clip = g_radioAudios[0];
    clip->SetVolume(0.0f);
    RadioSounds::PlayAudioNowDontAttach(clip);
    const auto start = menu().ClipsStarted().back();
    EXPECT_FLOAT_EQ(start.volume, 1.0f);
    EXPECT_EQ(start.sourceVehicle, 0);
    EXPECT_FLOAT_EQ(start.heardVolume, 1.0f);
    EXPECT_EQ(g_currentAudio, clip);
}

}  // namespace
