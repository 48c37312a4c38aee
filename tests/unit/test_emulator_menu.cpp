// The stand-in menu library: WAV reading, clips in simulated time, diagnostics, windows, texts,
// input matching, widgets, elements and event delivery.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "emulator/game/game.h"
#include "emulator/loader/loader.h"
#include "emulator/menu/menu.h"

namespace {

using emu::menu::ErrorKind;
using emu::menu::Menu;
using emu::menu::RowKind;
using emu::menu::WavInfo;

// ---- WAV bytes ----

void PutU16(std::string& bytes, uint16_t value) {
    // WAV numbers are little-endian, so the low byte goes first whatever the byte order of the
    // machine.
    bytes += static_cast<char>(value & 0xFF);
    bytes += static_cast<char>(value >> 8);
}

// Lowest byte first, as in PutU16: 16000 is 0x3E80 and becomes 80 3E 00 00.
void PutU32(std::string& bytes, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((value >> shift) & 0xFF);
}

// Builds one RIFF chunk: id, body size, body. The id must have at least four characters, because
// exactly four are read from it; that is why "fmt " carries its trailing space.
std::string Chunk(const char* id, const std::string& body) {
    std::string chunk(id, 4);
    PutU32(chunk, static_cast<uint32_t>(body.size()));
    chunk += body;
    // RIFF chunks start on even offsets. The pad byte is not counted in the size field: the body
    // "abc" is written with size 3 but takes 12 bytes in all, header included.
    if (body.size() % 2 == 1) chunk += '\0';
    return chunk;
}

// Builds the 16-byte basic format body. The derived fields follow from the arguments: 2 channels
// of 16 bits give a block of 4 bytes, and at 22050 Hz that makes 88200 bytes per second, the
// figure a clip's length is worked out from.
std::string FormatBody(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits) {
    std::string body;
    const uint16_t blockAlign = static_cast<uint16_t>(channels * bits / 8);
    PutU16(body, format);
    PutU16(body, channels);
    PutU32(body, rate);
    PutU32(body, rate * blockAlign);
    PutU16(body, blockAlign);
    PutU16(body, bits);
    return body;
}

std::string Riff(const std::string& chunks) {
    std::string file = "RIFF";
    // The RIFF size covers what follows the field itself, so the four bytes of "WAVE" are added to
    // the chunks.
    PutU32(file, static_cast<uint32_t>(4 + chunks.size()));
    return file + "WAVE" + chunks;
}

// A PCM WAV with `dataBytes` bytes of silence.
std::string PcmWav(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t dataBytes) {
    // Format code 1 is PCM. The samples are zero because the tests use the length of the data and
    // not its content.
    return Riff(Chunk("fmt ", FormatBody(1, channels, rate, bits)) + Chunk("data", std::string(dataBytes, '\0')));
}

// Owns a fresh directory for one test and removes it with its contents at scope exit, so tests do
// not see each other's files. It must outlive any use of the paths it hands out.
class TempDir {
public:
    TempDir() {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/emu-menu-test-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made == nullptr) throw std::runtime_error("mkdtemp failed");
        m_path = made;
    }
    ~TempDir() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    std::string Write(const std::string& name, const std::string& bytes) const {
        const std::string path = m_path + "/" + name;
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the path is returned. Binary mode keeps the bytes as given.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// Counts the errors of one kind recorded so far. The list is cumulative over the menu's life, so
// tests compare totals and not the errors of the last call.
size_t CountErrors(const Menu& menu, ErrorKind kind) {
    size_t count = 0;
    for (const auto& error : menu.Errors()) count += error.kind == kind ? 1 : 0;
    return count;
}

// ---- WAV reader ----

struct WavCase {
    const char* name;
    std::string bytes;
    bool valid;
    uint32_t lengthMs;
};

// Each case goes through ReadWavInfo and then through Menu::LoadAudio, so the reader and the menu
// must agree on which files are usable.
TEST(EmulatorMenuWav, ReadsLengthFromHeaderAndRejectsBrokenFiles) {
    const std::string fmtMono = Chunk("fmt ", FormatBody(1, 1, 8000, 16));
    // An extensible header keeps the real sample format in its sub-format field. The lines below
    // add 2 + 2 + 4 + 2 + 14 bytes to the basic 16, giving the full 40-byte body.
    std::string extensibleFmt = FormatBody(0xFFFE, 2, 22050, 16);
    PutU16(extensibleFmt, 22);  // cbSize
    PutU16(extensibleFmt, 16);  // valid bits
    PutU32(extensibleFmt, 3);   // channel mask
    PutU16(extensibleFmt, 1);   // sub-format: PCM
    // The rest of the sub-format identifier is filler. The case is expected to be valid, so the
    // reader must decide by the leading code alone.
    extensibleFmt += std::string(14, '\x01');
    const std::string fullData = Chunk("data", std::string(16000, '\0'));
    std::string truncated = PcmWav(1, 8000, 16, 16000);
    // The header still declares 16000 data bytes while 15999 are present, so a single missing byte
    // is enough for rejection.
    truncated.resize(truncated.size() - 1);

    // Lengths are data bytes divided by bytes per second, rounded down. The 8-bit case has 2756
    // bytes at 11025 per second, which is 249.98 ms and is reported as 249. Stereo at 44.1 kHz
    // uses 176400 bytes per second, so 88200 bytes last 500 ms. Empty data is valid with length 0.
    const std::vector<WavCase> cases = {
        {"mono 8 kHz 16 bit, 1 s", PcmWav(1, 8000, 16, 16000), true, 1000},
        {"stereo 44.1 kHz, 0.5 s", PcmWav(2, 44100, 16, 88200), true, 500},
        {"8 bit 11025 Hz, 250 ms", PcmWav(1, 11025, 8, 2756), true, 249},
        {"odd-sized chunk before fmt", Riff(Chunk("LIST", "abc") + fmtMono + fullData), true, 1000},
        {"data before fmt", Riff(fullData + fmtMono), true, 1000},
        {"extensible PCM", Riff(Chunk("fmt ", extensibleFmt) + Chunk("data", std::string(88200, '\0'))), true, 1000},
        {"empty data", PcmWav(1, 8000, 16, 0), true, 0},
        {"data chunk cut short", truncated, false, 0},
        {"header only", std::string("RIFF\x10\0\0\0", 8), false, 0},
        {"RIFF but not WAVE", "RIFF" + std::string(4, '\0') + "AVI " + fmtMono + fullData, false, 0},
        {"plain text", "this is not a sound file at all", false, 0},
        {"float samples", Riff(Chunk("fmt ", FormatBody(3, 1, 8000, 32)) + fullData), false, 0},
        {"no data chunk", Riff(fmtMono), false, 0},
        {"no fmt chunk", Riff(fullData), false, 0},
        {"fmt chunk too short", Riff(Chunk("fmt ", std::string("\x01\x00\x01\x00", 4)) + fullData), false, 0},
        {"chunk size beyond the file", Riff(fmtMono + std::string("data\xff\xff\xff\x7f", 8) + "xx"), false, 0},
    };
    TempDir dir;
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const std::string path = dir.Write("case" + std::to_string(i) + ".wav", cases[i].bytes);
        // Declared inside the loop so that a rejected file cannot appear to pass with values left
        // by the case before it.
        WavInfo info;
        std::string error;
        EXPECT_EQ(emu::menu::ReadWavInfo(path, info, &error), cases[i].valid) << error;
        if (cases[i].valid)
            EXPECT_EQ(info.lengthMs, cases[i].lengthMs);
        else
            EXPECT_FALSE(error.empty());

        // A new menu for each case keeps the InvalidAudio count at 0 or 1 for that file alone.
        Menu menu;
        IAudio* clip = menu.LoadAudio(path.c_str());
        EXPECT_EQ(clip != nullptr, cases[i].valid);
        // These files exist, so a failed load is recorded as invalid audio, apart from the missing
        // files that go to MissingAssets.
        EXPECT_EQ(menu.InvalidAudio().size(), cases[i].valid ? 0u : 1u);
    }
    WavInfo info;
    EXPECT_FALSE(emu::menu::ReadWavInfo(dir.Path() + "/missing.wav", info));
    EXPECT_FALSE(emu::menu::ReadWavInfo(dir.Path(), info));  // a directory
}

// Both load calls fail on the same path, yet it is listed once. The null path returns nullptr too
// and adds no entry.
TEST(EmulatorMenuWav, MissingClipIsNullAndRecorded) {
    TempDir dir;
    Menu menu;
    const std::string missing = dir.Path() + "/audios/none.wav";
    EXPECT_EQ(menu.LoadAudio(missing.c_str()), nullptr);
    EXPECT_EQ(menu.LoadRadioAudio(missing.c_str()), nullptr);
    EXPECT_EQ(menu.LoadAudio(nullptr), nullptr);
    ASSERT_EQ(menu.MissingAssets().size(), 1u);
    EXPECT_EQ(menu.MissingAssets()[0], missing);
    // A failed load must leave no clip behind, or code that indexes Clips() would find an entry
    // without a sound.
    EXPECT_TRUE(menu.Clips().empty());
}

// ---- clips in simulated time ----

TEST(EmulatorMenuAudio, PlaysInSimulatedTimeAndFinishesAtItsLength) {
    TempDir dir;
    Menu menu;
    const std::string path = dir.Write("line.wav", PcmWav(1, 8000, 16, 16000));  // 1000 ms
    IAudio* clip = menu.LoadRadioAudio(path.c_str());
    ASSERT_NE(clip, nullptr);

    EXPECT_FALSE(clip->HasFinished());  // never played
    menu.AdvanceAudio(5000);
    EXPECT_FALSE(clip->HasFinished());  // time alone does not play it

    clip->Play();
    menu.AdvanceAudio(600);
    menu.AdvanceAudio(399);
    EXPECT_FALSE(clip->HasFinished());
    EXPECT_TRUE(menu.Clips()[0].playing);
    EXPECT_EQ(menu.Clips()[0].positionMs, 999u);
    menu.AdvanceAudio(1);
    EXPECT_TRUE(clip->HasFinished());
    EXPECT_FALSE(menu.Clips()[0].playing);
    EXPECT_EQ(menu.Clips()[0].positionMs, 1000u);

    // Playing again restarts from the beginning.
    clip->Play();
    EXPECT_FALSE(clip->HasFinished());
    menu.AdvanceAudio(500);
    clip->Play();
    menu.AdvanceAudio(900);
    EXPECT_FALSE(clip->HasFinished());
    menu.AdvanceAudio(100);
    EXPECT_TRUE(clip->HasFinished());

    // A stopped clip did not reach its end.
    clip->Play();
    menu.AdvanceAudio(200);
    clip->Stop();
    menu.AdvanceAudio(5000);
    EXPECT_FALSE(clip->HasFinished());
    EXPECT_FALSE(menu.Clips()[0].playing);
    EXPECT_EQ(menu.Clips()[0].positionMs, 200u);
    // Nor does one stopped after its end: only the end of a playing reports finished.
    clip->Play();
    menu.AdvanceAudio(1000);
    ASSERT_TRUE(clip->HasFinished());
    clip->Stop();
    EXPECT_FALSE(clip->HasFinished());
    EXPECT_FALSE(menu.Clips()[0].playing);

    emu::game::Game::Instance().Reset(1);
    const int car = emu::game::Game::Instance().CreateVehicle(400, {10.0f, 10.0f, 13.0f}, 0.0f);
    void* carObject = emu::game::Game::Instance().VehicleObject(car);
    clip->AttachToEntity(carObject);
    clip->SetVolume(0.0f);
    EXPECT_EQ(menu.Clips()[0].entity, carObject);
    EXPECT_EQ(menu.Clips()[0].sourceVehicle, car);
    EXPECT_EQ(menu.Clips()[0].volume, 0.0f);
    // Only a live ped or vehicle can carry a clip.
    int notAnEntity = 0;
    EXPECT_TRUE(menu.Errors().empty());
    clip->AttachToEntity(&notAnEntity);
    clip->AttachToEntity(nullptr);
    EXPECT_EQ(menu.Errors().size(), 2u);
    EXPECT_EQ(menu.Clips()[0].entity, carObject);
    clip->SetVolume(7.0f);
    EXPECT_EQ(menu.Clips()[0].volume, 1.0f);

    ASSERT_EQ(menu.ClipsStarted().size(), 5u);
    for (const auto& start : menu.ClipsStarted()) {
        EXPECT_EQ(start.path, path);
        EXPECT_TRUE(start.radio);
    }
}

// A clip placed on a ped or vehicle is heard at its volume up to 10 m from the player, then
// falling off with the inverse of the distance; one not placed is heard at its volume anywhere;
// one whose source left the world is silent.
TEST(EmulatorMenuAudio, PlacedClipsFallOffWithDistanceAndGoQuietWithTheirSource) {
    // One row per placement: `heard` is the expected result of the clip's own volume multiplied by
    // the distance factor.
    struct Case {
        float distance;  // of the car from the player; < 0: not placed
        float volume;
        float heard;
    };
    // Beyond 10 m the factor is 10 divided by the distance. At 20 m it is 0.5, so a volume of 0.5
    // is heard as 0.25; at 250 m it is 0.04. At 0 m and 10 m the factor is 1, so closeness does
    // not amplify.
    const Case cases[] = {{-1.0f, 0.5f, 0.5f},  {0.0f, 1.0f, 1.0f},    {10.0f, 1.0f, 1.0f}, {20.0f, 1.0f, 0.5f},
                          {20.0f, 0.5f, 0.25f}, {250.0f, 1.0f, 0.04f}, {250.0f, 0.0f, 0.0f}};
    TempDir dir;
    Menu menu;
    emu::game::Game& game = emu::game::Game::Instance();
    game.Reset(1);
    const emu::game::Vec3 player = game.PedPosition(game.PlayerPed());
    const std::string path = dir.Write("radio.wav", PcmWav(1, 8000, 8, 8000));
    for (const Case& c : cases) {
        IAudio* clip = menu.LoadRadioAudio(path.c_str());
        ASSERT_NE(clip, nullptr);
        if (c.distance >= 0.0f) {
            // The car is moved along x alone, so its distance from the player is exactly the
            // case's figure.
            const int car = game.CreateVehicle(400, {player.x + c.distance, player.y, player.z}, 0.0f);
            clip->AttachToEntity(game.VehicleObject(car));
        }
        clip->SetVolume(c.volume);
        clip->Play();
        // The newest clip is at the back of the list, because each pass through the loop loads
        // another one.
        const emu::menu::ClipView view = menu.Clips().back();
        EXPECT_NEAR(view.heardVolume, c.heard, 0.001f) << "distance " << c.distance << " volume " << c.volume;
        // The start record keeps the heard volume too, so a test can later ask how loud a clip was
        // when it began.
        EXPECT_NEAR(menu.ClipsStarted().back().heardVolume, c.heard, 0.001f) << "distance " << c.distance;
    }

    IAudio* clip = menu.LoadRadioAudio(path.c_str());
    const int car = game.CreateVehicle(400, player, 0.0f);
    void* carObject = game.VehicleObject(car);
    clip->AttachToEntity(carObject);
    clip->Play();
    game.DeleteVehicle(car);
    // The deletion is passed to the menu by hand, with the old pointer and handle to match against
    // its clips. The pointer serves for comparison here, as the vehicle is already deleted.
    menu.OnVehicleRemoved(carObject, car);
    const emu::menu::ClipView gone = menu.Clips().back();
    EXPECT_TRUE(gone.sourceGone);
    EXPECT_EQ(gone.sourceVehicle, 0);
    EXPECT_FLOAT_EQ(gone.heardVolume, 0.0f);
    // Losing the source silences the clip but does not stop it, so code waiting for HasFinished
    // still gets its end.
    EXPECT_TRUE(gone.playing);
}

// The long clip starts 33 ms after the short one, so the two positions differ from then on. After
// three more frames the short clip has had 132 ms and is done, while the long one has had 99.
TEST(EmulatorMenuAudio, ClipsAdvanceIndependently) {
    TempDir dir;
    Menu menu;
    IAudio* shortClip = menu.LoadAudio(dir.Write("a.wav", PcmWav(1, 8000, 8, 800)).c_str());  // 100 ms
    IAudio* longClip = menu.LoadAudio(dir.Write("b.wav", PcmWav(1, 8000, 8, 8000)).c_str());  // 1000 ms
    ASSERT_NE(shortClip, nullptr);
    ASSERT_NE(longClip, nullptr);
    shortClip->Play();
    menu.AdvanceAudio(33);
    longClip->Play();
    for (int frame = 0; frame < 3; ++frame) menu.AdvanceAudio(33);
    EXPECT_TRUE(shortClip->HasFinished());  // 132 ms
    EXPECT_FALSE(longClip->HasFinished());  // 99 ms
    for (int frame = 0; frame < 27; ++frame) menu.AdvanceAudio(33);
    EXPECT_FALSE(longClip->HasFinished());  // 990 ms
    // 30 frames of 33 ms bring the long clip to 990 ms; this one takes it past 1000. The end is
    // reached although no frame lands on it exactly.
    menu.AdvanceAudio(33);
    EXPECT_TRUE(longClip->HasFinished());
}

// ---- diagnostics ----

struct Step {
    // True begins the operation with this id, false ends it.
    bool begin;
    int id;
};

// One sequence of begins and ends with its expected results. Both error counts are running totals,
// so the second includes the first.
struct OperationCase {
    const char* name;
    std::vector<Step> steps;
    size_t errorsBeforeFrameEnd;
    size_t stillOpen;
    size_t errorsAfterFrameEnd;
};

TEST(EmulatorMenuDiagnostics, OperationsMustNestAndMatch) {
    // Ending an outer operation also closes what is open inside it, with one error. That is why
    // ending the inner one afterwards is a second error, as nothing is open by then. Ending an id
    // that was never begun reports an error but leaves the open operation alone, so its own end
    // still matches. The same id may be nested in itself.
    const std::vector<OperationCase> cases = {
        {"nested and matched", {{true, 1}, {true, 2}, {false, 2}, {false, 1}, {true, 3}, {false, 3}}, 0, 0, 0},
        {"end without begin", {{false, 7}}, 1, 0, 1},
        {"end of an id never begun", {{true, 1}, {false, 9}, {false, 1}}, 1, 0, 1},
        {"outer ended before inner", {{true, 1}, {true, 2}, {false, 1}}, 1, 0, 1},
        {"inner left open, then outer ended, then inner ended",
         {{true, 1}, {true, 2}, {false, 1}, {false, 2}},
         2,
         0,
         2},
        {"open at the end of the frame", {{true, 1}, {true, 2}, {false, 2}}, 0, 1, 1},
        {"same id twice, ended twice", {{true, 5}, {true, 5}, {false, 5}, {false, 5}}, 0, 0, 0},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Menu menu;
        for (const Step& step : testCase.steps) {
            if (step.begin)
                menu.BeginOperation(step.id, "Corvane_op_test", "");
            else
                menu.EndOperation(step.id, "");
        }
        EXPECT_EQ(CountErrors(menu, ErrorKind::Operation), testCase.errorsBeforeFrameEnd);
        EXPECT_EQ(menu.OpenOperations().size(), testCase.stillOpen);
        // Starting a frame finishes the one before it: operations still open are reported and then
        // dropped, so they cannot affect the matching in the next frame.
        menu.BeginFrame();
        EXPECT_EQ(CountErrors(menu, ErrorKind::Operation), testCase.errorsAfterFrameEnd);
        EXPECT_TRUE(menu.OpenOperations().empty());
        menu.BeginFrame();  // reported once, not every frame
        EXPECT_EQ(CountErrors(menu, ErrorKind::Operation), testCase.errorsAfterFrameEnd);
    }
}

// EndFrame reports leftovers by itself, without waiting for the next BeginFrame. The listener
// receives the error as it is recorded, and its message must hold both the id and the name so that
// the unmatched call can be found.
TEST(EmulatorMenuDiagnostics, OpenOperationReportNamesIt) {
    Menu menu;
    std::vector<std::string> reported;
    menu.SetErrorListener([&reported](const emu::menu::MenuError& error) { reported.push_back(error.message); });
    menu.BeginOperation(56004, "Corvane_op_peds", "");
    menu.EndFrame();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find("56004"), std::string::npos);
    EXPECT_NE(reported[0].find("Corvane_op_peds"), std::string::npos);
}

// ---- windows ----

TEST(EmulatorMenuWindow, CloseRaisesClosedEventOnceAndRemovesTheWindow) {
    Menu menu;
    std::vector<std::string> events;
    // The menu owns the window and deletes it, so the raw pointer is usable here only up to the
    // BeginFrame after it closes.
    IWindow* window = menu.CreateWindow("Title", "Ped", 1200, 540, 800);
    window->AddText("line");
    window->AddButton("First", [&] { events.push_back("first"); });
    window->AddButton("Closer", [&] {
        events.push_back("closer");
        window->Close();
        events.push_back("after close");  // still running on the closed window's action
    });
    window->AddOnClose([&] {
        events.push_back("closed 1");
        window->Close();  // closing again from inside the event changes nothing
    });
    window->AddOnClose([&] { events.push_back("closed 2"); });

    ASSERT_EQ(menu.Windows().size(), 1u);
    // This is a copy of the window's state, so it stays readable after the window has closed. Rows
    // keep the order in which they were added.
    const auto view = menu.Windows()[0];
    EXPECT_EQ(view.name, "Ped");
    ASSERT_EQ(view.rows.size(), 3u);
    EXPECT_EQ(view.rows[0].kind, RowKind::Text);
    EXPECT_EQ(view.rows[2].text, "Closer");

    EXPECT_TRUE(menu.PressButton("First"));
    EXPECT_TRUE(menu.PressButton("Closer"));
    // Close raises its event at once, inside the button's action: both listeners run before "after
    // close" is added. The nested Close from the first listener does not start the round again.
    EXPECT_EQ(events, (std::vector<std::string>{"first", "closer", "closed 1", "closed 2", "after close"}));
    EXPECT_TRUE(menu.Windows().empty());
    EXPECT_FALSE(menu.PressButton("First"));  // the window is gone

    window->Close();                   // same frame: still allocated, ignored
    window->AddButton("Late", [] {});  // reported, not shown
    // The one usage error comes from AddButton on the closed window. The repeated Close is not
    // counted as misuse.
    EXPECT_EQ(CountErrors(menu, ErrorKind::Usage), 1u);
    EXPECT_EQ(events.size(), 5u);
    // Deletion waits for the next frame because a button's action may still be running on the
    // window it has just closed. `window` must not be used after this line.
    menu.BeginFrame();  // the closed window is deleted here
    EXPECT_TRUE(menu.Windows().empty());
}

TEST(EmulatorMenuWindow, PlayerCloseRespectsTheCloseControlAndTopMostWindow) {
    Menu menu;
    int closedA = 0;
    int closedB = 0;
    IWindow* a = menu.CreateWindow("A", "Escort", 0, 0, 800);
    a->AddOnClose([&] { ++closedA; });
    IWindow* b = menu.CreateWindow("B", "Callout", 0, 0, 800);
    b->SetShowCloseButton(false);
    b->AddOnClose([&] { ++closedB; });
    // The missing close control limits the player, not the code: the window can still close itself
    // from a button.
    b->AddButton("~g~Go", [&] { b->Close(); });

    // An empty name means the top-most window. The refusal does not fall through to "Escort"
    // beneath it, and naming "Callout" directly is refused as well.
    EXPECT_FALSE(menu.CloseWindow(""));  // top-most has no close control
    EXPECT_FALSE(menu.CloseWindow("Callout"));
    EXPECT_FALSE(menu.CloseWindow("Nothing"));
    EXPECT_EQ(closedB, 0);
    EXPECT_TRUE(menu.PressButton("Go"));  // colour token ignored
    EXPECT_EQ(closedB, 1);
    // With "Callout" closed, the same call now reaches the window below, which has kept its close
    // control.
    EXPECT_TRUE(menu.CloseWindow(""));  // now "Escort" is the top-most
    EXPECT_EQ(closedA, 1);
    EXPECT_TRUE(menu.Windows().empty());
    EXPECT_FALSE(menu.CloseWindow(""));
}

// Number fields work through pointers to the caller's variables, so those must live as long as the
// window. There is no separate copy to fall out of step with them.
TEST(EmulatorMenuWindow, FieldsAndSelectorsEditTheCallersValues) {
    Menu menu;
    float seatX = 0.5f;
    int calloutIndex = 0;
    int fieldChanges = 0;
    int selected = -1;
    IWindow* window = menu.CreateWindow("Tests", "Tests", 0, 0, 800);
    window->AddFloatField("X", &seatX, -1000.0f, 1000.0f, 0.1f)->AddOnChange([&] { ++fieldChanges; });
    window->AddIntField("Callout: ID", &calloutIndex, 0, 2, 1);
    ISelector* skins = window->AddSelector("Skin ID", 450);
    skins->AddOption(0, "280, LS Officer");
    skins->AddOption(1, "281, SF Officer");
    skins->SetSelectedIndex(0);
    // Added after the initial selection, so `selected` keeps its -1 until the first choice made
    // through the menu.
    skins->AddOnChange([&] { selected = skins->GetSelectedIndex(); });

    // The value 12.25 is not a multiple of the 0.1 step and is stored unchanged, so the step does
    // not restrict values set this way.
    EXPECT_TRUE(menu.SetNumberField("X", 12.25));
    EXPECT_FLOAT_EQ(seatX, 12.25f);
    EXPECT_TRUE(menu.SetNumberField("X", 5000));
    EXPECT_FLOAT_EQ(seatX, 1000.0f);
    // The value cut to the 1000 limit counts as a change too, so the listener ran once for each of
    // the two calls.
    EXPECT_EQ(fieldChanges, 2);
    // An int field rounds to the nearest whole number: 1.6 becomes 2, where cutting off the
    // fraction would give 1. The range is applied as well, so -3 ends as 0.
    EXPECT_TRUE(menu.SetNumberField("Callout: ID", 1.6));
    EXPECT_EQ(calloutIndex, 2);
    EXPECT_TRUE(menu.SetNumberField("Callout: ID", -3));
    EXPECT_EQ(calloutIndex, 0);
    EXPECT_FALSE(menu.SetNumberField("Y", 1));

    calloutIndex = 1;  // the view reads the caller's variable as it is now
    EXPECT_EQ(menu.Windows()[0].rows[1].value, 1.0);

    EXPECT_TRUE(menu.ChooseOption("Skin ID", "281, SF Officer"));
    EXPECT_EQ(selected, 1);
    // No option matches 7, so the call fails, the earlier choice stays and the listener is not
    // run.
    EXPECT_FALSE(menu.ChooseOption("Skin ID", 7));
    EXPECT_EQ(selected, 1);
    EXPECT_TRUE(menu.ChooseOption("Skin ID", 0));
    EXPECT_EQ(selected, 0);
    const auto rows = menu.Windows()[0].rows;
    EXPECT_EQ(rows[2].kind, RowKind::Selector);
    EXPECT_EQ(rows[2].options.size(), 2u);
    EXPECT_EQ(rows[2].selectedIndex, 0);
}

// ---- texts ----

TEST(EmulatorMenuTexts, TranslatesFromLanguageFilesAndReportsMissingKeys) {
    Menu menu;
    EXPECT_EQ(menu.Language(), "pt-BR");
    EXPECT_EQ(menu.Translate("close"), "Fechar");
    // An unknown key is returned as its own text, so the gap is visible on screen. The second
    // request adds no duplicate to the list of missing keys.
    EXPECT_EQ(menu.Translate("no_such_key"), "no_such_key");
    EXPECT_EQ(menu.Translate("no_such_key"), "no_such_key");
    EXPECT_EQ(menu.MissingTextKeys(), std::vector<std::string>{"no_such_key"});
    menu.SetLanguage("en");
    EXPECT_EQ(menu.Translate("close"), "Close");

    TempDir dir;
    // One file with the awkward cases: a byte order mark before a comment, an empty line, spaces
    // around key and value, a Windows line end, a second equals sign and a line with none. The
    // first equals sign splits the line, so "formula" has the value "a = b".
    dir.Write("pt-BR.lang",
              "\xEF\xBB\xBF# comment = not a key\n\n  greeting =  Ola, tudo bem?  \r\nformula = a = b\nbroken line\n");
    dir.Write("en.lang", "greeting = Hello\n");
    // Not a .lang file, so its "close" must not be picked up; the check on that key further down
    // depends on it.
    dir.Write("notes.txt", "close = ignored\n");
    ASSERT_TRUE(menu.LoadLanguageFiles(dir.Path()));
    // The language set before loading stays selected, so the English file answers first.
    EXPECT_EQ(menu.Translate("greeting"), "Hello");
    menu.SetLanguage("pt-BR");
    EXPECT_EQ(menu.Translate("greeting"), "Ola, tudo bem?");
    EXPECT_EQ(menu.Translate("formula"), "a = b");
    // Getting the key back means it was not found: the comment line was skipped even though it
    // contains an equals sign and follows the byte order mark.
    EXPECT_EQ(menu.Translate("# comment"), "# comment");
    // Loading replaces the earlier texts instead of adding to them, so even a bundled key such as
    // this one is gone.
    EXPECT_EQ(menu.Translate("close"), "close");  // the new files have no such key

    TempDir empty;
    // A directory without language files is a failure, and the texts loaded before it stay in use.
    EXPECT_FALSE(menu.LoadLanguageFiles(empty.Path()));
    EXPECT_EQ(menu.Translate("greeting"), "Ola, tudo bem?");  // nothing lost
}

TEST(EmulatorMenuTexts, BundledLanguagesHoldTheSameKeys) {
    Menu menu;
    const std::vector<std::string> keys = {"close",
                                           "window_pullover_title",
                                           "window_rg_results",
                                           "suspects_placed_at_justice",
                                           "accept_or_reject_callout",
                                           "aproach_the_suspects",
                                           "escort_to_police_base"};
    for (const char* language : {"pt-BR", "en"}) {
        menu.SetLanguage(language);
        for (const auto& key : keys) {
            std::string text;
            // LookUpText tells through its result whether the key exists. Translate would hide a
            // gap by returning the key itself.
            EXPECT_TRUE(menu.LookUpText(key, text)) << language << " " << key;
            EXPECT_NE(text, key);
        }
    }
    std::string text;
    menu.SetLanguage("en");
    ASSERT_TRUE(menu.LookUpText("suspects_placed_at_justice", text));
    // The placeholder has to survive in the text, since a caller needs it to mark where a value
    // goes.
    EXPECT_NE(text.find("{0}"), std::string::npos);
    EXPECT_TRUE(menu.MissingTextKeys().empty());
}

TEST(EmulatorMenuTexts, PressButtonByTextKeyOrShownText) {
    Menu menu;
    int closes = 0;
    int checks = 0;
    IWindow* window = menu.CreateWindow(menu.Translate("window_vehicle").c_str(), "Vehicle", 0, 0, 800);
    window->AddButton(menu.Translate("check_vehicle_by_plate").c_str(), [&] { ++checks; });
    // The label becomes "~y~Fechar". The colour token belongs to the label but must not get in the
    // way of matching by key or by text.
    window->AddButton(("~y~" + menu.Translate("close")).c_str(), [&] { ++closes; });

    EXPECT_TRUE(menu.PressButton("check_vehicle_by_plate"));  // key
    EXPECT_TRUE(menu.PressButton("Consultar placa"));         // shown text
    EXPECT_TRUE(menu.PressButton("close"));                   // key behind a colour token
    EXPECT_TRUE(menu.PressButton("~y~Fechar"));
    EXPECT_EQ(checks, 2);
    EXPECT_EQ(closes, 2);
    // The match is on the whole text: "Fecha" is merely the beginning of "Fechar" and presses
    // nothing.
    EXPECT_FALSE(menu.PressButton("Fecha"));
    EXPECT_FALSE(menu.PressButton("accept"));  // a key whose text is on no button

    // A label made before the language changed still answers to its key.
    menu.SetLanguage("en");
    // The label still reads "Fechar" while the key now translates to "Close". Comparing with the
    // current language alone would miss this button.
    EXPECT_TRUE(menu.PressButton("close"));
    EXPECT_EQ(closes, 3);

    // Only the top-most window takes presses.
    IWindow* other = menu.CreateWindow("Other", "Other", 0, 0, 800);
    other->AddButton("Something", [] {});
    // The "close" button sits on the window underneath. The press is refused there instead of
    // being passed down.
    EXPECT_FALSE(menu.PressButton("close"));
    EXPECT_TRUE(menu.PressButton("Something"));
}

// ---- widgets and elements ----

TEST(EmulatorMenuWidgets, TapsReachVisibleWidgetsOnly) {
    Menu menu;
    TempDir dir;
    // The content is not a real picture. The widget needs a file that exists, and this is enough
    // to keep it out of MissingAssets.
    const std::string vestPath = dir.Write("widget_vest.png", "png");
    int vestTaps = 0;
    int radioTaps = 0;
    IWidget* vest = menu.CreateWidget("", vestPath.c_str(), 790, 50, 150);
    IWidget* radio = menu.CreateWidget("", (dir.Path() + "/widget_radio.png").c_str(), 620, 50, 150);
    // Removing itself from its own click is how the on-duty widget works.
    vest->AddOnClick([&] {
        // The click is counted before the removal. The menu must cope with a widget that is
        // removed while its own listener is running.
        ++vestTaps;
        vest->Remove();
    });
    radio->AddOnClick([&] { ++radioTaps; });
    // A missing picture is recorded, but the widget is still created and can be tapped, as the
    // radio shows below.
    EXPECT_EQ(menu.MissingAssets(), std::vector<std::string>{dir.Path() + "/widget_radio.png"});
    // CreateWidget takes a single size, which serves as both width and height.
    EXPECT_EQ(vest->GetSize().x, 150.0f);
    EXPECT_EQ(vest->GetSize().y, 150.0f);

    radio->SetVisible(false);
    EXPECT_FALSE(menu.TapWidgetByTexture("widget_radio.png"));
    radio->SetVisible(true);
    // The texture can be named with or without its extension, and without its directory.
    EXPECT_TRUE(menu.TapWidgetByTexture("widget_radio"));
    // Widget ids count from 1 in order of creation, so the radio is 2.
    EXPECT_TRUE(menu.TapWidget(2));
    EXPECT_EQ(radioTaps, 2);

    EXPECT_TRUE(menu.TapWidgetByTexture("widget_vest.png"));
    EXPECT_EQ(vestTaps, 1);
    EXPECT_FALSE(menu.TapWidgetByTexture("widget_vest.png"));
    EXPECT_FALSE(menu.TapWidget(1));
    EXPECT_FALSE(menu.TapWidget(99));
    EXPECT_EQ(vestTaps, 1);
    // A removed widget stays in the list with its flag set, so the positions of the others do not
    // shift: the radio is still at index 1 below.
    EXPECT_TRUE(menu.Widgets()[0].removed);

    vest->SetPosition(1, 1);  // a call on a removed widget is reported
    // The vest's pointer may still be called after removal; the call is reported as a usage error.
    EXPECT_EQ(CountErrors(menu, ErrorKind::Usage), 1u);
    radio->SetPosition(10, 20);
    EXPECT_EQ(menu.Widgets()[1].x, 10.0f);
    EXPECT_EQ(menu.Widgets()[1].y, 20.0f);
}

TEST(EmulatorMenuElements, ClicksAndUpdatesFollowTheTree) {
    Menu menu;
    std::vector<std::string> order;
    IContainer* root = menu.GetRootContainer();
    EXPECT_EQ(root, menu.GetRootContainer());
    IContainer* radio = root->AddChild("radio");
    IContainer* up = radio->AddChild("up");
    up->left = "450px";
    int upClicks = 0;
    up->AddOnClick([&] { ++upClicks; });
    // The listeners are registered as root, up, radio on purpose, so the expected order can come
    // from the tree and not from the order of registration.
    root->AddOnUpdate([&] { order.push_back("root"); });
    up->AddOnUpdate([&] { order.push_back("up"); });
    radio->AddOnUpdate([&] { order.push_back("radio"); });

    radio->visible = false;
    // Visibility is inherited: "up" is visible itself, but its hidden parent takes it out of
    // reach.
    EXPECT_FALSE(menu.ClickElement("up"));  // inside a hidden radio
    radio->visible = true;
    EXPECT_TRUE(menu.ClickElement("up"));
    EXPECT_FALSE(menu.ClickElement("down"));
    EXPECT_EQ(upClicks, 1);

    menu.RaiseWidgetsUpdate();
    // Parents run before their children, so a parent can set things up before its child's update
    // in the same pass.
    EXPECT_EQ(order, (std::vector<std::string>{"root", "radio", "up"}));
    const emu::menu::Element* found = menu.FindElement("up");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->left, "450px");
    EXPECT_EQ(found->Parent()->name, "radio");

    IWindow* card = menu.CreateWindow("RG", "Document", 0, 0, 900);
    IContainer* content = card->AddItem("item", 600.0f)->GetContainer();
    content->AddChild("name_label")->text = "JOAO";
    // The search covers the content of open windows as well as the root container, so elements on
    // a document card can be found by name alone.
    ASSERT_NE(menu.FindElement("name_label"), nullptr);
    EXPECT_EQ(menu.FindElement("name_label")->text, "JOAO");
}

// ---- drawing ----

TEST(EmulatorMenuDrawing, SpritesLastOneFrameAndBadHandlesAreRefused) {
    Menu menu;
    TempDir dir;
    MenuTexture blip = menu.LoadTexture(dir.Write("blip.png", "png").c_str());
    MenuTexture circle = menu.LoadTexture((dir.Path() + "/map/circle.png").c_str());
    ASSERT_NE(blip, nullptr);
    ASSERT_NE(circle, nullptr);  // a handle even for a missing picture
    // Loading the same path again returns the existing handle, so handles can be compared to tell
    // whether two textures are the same.
    EXPECT_EQ(menu.LoadTexture((dir.Path() + "/blip.png").c_str()), blip);
    EXPECT_EQ(menu.MissingAssets(), std::vector<std::string>{dir.Path() + "/map/circle.png"});

    menu.DrawSprite(blip, CRGBA(255, 0, 0, 128), 10, 20, 100, 100);
    menu.DrawRadarSprite(circle, CRGBA(), 0.5f, -0.5f, 14, 14);
    menu.AddRadarIcon(circle, 1, 2, 3, 20);
    // The address is valid memory but was never handed out by LoadTexture. The menu must recognise
    // its own handles instead of reading through whatever it is given.
    int notATexture = 0;
    menu.DrawSprite(&notATexture, CRGBA(), 0, 0, 1, 1);
    menu.DrawSprite(nullptr, CRGBA(), 0, 0, 1, 1);
    // The two refused calls add no sprite; each adds one usage error instead.
    ASSERT_EQ(menu.Sprites().size(), 1u);
    EXPECT_EQ(menu.Sprites()[0].texturePath, dir.Path() + "/blip.png");
    EXPECT_EQ(menu.Sprites()[0].color.a, 128);
    EXPECT_EQ(menu.RadarSprites().size(), 1u);
    EXPECT_EQ(CountErrors(menu, ErrorKind::Usage), 2u);

    // Sprites belong to a single frame and have to be drawn again in the next. The radar icon was
    // added once and lasts beyond it.
    menu.BeginFrame();
    EXPECT_TRUE(menu.Sprites().empty());
    EXPECT_TRUE(menu.RadarSprites().empty());
    EXPECT_EQ(menu.RadarIcons().size(), 1u);  // kept

    menu.Notify("~r~erro", 2, 5000);
    menu.DebugOutput("Corvane: hello");
    ASSERT_EQ(menu.Notifications().size(), 1u);
    EXPECT_EQ(menu.Notifications()[0].durationMs, 5000);
    EXPECT_EQ(menu.DebugLines(), std::vector<std::string>{"Corvane: hello"});
}

// ---- events ----

TEST(EmulatorMenuEvents, ListenersRunInOrderAndExceptionsStayInside) {
    Menu menu;
    std::vector<std::string> calls;
    // The elapsed time is put into the text, so the order check also proves that the argument
    // arrived.
    menu.AddOnGameUpdate([&](unsigned int dt) { calls.push_back("a" + std::to_string(dt)); });
    menu.AddOnGameUpdate([&](unsigned int) {
        calls.push_back("b");
        throw std::runtime_error("boom");
    });
    menu.AddOnGameUpdate([&](unsigned int) {
        calls.push_back("c");
        // Added while raising: runs from the next raise on.
        menu.AddOnGameUpdate([&](unsigned int) { calls.push_back("late"); });
    });
    // A null listener is ignored. Were it stored and called, it would add a listener error to the
    // count checked below.
    menu.AddOnGameUpdate(nullptr);
    menu.RaiseGameUpdate(33);
    // "c" runs although "b" threw before it: an exception ends that one listener and is recorded,
    // and the round goes on.
    EXPECT_EQ(calls, (std::vector<std::string>{"a33", "b", "c"}));
    ASSERT_EQ(CountErrors(menu, ErrorKind::Listener), 1u);
    EXPECT_NE(menu.Errors()[0].message.find("boom"), std::string::npos);

    calls.clear();
    menu.RaiseGameUpdate(16);
    // "late" appears once. The listener "c" registers another copy during this raise, and that
    // copy again waits for the next one.
    EXPECT_EQ(calls, (std::vector<std::string>{"a16", "b", "c", "late"}));

    int pedHandle = 0;
    void* pedObject = nullptr;
    menu.AddOnPedAdded([&](void* object, int handle) {
        pedObject = object;
        pedHandle = handle;
    });
    // The address of a local stands in for a ped object. The listener must receive this same
    // pointer and handle.
    int ped = 0;
    menu.OnPedAdded(&ped, 1281);
    EXPECT_EQ(pedObject, &ped);
    EXPECT_EQ(pedHandle, 1281);

    int readyCalls = 0;
    menu.AddOnPlayerReady([&] { ++readyCalls; });
    // The thrown value is an int and not a std::exception, so catching that class alone would let
    // it escape from the raise.
    menu.AddOnPlayerReady([] { throw 42; });
    menu.RaisePlayerReady();
    EXPECT_EQ(readyCalls, 1);
    // Three in all: "b" threw in both game updates, and the int was thrown once.
    EXPECT_EQ(CountErrors(menu, ErrorKind::Listener), 3u);
}

TEST(EmulatorMenuEvents, InstalledMenuIsHandedOutAndForwardsGameEntities) {
    // Holds as long as no earlier test has left the menu installed; the Uninstall below keeps that
    // true for later ones.
    EXPECT_EQ(GetInterface("menuTrell_v2"), nullptr);
    emu::menu::Install();
    EXPECT_TRUE(emu::menu::IsInstalled());
    auto* menu = static_cast<IMenuTrell*>(GetInterface("menuTrell_v2"));
    ASSERT_NE(menu, nullptr);
    // The interface passes through void*, which carries no type. The pointer handed out must
    // therefore already be the IMenuTrell part of the object, or the cast above would give a wrong
    // address.
    EXPECT_EQ(menu, static_cast<IMenuTrell*>(&emu::menu::Instance()));
    EXPECT_EQ(menu->Translate("close"), "Fechar");  // usable through the handed-out pointer

    std::vector<int> added;
    menu->AddOnVehicleAdded([&](void* object, int handle) {
        EXPECT_NE(object, nullptr);
        added.push_back(handle);
    });
    emu::game::Game& game = emu::game::Game::Instance();
    game.Reset(1);
    const int vehicle = game.CreateVehicle(596, game.PedPosition(game.PlayerPed()), 0.0f);
    game.AdvanceFrame(33);  // the game tells its observer during the frame
    // Searches for the handle instead of comparing the whole list, since other vehicles may be
    // reported in the same frame.
    EXPECT_NE(std::find(added.begin(), added.end(), vehicle), added.end());

    // Uninstalling also ends the forwarding from the game. The listener holds a reference to the
    // local `added`, so it must not be called after this test returns.
    emu::menu::Uninstall();
    EXPECT_FALSE(emu::menu::IsInstalled());
    EXPECT_EQ(GetInterface("menuTrell_v2"), nullptr);
    const size_t before = added.size();
    game.CreateVehicle(596, game.PedPosition(game.PlayerPed()), 0.0f);
    game.AdvanceFrame(33);
    // A vehicle is created and a frame run just as before, but with the menu uninstalled the
    // listener hears of nothing new.
    EXPECT_EQ(added.size(), before);
}

TEST(EmulatorMenuEvents, WorldToScreenFollowsTheGameCamera) {
    Menu menu;
    emu::game::Game& game = emu::game::Game::Instance();
    game.Reset(1);
    const emu::game::Vec3 player = game.PedPosition(game.PlayerPed());
    // The game gives headings in degrees, while sin and cos take radians.
    const float heading = game.PedHeading(game.PlayerPed()) * 3.14159265f / 180.0f;
    // Heading 0 looks along +y, counter-clockwise.
    const float aheadX = -std::sin(heading);
    // With the sine negated, heading 0 gives the direction (0, 1) and heading 90 gives (-1, 0),
    // which is the counter-clockwise turn.
    const float aheadY = std::cos(heading);
    const emu::game::Vec3 ahead{player.x + aheadX * 20, player.y + aheadY * 20, player.z};
    const emu::game::Vec3 behind{player.x - aheadX * 60, player.y - aheadY * 60, player.z};

    float expectedX = 0.0f;
    float expectedY = 0.0f;
    // The game's own projection supplies the expected values, so the test shows that the menu uses
    // the same camera without repeating its mathematics.
    ASSERT_TRUE(game.WorldToScreen(ahead, expectedX, expectedY));
    const MenuPoint point = menu.WorldToScreen(1, ahead.x, ahead.y, ahead.z);
    EXPECT_FLOAT_EQ(point.x, expectedX);
    EXPECT_FLOAT_EQ(point.y, expectedY);

    float ignoredX = 0.0f;
    float ignoredY = 0.0f;
    // The game reports by its result that a point cannot be shown. MenuPoint has no room for that,
    // so the menu returns coordinates far outside the screen instead.
    if (!game.WorldToScreen(behind, ignoredX, ignoredY)) {
        const MenuPoint off = menu.WorldToScreen(1, behind.x, behind.y, behind.z);
        EXPECT_EQ(off.x, -10000.0f);
        EXPECT_EQ(off.y, -10000.0f);
    } else {
        // Were the point visible, the off-screen value would go untested, so the test fails here
        // rather than passing silently.
        ADD_FAILURE() << "a point 60 m behind the player should be behind the camera";
    }
}

}  // namespace
