// The mod host: loading with and without the menu library, the per-frame steps and their
// diagnostic operations, player-vehicle tracking, deferred destruction, the markers over tracked
// peds and vehicles, the start widgets, the logger, the mod info record and the registries' core.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bridge/opcode_caller.h"
#include "emulator/game/game.h"
#include "emulator/loader/loader.h"
#include "emulator/log/log.h"
#include "emulator/menu/menu.h"
#include "host/corvane.h"
#include "host/corvane_globals.h"
#include "host/logger.h"
#include "host/markers.h"
#include "host/mod_entry.h"
#include "host/mod_folder.h"
#include "host/mod_info.h"
#include "host/pm_window.h"
#include "settings/mod_data.h"
#include "world/peds.h"
#include "world/vehicles.h"

namespace {

namespace fs = std::filesystem;

// Models for the peds and cars the tests create themselves.
constexpr int kPedModel = 20;
constexpr int kCarModel = 400;

// Forwards every call to the real menu library and writes down the diagnostic operations, so the
// tests can see their order next to the commands the game ran.
class RecordingMenu final : public IMenuTrell {
public:
    // Keeps a reference and not a copy, so the real menu must outlive the recorder. The fixture
    // passes the process-wide instance.
    explicit RecordingMenu(IMenuTrell& real) : m_real(real) {}

    // One timeline for two sources: the operations noted here and the "cmd" lines the fixture's
    // command listener adds. Their positions in the vector show which command ran inside which
    // operation.
    std::vector<std::string> events;

    // The calls from here to DebugOutput, apart from the two operation calls, pass straight
    // through and leave no event.
    IWindow* CreateWindow(const char* t, const char* n, float x, float y, float w) override {
        return m_real.CreateWindow(t, n, x, y, w);
    }
    IWidget* CreateWidget(const char* l, const char* t, float x, float y, float s) override {
        return m_real.CreateWidget(l, t, x, y, s);
    }
    MenuTexture LoadTexture(const char* path) override { return m_real.LoadTexture(path); }
    IContainer* GetRootContainer() override { return m_real.GetRootContainer(); }
    void DrawSprite(MenuTexture t, CRGBA c, float x, float y, float w, float h) override {
        m_real.DrawSprite(t, c, x, y, w, h);
    }
    void AddRadarIcon(MenuTexture t, float x, float y, float z, float s) override {
        m_real.AddRadarIcon(t, x, y, z, s);
    }
    void DrawRadarSprite(MenuTexture t, CRGBA c, float x, float y, float w, float h) override {
        m_real.DrawRadarSprite(t, c, x, y, w, h);
    }
    MenuPoint WorldToScreen(int f, float x, float y, float z) override { return m_real.WorldToScreen(f, x, y, z); }
    IAudio* LoadAudio(const char* path) override { return m_real.LoadAudio(path); }
    IAudio* LoadRadioAudio(const char* path) override { return m_real.LoadRadioAudio(path); }
    std::string Translate(const char* key) override { return m_real.Translate(key); }
    void Notify(const char* text, int kind, int ms) override { m_real.Notify(text, kind, ms); }
    // A detail that is not empty adds " !detail" to the event, so the exact comparisons in the
    // tests also prove that none was given. A plain step reads "begin 56002
    // Corvane_op_checkUnits". The detail pointer must not be null, since its first character is
    // read.
    void BeginOperation(int id, const char* name, const char* detail) override {
        events.push_back("begin " + std::to_string(id) + " " + name + (detail[0] ? " !detail" : ""));
        m_real.BeginOperation(id, name, detail);
    }
    // The end carries just the number, as in "end 56002", so a pair is matched by its id.
    void EndOperation(int id, const char* detail) override {
        events.push_back("end " + std::to_string(id) + (detail[0] ? " !detail" : ""));
        m_real.EndOperation(id, detail);
    }
    void DebugOutput(const char* text) override { m_real.DebugOutput(text); }
    // Listeners go to the real menu, which raises the events itself, so the recorder never stands
    // between an event and the mod's handler.
    void AddOnPedAdded(std::function<void(void*, int)> l) override { m_real.AddOnPedAdded(std::move(l)); }
    void AddOnPedRemoved(std::function<void(void*, int)> l) override { m_real.AddOnPedRemoved(std::move(l)); }
    void AddOnVehicleAdded(std::function<void(void*, int)> l) override { m_real.AddOnVehicleAdded(std::move(l)); }
    void AddOnVehicleRemoved(std::function<void(void*, int)> l) override { m_real.AddOnVehicleRemoved(std::move(l)); }
    void AddOnPlayerReady(std::function<void()> l) override { m_real.AddOnPlayerReady(std::move(l)); }
    void AddOnGameUpdate(std::function<void(unsigned int)> l) override { m_real.AddOnGameUpdate(std::move(l)); }
    void AddOnDraw(std::function<void()> l) override { m_real.AddOnDraw(std::move(l)); }
    void AddOnPostDrawRadar(std::function<void()> l) override { m_real.AddOnPostDrawRadar(std::move(l)); }

private:
    IMenuTrell& m_real;
};

// Builds the recorded bytes of a command whose one argument is a handle: the opcode with its low
// byte first, a 01 byte, then the four handle bytes, lowest first. Opcode 009B with handle 1 gives
// "9B000101000000".
std::string CommandHex(uint16_t opcode, int handle) {
    char hex[32];
    // Unsigned, so that the shifts of a negative handle bring in zeros and each part prints as two
    // digits.
    const uint32_t h = static_cast<uint32_t>(handle);
    std::snprintf(hex, sizeof(hex), "%02X%02X01%02X%02X%02X%02X", opcode & 0xFF, opcode >> 8, h & 0xFF, (h >> 8) & 0xFF,
                  (h >> 16) & 0xFF, h >> 24);
    return hex;
}

// Operations 56025 to 56028 wrap the game's ped and vehicle events.
bool IsEntityEventOperation(const std::string& event) {
    // rfind with position 0 is a starts-with test. The space after the id keeps a longer number
    // from matching. An end event has to match exactly, so one that carries a detail is not taken
    // for an entity event and still reaches the caller's checks.
    for (const char* id : {"56025", "56026", "56027", "56028"}) {
        if (event.rfind(std::string("begin ") + id + " ", 0) == 0 || event == std::string("end ") + id) return true;
    }
    return false;
}

// The first event at or after from that starts with prefix.
std::vector<std::string>::const_iterator FindPrefix(const std::vector<std::string>& events,
                                                    std::vector<std::string>::const_iterator from,
                                                    const std::string& prefix) {
    // Returns the end of events when nothing matches. All iterators come from the same vector, so
    // callers may compare them with less-than to check the order.
    return std::find_if(from, events.end(), [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
}

// Gives each test a reset game and menu, with the recorder standing where the mod looks for the
// menu library. Nothing is loaded yet: a test writes its settings first if it needs them, then
// calls Boot or BootReady, then runs frames.
class HostTest : public ::testing::Test {
protected:
    // The order matters: the menu is installed and reset first, then the recorder is registered
    // under the library's name, so that the recorder is what the mod finds when Boot runs. The log
    // is cleared after that, so setting up leaves no lines in it.
    void SetUp() override {
        game().Reset(7);
        emu::menu::Install();
        menu().Reset();
        emu::loader::RegisterInterface("menuTrell_v2", static_cast<IMenuTrell*>(&m_recorder));
        emu::log::ClearLines();
        // The listener captures this fixture and stores each command twice: as a full record for
        // counting, and as a "cmd" line in the shared timeline for checks of order.
        game().SetCommandListener([this](const emu::game::CommandRecord& record) {
            commands.push_back(record);
            char opcode[16];
            // The opcode comes first in readable form, so FindPrefix can search for "cmd 009B "
            // without knowing the handle. The raw bytes follow for exact matches.
            std::snprintf(opcode, sizeof(opcode), "cmd %04X ", record.opcode);
            m_recorder.events.push_back(opcode + record.bytesHex);
        });
    }

    // Applies two checks to every test of the fixture: the game saw no malformed command and the
    // menu recorded no error. The listener is removed first because it points into the fixture
    // about to be destroyed.
    void TearDown() override {
        game().SetCommandListener(nullptr);
        // GoogleTest evaluates the streamed message just on failure, so front is not called on an
        // empty list.
        EXPECT_TRUE(game().ProtocolErrors().empty()) << game().ProtocolErrors().front().reason;
        for (const auto& error : menu().Errors()) ADD_FAILURE() << "menu error: " << error.message;
    }

    static emu::game::Game& game() { return emu::game::Game::Instance(); }
    static emu::menu::Menu& menu() { return emu::menu::Instance(); }

    // The two entry points in the order the tests rely on: the preload step logs first and the
    // load step after it.
    void Boot() {
        OnModPreLoad();
        OnModLoad();
    }

    // Loading attaches the listeners, so player-ready has to be raised after Boot or nothing would
    // hear it.
    void BootReady() {
        Boot();
        menu().RaisePlayerReady();
    }

    // One frame the way the simulator runs it.
    void Frame(uint32_t dt = 33) {
        menu().BeginFrame();
        // The game moves first because it reports added and removed peds and vehicles while it
        // advances. The mod's update then works with registries that already match the game.
        game().AdvanceFrame(dt);
        menu().RaiseGameUpdate(dt);
        menu().RaiseDraw();
        menu().RaisePostDrawRadar();
        menu().RaiseWidgetsUpdate();
    }

    std::vector<std::string>& Events() { return m_recorder.events; }

    // The default of -1 takes all priorities. As the logger tests show, 4 is an information line,
    // 6 an error and 7 a failed check.
    static std::vector<std::string> LogTexts(int priority = -1) {
        std::vector<std::string> texts;
        for (const auto& line : emu::log::Lines()) {
            if (priority < 0 || line.priority == priority) texts.push_back(line.text);
        }
        return texts;
    }

    // Counts lines equal to the whole text, so "Corvane: first update" does not also count
    // "Corvane: first update passed".
    static size_t CountLogged(const std::string& text) {
        const auto texts = LogTexts();
        return static_cast<size_t>(std::count(texts.begin(), texts.end(), text));
    }

    // Compares the complete bytes, so a command for another handle does not count. Pair it with
    // CommandHex for commands that take a single handle.
    size_t CountCommandBytes(const std::string& hex) const {
        return static_cast<size_t>(
            std::count_if(commands.begin(), commands.end(), [&](const auto& c) { return c.bytesHex == hex; }));
    }

    // Call it before Boot, since the settings are read while the mod loads. The folder is made
    // first because an output stream does not create directories, and truncating replaces an
    // earlier file.
    static void WriteSettings(const std::string& text) {
        fs::create_directories(modData->GetFolder());
        std::ofstream(modData->GetFile("settings.ini"), std::ios::trunc) << text;
    }

    std::vector<emu::game::CommandRecord> commands;

private:
    RecordingMenu m_recorder{emu::menu::Instance()};
};

// ---- loading ----

TEST_F(HostTest, WithoutTheMenuLibraryTheModLogsOneErrorAndStaysInert) {
    emu::menu::Uninstall();
    // The fixture registered the recorder under this name itself, so it is taken out here as well.
    // Otherwise the mod would still find a menu.
    emu::loader::UnregisterInterface("menuTrell_v2");
    WriteSettings("[settings]\nseconds_between_callouts = 10\n");

    Boot();
    EXPECT_EQ(menuTrell, nullptr);
    EXPECT_EQ(LogTexts(6), std::vector<std::string>{"MenuTrell interface was not found. Do you have it installed?"});
    EXPECT_EQ(LogTexts(), (std::vector<std::string>{"Mod Preload", "Mod loading...",
                                                    "MenuTrell interface was not found. Do you have it installed?"}));
    // The file asks for 10, yet the default of 70 stands: loading stops at the missing library,
    // before the settings are read.
    EXPECT_EQ(g_secondsBetweenCallouts, 70);
    EXPECT_EQ(hGTASA, nullptr);

    // Nothing is listening: events change nothing and the mod issues no command.
    menu().RaisePlayerReady();
    // The events are raised on the menu all the same. A time step still at 0 after frames of 40 ms
    // shows that the mod registered no listener for them.
    for (int i = 0; i < 3; ++i) Frame(40);
    EXPECT_FALSE(g_playerReady);
    EXPECT_EQ(g_deltaTime, 0u);
    EXPECT_TRUE(commands.empty());
    EXPECT_TRUE(Events().empty());
    EXPECT_TRUE(menu().Widgets().empty());
}

TEST_F(HostTest, LoadingLogsItsStepsBindsThePoolsAndLoadsTheMarkerTextures) {
    WriteSettings("[settings]\nseconds_between_callouts = 10\n");
    Boot();

    ASSERT_NE(menuTrell, nullptr);
    // Compares the whole list of information lines, so a line added to or dropped from loading
    // changes the result as well as a different order.
    EXPECT_EQ(LogTexts(4), (std::vector<std::string>{"Mod Preload", "Mod loading...", "Hooking...", "Hook OK!",
                                                     "Initializing corvane...", "Mod loaded"}));
    for (const auto& line : emu::log::Lines()) EXPECT_EQ(line.tag, "Corvane-RIVO");
    // This mod folder has no pictures: each is named once.
    std::vector<std::string> missingPictures;
    // Listed in the order in which they are logged, since the vectors are compared element by
    // element.
    for (const char* picture : {"blip.png", "map/circle.png", "map/big_circle.png", "map/police_dep.png",
                                "widgets/widget_vest.png", "widgets/widget_pullover.png", "widgets/widget_radio.png",
                                "widgets/widget_frisk_car.png", "rg.png", "cnh.png"}) {
        missingPictures.push_back(std::string("assets/") + picture + ": not found, nothing is drawn in its place");
    }
    EXPECT_EQ(LogTexts(6), missingPictures);
    EXPECT_EQ(g_secondsBetweenCallouts, 10);

    // Only what was logged once the menu interface was there reaches the debug output.
    const auto& debug = menu().DebugLines();
    // The first line is the third one logged. The two before it were written while there was no
    // menu interface to forward them to, and they are not sent later.
    ASSERT_FALSE(debug.empty());
    EXPECT_EQ(debug.front(), "Corvane: Hooking...");
    EXPECT_EQ(std::count(debug.begin(), debug.end(), "Corvane: Mod Preload"), 0);
    EXPECT_EQ(std::count(debug.begin(), debug.end(), "Corvane: Mod loading..."), 0);
    EXPECT_EQ(std::count(debug.begin(), debug.end(), "Corvane: Mod loaded"), 1);

    ASSERT_NE(hGTASA, nullptr);
    EXPECT_NE(pGTASA, 0u);
    // Compares addresses, not behaviour: the mod's function pointers must be what the game library
    // exports under these mangled names. The round trip below then calls one, from the player's
    // handle to his ped object.
    EXPECT_EQ(reinterpret_cast<void*>(GetPedRef), dlsym(hGTASA, "_ZN6CPools9GetPedRefEP4CPed"));
    EXPECT_EQ(reinterpret_cast<void*>(GetVehicleRef), dlsym(hGTASA, "_ZN6CPools13GetVehicleRefEP8CVehicle"));
    EXPECT_EQ(reinterpret_cast<void*>(GetPedFromRef), dlsym(hGTASA, "_ZN6CPools6GetPedEi"));
    EXPECT_EQ(reinterpret_cast<void*>(GetVehicleFromRef), dlsym(hGTASA, "_ZN6CPools10GetVehicleEi"));
    EXPECT_NE(GetPedFromRef, nullptr);
    EXPECT_EQ(GetPedFromRef(game().PlayerPed()), game().PedObject(game().PlayerPed()));

    const std::string assets = std::string(aml->GetDataPath()) + "/mods/data/corvaneTrell/assets/";
    // The pictures do not exist in this folder, yet the texture handles are not null. A null test
    // therefore does not tell whether a picture was found.
    EXPECT_NE(textureBlip, nullptr);
    EXPECT_NE(texturePoliceDP, nullptr);
    // Ten pictures were named in the log, but the menu library reports just these four as missing
    // after loading: the marker and map pictures.
    EXPECT_EQ(menu().MissingAssets(),
              (std::vector<std::string>{assets + "blip.png", assets + "map/circle.png", assets + "map/big_circle.png",
                                        assets + "map/police_dep.png"}));
    EXPECT_TRUE(commands.empty());
}

TEST_F(HostTest, UpdatesBeforePlayerReadyOnlyRecordTheTimeStep) {
    Boot();
    // Three different steps, so a value left over from the previous update would be noticed.
    for (uint32_t dt : {20u, 33u, 41u}) {
        menu().BeginFrame();
        game().AdvanceFrame(dt);
        menu().RaiseGameUpdate(dt);
        EXPECT_EQ(g_deltaTime, dt);
    }
    EXPECT_FALSE(hasFirstUpdated);
    EXPECT_EQ(CountLogged("Corvane: first update"), 0u);
    // The only commands are those of the record the mod makes of the player's ped, announced on
    // the first frame like every ped.
    const std::string aboutPlayer = "ped=" + std::to_string(game().PlayerPed());
    for (const auto& command : commands) {
        EXPECT_EQ(command.arguments.rfind(aboutPlayer, 0), 0u) << command.name << " " << command.arguments;
    }
    std::vector<std::string> operations;
    for (const auto& e : Events()) {
        if (e.find("56001") != std::string::npos) operations.push_back(e);
    }
    // Three updates with a begin and an end each. No step operation may appear, because the player
    // is not ready.
    EXPECT_EQ(operations.size(), 6u);
    for (const auto& e : Events()) {
        const bool gameUpdateOp = e == "begin 56001 Corvane_op_onGameUpdate" || e == "end 56001";
        const bool command = e.rfind("cmd ", 0) == 0;                            // checked above
        // Sorts all that was recorded into three permitted kinds, so any other operation before
        // player-ready fails the test.
        EXPECT_TRUE(gameUpdateOp || command || IsEntityEventOperation(e)) << e;  // or the ambient population
    }
}

// Reduces one ready frame to its operation events and compares them with the full expected list.
// With 23 steps inside the outer operation that makes 2 * 23 + 2 = 48 events, alternating strictly
// between begin and end, so no step may be nested in another.
TEST_F(HostTest, ReadyFrameRunsTheTwentyThreeStepsInOrderInsideTheirOperations) {
    BootReady();
    EXPECT_TRUE(g_playerReady);
    Frame();

    const std::vector<std::pair<int, const char*>> steps = {
        {56002, "Corvane_op_checkUnits"},          {56003, "Corvane_op_checkCriminals"},
        {56004, "Corvane_op_getPlayerPosition"},   {56005, "Corvane_op_getPlayerVehicle"},
        {56006, "Corvane_op_firstUpdate"},         {56007, "Corvane_op_pedsUpdate"},
        {56008, "Corvane_op_vehiclesUpdate"},      {56009, "Corvane_op_pulloverUpdate"},
        {56010, "Corvane_op_criminalsUpdate"},     {56011, "Corvane_op_bottomMessageUpdate"},
        {56012, "Corvane_op_topMessageUpdate"},    {56013, "Corvane_op_chaseUpdate"},
        {56014, "Corvane_op_backupUnitsUpdate"},   {56015, "Corvane_op_aiControllerUpdate"},
        {56016, "Corvane_op_escortUpdate"},        {56017, "Corvane_op_policeBasesUpdate"},
        {56018, "Corvane_op_checkpointsUpdate"},   {56019, "Corvane_op_calloutsUpdate"},
        {56020, "Corvane_op_audioSequence"},       {56021, "Corvane_op_radioSoundsUpdate"},
        {56022, "Corvane_op_cleoFunctionsUpdate"}, {56023, "Corvane_op_destroyPeds"},
        {56024, "Corvane_op_destroyVehicles"},
    };
    // Each step closes before the next one opens, and the outer operation closes last. The numbers
    // and names are part of the check, so adding or moving a step means changing this table too.
    std::vector<std::string> expected = {"begin 56001 Corvane_op_onGameUpdate"};
    for (const auto& [id, name] : steps) {
        expected.push_back("begin " + std::to_string(id) + " " + name);
        expected.push_back("end " + std::to_string(id));
    }
    expected.push_back("end 56001");

    const auto& events = Events();
    // Cuts out the game update of the single frame. Searching for the end starts at the begin, so
    // entity events raised while the game advanced earlier in the frame are left out.
    const auto first = std::find(events.begin(), events.end(), "begin 56001 Corvane_op_onGameUpdate");
    const auto last = std::find(first, events.end(), "end 56001");
    ASSERT_NE(last, events.end());
    std::vector<std::string> operations;
    for (auto it = first; it != last + 1; ++it) {
        if (IsEntityEventOperation(*it)) continue;  // raised by a command inside a step
        if (it->rfind("cmd ", 0) != 0) operations.push_back(*it);
    }
    ASSERT_EQ(operations.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(operations[i], expected[i]) << "at " << i;
    // Counts on the menu's own bookkeeping: each operation that was begun has also been ended.
    EXPECT_TRUE(menu().OpenOperations().empty());
}

TEST_F(HostTest, FirstUpdateRunsOnceAfterThePlayerStateIsKnown) {
    BootReady();
    Frame();
    Frame();
    Frame();
    EXPECT_TRUE(hasFirstUpdated);

    // The texts are compared as the mod logs them, bare numbers included. Three frames have run,
    // so a count of one for each mark shows that the step does not repeat.
    const std::vector<std::string> marks = {
        "Corvane: first update",       "-1", "InventoryItemManager", "PoliceVehicles", "PoliceBases", "2", "3", "4",
        "Corvane: first update passed"};
    const auto texts = LogTexts();
    size_t searchFrom = 0;
    for (const auto& mark : marks) {
        EXPECT_EQ(CountLogged(mark), 1u) << mark;
        // Resumes at the line where the previous mark was found, so a mark that is logged too
        // early is not found and the order is checked along with the presence.
        const auto found = std::find(texts.begin() + static_cast<long>(searchFrom), texts.end(), mark);
        ASSERT_NE(found, texts.end()) << mark << " missing or out of order";
        searchFrom = static_cast<size_t>(found - texts.begin());
    }

    const auto& blocks = game().RequestedAnimationBlocks();
    EXPECT_EQ(blocks, (std::vector<std::string>{"GANGS", "POLICE", "MEDIC", "CRACK"}));
    // Four blocks, four requests over all three frames: later frames do not ask again.
    EXPECT_EQ(std::count_if(commands.begin(), commands.end(), [](const auto& c) { return c.opcode == 0x04ED; }), 4);

    // The position and vehicle commands of steps 3 and 4 run before the block requests of step 5,
    // which run inside the first-update operation.
    const auto& events = Events();
    const auto firstUpdate = std::find(events.begin(), events.end(), "begin 56006 Corvane_op_firstUpdate");
    const auto firstUpdateEnd = std::find(firstUpdate, events.end(), "end 56006");
    // Searches from the start of the recording and not from the first-update operation. The very
    // first request must then lie between that operation's begin and end, so one made earlier
    // would fail the comparison below.
    const auto firstBlock = FindPrefix(events, events.begin(), "cmd 04ED ");
    const auto vehicleTest = FindPrefix(events, events.begin(), "cmd 056E ");
    const auto position = FindPrefix(events, events.begin(), "cmd 04C4 ");
    ASSERT_NE(firstBlock, events.end());
    EXPECT_LT(position, vehicleTest);
    EXPECT_LT(vehicleTest, firstUpdate);
    EXPECT_LT(firstUpdate, firstBlock);
    EXPECT_LT(firstBlock, firstUpdateEnd);
}

TEST_F(HostTest, PlayerPositionIsRefreshedEveryReadyFrame) {
    BootReady();
    const int player = game().PlayerPed();
    game().SetPedPosition(player, emu::game::Vec3{123.0f, -456.0f, 12.5f});
    Frame();
    // Compared with where the game has the ped after the frame, not with the values set above, so
    // an adjustment by the game in between does not matter.
    const emu::game::Vec3 actual = game().PedPosition(player);
    EXPECT_FLOAT_EQ(g_playerPosition->x, actual.x);
    EXPECT_FLOAT_EQ(g_playerPosition->y, actual.y);
    EXPECT_FLOAT_EQ(g_playerPosition->z, actual.z);
}

TEST_F(HostTest, LastPlayerVehicleIsKeptAfterLeavingUntilTheVehicleIsGone) {
    BootReady();
    Frame();
    // -1 stands for no vehicle, which is the state until the player has sat in one.
    EXPECT_EQ(g_lastPlayerVehicle, -1);

    const int player = game().PlayerPed();
    const emu::game::Vec3 at = game().PedPosition(player);
    const int car = game().CreateVehicle(kCarModel, emu::game::Vec3{at.x + 3.0f, at.y, at.z}, 0.0f);
    ASSERT_GT(car, 0);
    game().PutPedInVehicle(player, car, 0);
    Frame();
    EXPECT_EQ(g_lastPlayerVehicle, car);

    // On foot the handle stays, and two frames are run so that a reset on the second one would
    // also be noticed.
    game().RemovePedFromVehicle(player);
    Frame();
    Frame();
    EXPECT_EQ(g_lastPlayerVehicle, car);

    // The game no longer knows the car, and a single frame is enough for the handle to go back to
    // -1.
    game().DeleteVehicle(car);
    Frame();
    EXPECT_EQ(g_lastPlayerVehicle, -1);
}

TEST_F(HostTest, QueuedPedsAndVehiclesAreDeletedOnceAtTheEndOfTheFrame) {
    BootReady();
    Frame();
    const emu::game::Vec3 at = game().PedPosition(game().PlayerPed());
    const int ped = game().CreatePed(4, kPedModel, emu::game::Vec3{at.x + 4.0f, at.y, at.z});
    const int car = game().CreateVehicle(kCarModel, emu::game::Vec3{at.x - 6.0f, at.y, at.z}, 0.0f);
    Frame();  // the game reports both
    ASSERT_NE(Peds::GetPed(ped), nullptr);
    ASSERT_NE(Vehicles::GetVehicle(car), nullptr);

    // Creating and reporting the two left records of their own. Clearing both lists makes the
    // counts and positions below refer to the deleting frame alone.
    commands.clear();
    Events().clear();
    // Both handles are queued twice on purpose: several parts of the mod may ask for the same
    // deletion in one frame, and the second entry has to be harmless.
    g_pedsToDestroy = {ped, ped};
    g_vehiclesToDestroy = {car, car};
    Frame();

    EXPECT_FALSE(game().PedExists(ped));
    EXPECT_FALSE(game().VehicleExists(car));
    EXPECT_EQ(Peds::GetPed(ped), nullptr);
    EXPECT_EQ(Vehicles::GetVehicle(car), nullptr);
    // Counts by full bytes, so exactly one delete command went to this handle however often it was
    // queued.
    EXPECT_EQ(CountCommandBytes(CommandHex(0x009B, ped)), 1u);
    EXPECT_EQ(CountCommandBytes(CommandHex(0x00A6, car)), 1u);
    EXPECT_TRUE(g_pedsToDestroy.empty());
    EXPECT_TRUE(g_vehiclesToDestroy.empty());

    // The deletions ran inside their own steps, after every other update of the frame.
    const auto& events = Events();
    // Each deletion must fall after the begin of its own step, and the peds must be done before
    // the vehicle step starts. As these are the last two steps, other updates of the frame can
    // still use the handles.
    const auto deletePed = FindPrefix(events, events.begin(), "cmd 009B ");
    const auto deleteCar = FindPrefix(events, events.begin(), "cmd 00A6 ");
    const auto pedStep = std::find(events.begin(), events.end(), "begin 56023 Corvane_op_destroyPeds");
    const auto carStep = std::find(events.begin(), events.end(), "begin 56024 Corvane_op_destroyVehicles");
    EXPECT_LT(pedStep, deletePed);
    EXPECT_LT(deletePed, carStep);
    EXPECT_LT(carStep, deleteCar);
    // Both queued entries were looked at; only the first found the ped.
    const std::string pedTest = "cmd 056D " + CommandHex(0x056D, ped);
    // The range from one step's begin to the next holds just the ped step. Two existence tests for
    // one delete show that the queue tests each entry right before acting and not once in advance.
    EXPECT_EQ(std::count(pedStep, carStep, pedTest), 2);
}

TEST_F(HostTest, QueuedHandleThatIsAlreadyGoneIsSkipped) {
    BootReady();
    Frame();
    // Neither handle belongs to anything in the game: one is a number no ped has here, the other
    // is the usual value for none.
    g_pedsToDestroy = {35000};
    g_vehiclesToDestroy = {-1};
    Frame();
    EXPECT_EQ(std::count_if(commands.begin(), commands.end(),
                            [](const auto& c) { return c.opcode == 0x009B || c.opcode == 0x00A6; }),
              0);
    // The queues are emptied even when nothing was deleted, so a dead handle is not tried again on
    // the next frame.
    EXPECT_TRUE(g_pedsToDestroy.empty());
    EXPECT_TRUE(g_vehiclesToDestroy.empty());
}

// ---- entity events ----

TEST_F(HostTest, EntityEventsFeedTheRegistriesInsideTheirOperations) {
    // Player-ready is never raised in this test: the registries follow the game from loading on,
    // not just once the player can act.
    Boot();
    const emu::game::Vec3 at = game().PedPosition(game().PlayerPed());
    const int ped = game().CreatePed(4, kPedModel, emu::game::Vec3{at.x + 2.0f, at.y, at.z});
    const int car = game().CreateVehicle(kCarModel, emu::game::Vec3{at.x + 8.0f, at.y, at.z}, 0.0f);
    Events().clear();
    emu::log::ClearLines();
    // Creating the entities does not notify the mod. The game reports them while it advances, so
    // this is the call that fills the registries.
    game().AdvanceFrame(33);

    ASSERT_NE(Peds::GetPed(ped), nullptr);
    EXPECT_EQ(Peds::GetPed(ped)->gamePed, game().PedObject(ped));
    ASSERT_NE(Vehicles::GetVehicle(car), nullptr);
    EXPECT_EQ(Vehicles::GetVehicle(car)->gameVehicle, game().VehicleObject(car));
    const auto& events = Events();
    EXPECT_NE(std::find(events.begin(), events.end(), "begin 56025 Corvane_op_onPedAdded"), events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), "begin 56027 Corvane_op_onVehicleAdded"), events.end());
    // Compares the two counts with each other and not with 1, because the game may report other
    // vehicles in the same frame. Each started addition must have finished.
    EXPECT_EQ(CountLogged("Vehicles: Adding vehicle"), CountLogged("Vehicles: vehicle added"));

    int destroyedSeen = 0;
    bool recordAliveDuringEvent = false;
    // Runs for all vehicles that go away, hence the test for this car. It looks the handle up from
    // inside the event to prove that the record is erased after the listeners ran, so they may
    // still read it.
    g_onVehicleDestroy.Add([&](int handle) {
        if (handle != car) return;
        ++destroyedSeen;
        recordAliveDuringEvent = Vehicles::GetVehicle(car) != nullptr;
    });
    Events().clear();
    emu::log::ClearLines();
    game().DeletePed(ped);
    game().DeleteVehicle(car);
    game().AdvanceFrame(33);

    EXPECT_EQ(Peds::GetPed(ped), nullptr);
    EXPECT_EQ(Vehicles::GetVehicle(car), nullptr);
    EXPECT_EQ(destroyedSeen, 1);
    EXPECT_TRUE(recordAliveDuringEvent);
    const auto texts = LogTexts();
    const auto removed = std::find(texts.begin(), texts.end(), "onVehicleRemoved()");
    ASSERT_NE(removed, texts.end());
    // The search starts at the event's own line, so the removal has to be logged after it.
    EXPECT_NE(std::find(removed, texts.end(), "Removing veh"), texts.end());
    EXPECT_EQ(CountLogged("onPedRemoved()"), 1u);
    EXPECT_NE(std::find(events.begin(), events.end(), "begin 56026 Corvane_op_onPedRemoved"), events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), "begin 56028 Corvane_op_onVehicleRemoved"), events.end());
    EXPECT_TRUE(menu().OpenOperations().empty());
}

TEST_F(HostTest, FailingHandlerIsLoggedAndItsOperationStillEnds) {
    Boot();
    // A handler that throws stands for any failing part of the mod. The exception must be caught
    // inside the mod, since it was called from the menu library's event.
    g_onVehicleDestroy.Add([](int) { throw std::runtime_error("boom"); });
    const emu::game::Vec3 at = game().PedPosition(game().PlayerPed());
    const int car = game().CreateVehicle(kCarModel, emu::game::Vec3{at.x + 8.0f, at.y, at.z}, 0.0f);
    game().AdvanceFrame(33);
    game().DeleteVehicle(car);
    game().AdvanceFrame(33);

    // The line joins the name of the operation and the text of the exception. That the operation
    // was closed as well is what the next line checks.
    EXPECT_EQ(CountLogged("Corvane_op_onVehicleRemoved failed: boom"), 1u);
    EXPECT_TRUE(menu().OpenOperations().empty());
    // TearDown checks that no exception reached the menu library.
}

// ---- markers ----

TEST(MarkerLookTest, FadesAndShrinksWithDistance) {
    struct Case {
        float distance;
        int colorAlpha;
        bool visible;
        int alpha;
        float size;
    };
    const Case cases[] = {
        {0.0f, 255, true, 255, 100.0f},   {15.0f, 255, true, 255, 51.25f}, {15.0f, 128, true, 128, 51.25f},
        {17.5f, 255, true, 127, 43.125f}, {17.5f, 100, true, 50, 43.125f}, {20.0f, 255, true, 0, 35.0f},
        {20.01f, 255, false, 0, 0.0f},    {35.0f, 255, false, 0, 0.0f},
    };
    for (const Case& c : cases) {
        const MarkerLook look = ComputeMarkerLook(c.distance, c.colorAlpha);
        EXPECT_EQ(look.visible, c.visible) << c.distance;
        // For a marker that is not visible the alpha and size carry no meaning, so they are not
        // compared.
        if (!c.visible) continue;
        EXPECT_EQ(look.alpha, c.alpha) << c.distance;
        EXPECT_NEAR(look.size, c.size, 1e-4) << c.distance;
    }
}

class MarkerTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        BootReady();
        // The frame is needed before the next line: it is the game update that fills in the
        // player's position.
        Frame();
        // A copy, so the distances are measured from one fixed point even if a later update
        // changes the global position.
        m_player = *g_playerPosition;
    }

    // A ped whose marker anchor (1.8 m above its feet) lies dx metres east of the player.
    Ped* TrackedPedAt(float dx, CRGBA color) {
        const int handle =
            game().CreatePed(4, kPedModel,
                             emu::game::Vec3{m_player.x + dx, m_player.y,
                                             m_player.z - 1.8f - emu::game::kPedBodyHeight});  // by its feet
        Peds::AddPed(handle, game().PedObject(handle));
        Ped* ped = Peds::GetPed(handle);
        ped->ShowBlip(color);
        return ped;
    }

    // Raises just the two drawing events, without advancing the game or updating the mod. It
    // begins a new menu frame first, so the sprites of an earlier draw in the same test are not
    // counted again.
    void DrawOnly() {
        menu().BeginFrame();
        menu().RaiseDraw();
        menu().RaisePostDrawRadar();
    }

    static std::vector<emu::menu::SpriteDraw> SpritesOf(const std::vector<emu::menu::SpriteDraw>& all,
                                                        const std::string& suffix) {
        std::vector<emu::menu::SpriteDraw> found;
        for (const auto& sprite : all) {
            // The length is tested first because the subtraction is unsigned and would wrap for a
            // path shorter than the suffix. Suffixes are used as the data root varies, and the
            // slash before circle.png keeps big_circle.png from matching.
            if (sprite.texturePath.size() >= suffix.size() &&
                sprite.texturePath.compare(sprite.texturePath.size() - suffix.size(), suffix.size(), suffix) == 0) {
                found.push_back(sprite);
            }
        }
        return found;
    }

    CVector m_player;
};

TEST_F(MarkerTest, PedMarkerFadesBeyondFifteenMetresAndIsCentredOnItsAnchor) {
    // Halfway between 15 m and 20 m, so the alpha is cut to 127 while the size is 43.125.
    Ped* ped = TrackedPedAt(17.5f, CRGBA(255, 0, 0, 255));
    DrawOnly();

    const auto blips = SpritesOf(menu().Sprites(), "/assets/blip.png");
    ASSERT_EQ(blips.size(), 1u);
    const CVector p = ped->GetPosition();
    const MenuPoint centre = menu().WorldToScreen(1, p.x, p.y, p.z + 1.8f);
    EXPECT_EQ(blips[0].color.r, 255);
    EXPECT_EQ(blips[0].color.g, 0);
    EXPECT_EQ(blips[0].color.a, 127);
    EXPECT_NEAR(blips[0].w, 43.125f, 0.01f);
    EXPECT_EQ(blips[0].w, blips[0].h);
    // A sprite is placed by its top left corner, so half its size is taken off the projected
    // anchor to centre it.
    EXPECT_NEAR(blips[0].x, centre.x - blips[0].w / 2.0f, 0.01f);
    EXPECT_NEAR(blips[0].y, centre.y - blips[0].h / 2.0f, 0.01f);

    const auto dots = SpritesOf(menu().RadarSprites(), "/assets/map/circle.png");
    ASSERT_EQ(dots.size(), 1u);
    float radarX = 0.0f, radarY = 0.0f;
    game().WorldToRadar(p.x, p.y, radarX, radarY);
    // On the radar the expected position is the projected point itself, with no half size taken
    // off. The dot also keeps the full alpha of 255 while the marker in the world has faded.
    EXPECT_FLOAT_EQ(dots[0].x, radarX);
    EXPECT_FLOAT_EQ(dots[0].y, radarY);
    EXPECT_EQ(dots[0].w, 14.0f);
    EXPECT_EQ(dots[0].h, 14.0f);
    EXPECT_EQ(dots[0].color.ToInt(), CRGBA(255, 0, 0, 255).ToInt());
}

TEST_F(MarkerTest, NearPedKeepsFullAlphaAndFarPedGetsOnlyItsRadarDot) {
    TrackedPedAt(10.0f, CRGBA(0, 0, 255, 200));
    TrackedPedAt(25.0f, CRGBA(0, 255, 0, 255));
    // The nearest of the three, so distance cannot be why it is missing: hiding the blip takes
    // away both the marker and the radar dot.
    Ped* hidden = TrackedPedAt(5.0f, CRGBA(9, 9, 9, 255));
    hidden->HideBlip();
    DrawOnly();

    const auto blips = SpritesOf(menu().Sprites(), "/assets/blip.png");
    ASSERT_EQ(blips.size(), 1u);
    EXPECT_EQ(blips[0].color.ToInt(), CRGBA(0, 0, 255, 200).ToInt());
    // At 10 m this is 67.5, and the alpha of 200 is unchanged because fading begins at 15 m.
    EXPECT_NEAR(blips[0].w, (1.0f - 0.65f * 10.0f / 20.0f) * 100.0f, 0.01f);
    EXPECT_EQ(SpritesOf(menu().RadarSprites(), "/assets/map/circle.png").size(), 2u);
}

TEST_F(MarkerTest, PedInAVehicleGetsNoMarkerButTheVehicleDoesWithItsOccupantsColour) {
    Ped* driver = TrackedPedAt(6.0f, CRGBA(0, 255, 0, 255));
    // A vehicle's anchor lies 2.2 m above its position, against 1.8 m for a ped, so the car is
    // lowered by that much to bring its marker level with the player.
    const int car =
        game().CreateVehicle(kCarModel, emu::game::Vec3{m_player.x + 6.0f, m_player.y, m_player.z - 2.2f}, 0.0f);
    game().AdvanceFrame(33);  // reports the car
    game().PutPedInVehicle(driver->ref, car, 0);
    Vehicle* vehicle = Vehicles::GetVehicle(car);
    ASSERT_NE(vehicle, nullptr);
    vehicle->ShowBlip(CRGBA(0, 0, 255, 255));
    DrawOnly();

    const auto blips = SpritesOf(menu().Sprites(), "/assets/blip.png");
    // The driver and the car both have a blip switched on, yet one marker is drawn. It is the
    // car's, in the green of its driver and not in the blue it was given.
    ASSERT_EQ(blips.size(), 1u);
    EXPECT_EQ(blips[0].color.ToInt(), CRGBA(0, 255, 0, 255).ToInt());
    const CVector p = vehicle->GetPosition();
    const MenuPoint centre = menu().WorldToScreen(1, p.x, p.y, p.z + 2.2f);
    EXPECT_NEAR(blips[0].x + blips[0].w / 2.0f, centre.x, 0.01f);
    EXPECT_NEAR(blips[0].y + blips[0].h / 2.0f, centre.y, 0.01f);

    const auto dots = SpritesOf(menu().RadarSprites(), "/assets/map/circle.png");
    ASSERT_EQ(dots.size(), 1u);
    // A vehicle's dot is 20 wide where a ped's is 14, which shows that the one dot belongs to the
    // car.
    EXPECT_EQ(dots[0].w, 20.0f);
    EXPECT_EQ(dots[0].color.ToInt(), CRGBA(0, 255, 0, 255).ToInt());

    // Empty, the vehicle shows its own colour.
    game().RemovePedFromVehicle(driver->ref);
    // Back on foot the driver would get a marker of his own again, which would make two, so it is
    // hidden to leave the car's alone.
    driver->HideBlip();
    DrawOnly();
    const auto own = SpritesOf(menu().Sprites(), "/assets/blip.png");
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].color.ToInt(), CRGBA(0, 0, 255, 255).ToInt());

    // A driver-owner showing a blip lends the vehicle its colour even while outside it.
    Ped* owner = TrackedPedAt(30.0f, CRGBA(200, 100, 0, 255));
    // Sets the owner on the record directly and nobody sits in the car. At 30 m the owner is too
    // far away for a marker of his own, but lending the colour depends on his blip being on and
    // not on the distance.
    vehicle->driverOwner = owner->ref;
    EXPECT_EQ(vehicle->GetBlipColor().ToInt(), CRGBA(200, 100, 0, 255).ToInt());
    owner->HideBlip();
    EXPECT_EQ(vehicle->GetBlipColor().ToInt(), CRGBA(0, 0, 255, 255).ToInt());
}

// ---- widgets and windows ----

struct WidgetCase {
    // The settings field is the whole text of settings.ini, and an empty one means that no file is
    // written. x0 and y0 are the corner the layout starts from, not the place of the first widget
    // shown.
    const char* name;
    std::string settings;
    float x0;
    float y0;
};

// HostTest is already a GoogleTest fixture, so the parameter comes from WithParamInterface.
// TestWithParam would bring in a second Test base.
class StartWidgetsTest : public HostTest, public ::testing::WithParamInterface<WidgetCase> {};

// The three widgets share one row with a step of 170: pullover at x0, radio at x0 + 170, vest at
// x0 + 340. With the default start of 450 the vest sits at 790. Tapping the vest removes it and
// adds the other two, in that order.
TEST_P(StartWidgetsTest, VestWidgetTurnsIntoPulloverAndRadioWidgets) {
    const WidgetCase& c = GetParam();
    if (!c.settings.empty()) WriteSettings(c.settings);
    BootReady();
    const std::string widgets = GetModAssetPath("widgets/");

    // Removed widgets stay in the menu's list with a flag, so they are filtered out before
    // counting.
    auto live = [] {
        std::vector<emu::menu::WidgetView> views;
        for (const auto& view : menu().Widgets()) {
            if (!view.removed) views.push_back(view);
        }
        return views;
    };
    auto vest = live();
    ASSERT_EQ(vest.size(), 1u);
    EXPECT_EQ(vest[0].texturePath, widgets + "widget_vest.png");
    EXPECT_EQ(vest[0].label, "");
    EXPECT_FLOAT_EQ(vest[0].x, c.x0 + 340.0f);
    EXPECT_FLOAT_EQ(vest[0].y, c.y0);
    EXPECT_FLOAT_EQ(vest[0].size, 150.0f);

    ASSERT_TRUE(menu().TapWidget(vest[0].id));
    const auto after = live();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].texturePath, widgets + "widget_pullover.png");
    EXPECT_FLOAT_EQ(after[0].x, c.x0);
    EXPECT_FLOAT_EQ(after[0].y, c.y0);
    EXPECT_EQ(after[1].texturePath, widgets + "widget_radio.png");
    EXPECT_FLOAT_EQ(after[1].x, c.x0 + 170.0f);
    EXPECT_FLOAT_EQ(after[1].y, c.y0);
    EXPECT_FLOAT_EQ(after[1].size, 150.0f);
    // The on-duty equipment step ran: the wanted level is switched off first.
    ASSERT_FALSE(commands.empty());
    // No frame has run in this test, so the first command recorded is the first one caused by the
    // tap.
    EXPECT_EQ(commands[0].opcode, 0x01F0);
}

// The second row moves the start to 100, 300 through the settings, so offsets that ignored the
// configured position would fail it.
INSTANTIATE_TEST_SUITE_P(
    Host, StartWidgetsTest,
    ::testing::Values(WidgetCase{"DefaultPosition", "", 450.0f, 50.0f},
                      WidgetCase{"PositionFromSettings", "[widgets]\nposition_x = 100\nposition_y = 300\n", 100.0f,
                                 300.0f}),
    [](const ::testing::TestParamInfo<WidgetCase>& testCase) { return std::string(testCase.param.name); });

// A save loaded later raises player-ready again: going on duty happens once a session.
TEST_F(HostTest, AnotherPlayerReadyAddsNoSecondSetOfWidgets) {
    // Player-ready is raised a second time in both states: while the vest is still waiting to be
    // tapped, and after it has been replaced by the duty widgets. Neither may bring a second set.
    BootReady();
    auto liveWithTexture = [](const std::string& name) {
        size_t count = 0;
        for (const auto& view : menu().Widgets()) {
            const std::string& path = view.texturePath;
            // The start widgets are the large ones; the peds' tap buttons share the pullover picture.
            if (!view.removed && view.size == 150.0f && path.size() >= name.size() &&
                path.compare(path.size() - name.size(), name.size(), name) == 0)
                ++count;
        }
        return count;
    };
    menu().RaisePlayerReady();
    Frame();
    EXPECT_EQ(liveWithTexture("widget_vest.png"), 1u) << "before going on duty";

    int vest = -1;
    for (const auto& view : menu().Widgets())
        if (!view.removed && view.texturePath.find("widget_vest.png") != std::string::npos) vest = view.id;
    ASSERT_TRUE(menu().TapWidget(vest));
    menu().RaisePlayerReady();
    Frame();
    // The vest must not come back, which would let the player go on duty again.
    EXPECT_EQ(liveWithTexture("widget_vest.png"), 0u) << "after going on duty";
    EXPECT_EQ(liveWithTexture("widget_pullover.png"), 1u);
    EXPECT_EQ(liveWithTexture("widget_radio.png"), 1u);
    EXPECT_TRUE(g_playerReady);
}

TEST_F(HostTest, WindowsOpenAtTheDefaultPositionWithTheBlueHeader) {
    Boot();
    // The caller gives the title, the name used to find the window again, and the width. The
    // position and the header colour come from the function itself.
    IWindow* window = CreatePM_Window("A title", "SomeWindow", 800.0f);
    ASSERT_NE(window, nullptr);
    emu::menu::WindowView view;
    ASSERT_TRUE(menu().FindWindow("SomeWindow", view));
    EXPECT_EQ(view.title, "A title");
    EXPECT_FLOAT_EQ(view.x, 1200.0f);
    EXPECT_FLOAT_EQ(view.y, 540.0f);
    EXPECT_FLOAT_EQ(view.width, 800.0f);
    EXPECT_EQ(view.headerColor.ToInt(), CRGBA(0, 150, 255, 255).ToInt());
}

TEST_F(HostTest, ModFolderIsCreatedUnderTheDataRoot) {
    const std::string root = std::string(aml->GetDataPath());
    // The returned path ends in a slash, so a file name can be added directly. Asking for the path
    // also creates the folder and its assets folder, which the next check relies on.
    EXPECT_EQ(GetModFolder("someMod"), root + "/mods/data/someMod/");
    EXPECT_TRUE(fs::is_directory(root + "/mods/data/someMod/assets"));
    EXPECT_EQ(GetModAssetPath("blip.png"), root + "/mods/data/corvaneTrell/assets/blip.png");
    EXPECT_TRUE(fs::is_directory(root + "/mods/data/corvaneTrell/assets"));
}

// ---- logger ----

TEST(LoggerTest, FormatsCutsAndForwardsEachLine) {
    // Static, so the callback can reach it without capturing anything. It keeps its content when
    // the test is repeated in one process, hence the clearing.
    static std::vector<std::pair<int, std::string>> forwarded;
    forwarded.clear();
    emu::log::ClearLines();
    Logger local;
    local.SetMessageCallback([](eLogPrio priority, const char* text) { forwarded.emplace_back(priority, text); });

    local.Info("speed %d km/h", 80);
    local.Error("%s", "bad");
    // A condition that holds writes nothing. With this call silent, the five calls make four
    // lines, and the failed one is logged with priority 7.
    local.If(true, "never");
    local.If(false, "check %d failed", 3);
    local.Info("%s", std::string(3000, 'x').c_str());

    const auto& lines = emu::log::Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].tag, "AML Mod");
    EXPECT_EQ(lines[0].priority, 4);
    EXPECT_EQ(lines[0].text, "speed 80 km/h");
    EXPECT_EQ(lines[1].priority, 6);
    EXPECT_EQ(lines[2].priority, 7);
    EXPECT_EQ(lines[2].text, "check 3 failed");
    // 3000 characters are cut to 2047 without an error. The callback below receives the cut text
    // and not the full one.
    EXPECT_EQ(lines[3].text, std::string(2047, 'x'));
    ASSERT_EQ(forwarded.size(), 4u);
    EXPECT_EQ(forwarded[1], (std::pair<int, std::string>{6, "bad"}));
    EXPECT_EQ(forwarded[3].second.size(), 2047u);
}

TEST(LoggerTest, TagAndOutputSwitchReportToTheirCallbacks) {
    // Static for the same reason as in the test above: the callbacks capture nothing.
    static std::string tagBeforeCopy;
    static std::string tagOffered;
    static std::vector<bool> toggles;
    toggles.clear();
    emu::log::ClearLines();
    Logger local;
    local.SetTagCallback([](Logger* source, const char* tag) {
        // Reads the tag from inside the callback to pin the order: the callback runs before the
        // new tag is stored, so the logger still answers with the old one.
        tagBeforeCopy = source->GetTag();
        tagOffered = tag;
    });
    local.SetToggleCallback([](bool enabled) { toggles.push_back(enabled); });

    const std::string longTag(40, 't');
    local.SetTag(longTag.c_str());
    EXPECT_EQ(tagBeforeCopy, "AML Mod");
    // The callback is offered the full 40 characters, while the logger keeps the first 30.
    EXPECT_EQ(tagOffered, longTag);
    EXPECT_EQ(std::string(local.GetTag()), std::string(30, 't'));

    local.ToggleOutput(false);
    // Switching to the state it already has does not call back, so three switches give two
    // reports.
    local.ToggleOutput(false);
    local.Info("silent");
    local.ToggleOutput(true);
    local.Info("heard");
    EXPECT_EQ(toggles, (std::vector<bool>{false, true}));
    // The line written while the output was off is dropped and not kept for later.
    ASSERT_EQ(emu::log::Lines().size(), 1u);
    EXPECT_EQ(emu::log::Lines()[0].text, "heard");
    EXPECT_EQ(emu::log::Lines()[0].tag, std::string(30, 't'));
}

TEST_F(HostTest, LogLinesReachTheDebugOutputWithThePrefixOnceTheMenuIsThere) {
    Boot();
    logger->Info("%s", std::string(3000, 'y').c_str());
    ASSERT_FALSE(menu().DebugLines().empty());
    // The cut applies to the message before the prefix is put in front, so the forwarded text is 9
    // + 2047 = 2056 characters long.
    EXPECT_EQ(menu().DebugLines().back(), "Corvane: " + std::string(2047, 'y'));
}

// ---- mod info ----

TEST(ModInfoTest, LoaderSeesTheFilledRecord) {
    ModInfoRecord* info = __GetModInfo();
    // The exported function hands out the mod's own record and not a copy.
    ASSERT_EQ(info, modinfo);
    EXPECT_STREQ(info->name, "Corvane Trell");
    EXPECT_STREQ(info->version, "1.1.0");
    EXPECT_EQ(info->major, 1);
    EXPECT_EQ(info->minor, 1);
    EXPECT_EQ(info->revision, 0);
    EXPECT_EQ(info->build, 0);
    EXPECT_GT(std::strlen(info->id), 0u);
    // The id must contain no capital letters. FillModInfo lowers them, as the test below shows.
    for (const char* c = info->id; *c; ++c) EXPECT_FALSE(*c >= 'A' && *c <= 'Z') << info->id;
    EXPECT_GT(std::strlen(info->author), 0u);
}

TEST(ModInfoTest, VersionNumbersAndCutTexts) {
    struct Case {
        const char* version;
        uint16_t major, minor, revision, build;
    };
    // Up to four numbers separated by dots are read, and those that are absent become 0. A part
    // that is not a number counts as 0 as well: "3.x" gives 3, 0, 0, 0 and "4.5.beta" gives 4, 5,
    // 0, 0.
    const Case cases[] = {
        {"1.1.0", 1, 1, 0, 0}, {"1.2.3.4", 1, 2, 3, 4}, {"2.5", 2, 5, 0, 0},      {"7", 7, 0, 0, 0},
        {"3.x", 3, 0, 0, 0},   {"", 0, 0, 0, 0},        {"4.5.beta", 4, 5, 0, 0},
    };
    for (const Case& c : cases) {
        ModInfoRecord record;
        // Filling the record with a non-zero pattern first means that a field left untouched would
        // read 32639 and not a 0 that happens to be right.
        std::memset(&record, 0x7F, sizeof(record));
        FillModInfo(record, "x", "y", c.version, "z");
        EXPECT_EQ(record.major, c.major) << c.version;
        EXPECT_EQ(record.minor, c.minor) << c.version;
        EXPECT_EQ(record.revision, c.revision) << c.version;
        EXPECT_EQ(record.build, c.build) << c.version;
    }

    ModInfoRecord record;
    const std::string longName(100, 'n');
    FillModInfo(record, "Com.EXAMPLE.Some_Mod", longName.c_str(), "1.0", "Author");
    EXPECT_STREQ(record.id, "com.example.some_mod");
    // A name of 100 characters is cut to 47, and the terminator stands at index 47.
    EXPECT_EQ(std::string(record.name), std::string(47, 'n'));
    EXPECT_EQ(record.name[47], '\0');
    EXPECT_STREQ(record.author, "Author");
}

// ---- registries ----

TEST(EventListenerTest, EmitsToThoseRegisteredBeforeInOrderAndHonoursRemoval) {
    E_EventListener<int> event;
    std::vector<std::string> calls;
    // Declared ahead of the listeners because these capture the ids by reference, and the ids are
    // known once Add has returned.
    int second = 0;
    int third = 0;
    event.Add([&](int value) {
        calls.push_back("first " + std::to_string(value));
        event.Add([&](int v) { calls.push_back("late " + std::to_string(v)); });
        event.Remove(third);
    });
    second = event.Add([&](int value) {
        calls.push_back("second " + std::to_string(value));
        event.Remove(second);  // a listener may take itself out while it runs
    });
    third = event.Add([&](int value) { calls.push_back("third " + std::to_string(value)); });

    event.Emit(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "second 1"}));
    calls.clear();
    event.Emit(2);
    // Another late listener is added during this round and again does not run in it. Removing the
    // third a second time has no effect.
    EXPECT_EQ(calls, (std::vector<std::string>{"first 2", "late 2"}));
    event.Remove(12345);  // unknown ids change nothing
    // What remains is the first listener and the two late ones, one added in each round.
    EXPECT_EQ(event.Count(), 3u);
}

TEST_F(HostTest, PedRegistryKeepsOneRecordPerHandleAndValidatesAgainstTheGame) {
    Boot();
    const emu::game::Vec3 at = game().PedPosition(game().PlayerPed());
    const int first = game().CreatePed(4, kPedModel, emu::game::Vec3{at.x + 3.0f, at.y, at.z});
    const int second = game().CreatePed(4, kPedModel, emu::game::Vec3{at.x + 5.0f, at.y, at.z});

    int marker = 0;
    Peds::AddPed(first, &marker);
    Peds::AddPed(first, game().PedObject(first));
    ASSERT_NE(Peds::GetPed(first), nullptr);
    EXPECT_EQ(Peds::GetPed(first)->gamePed, &marker);

    // RegisterPed differs from AddPed: it finds the game object by itself and returns the new
    // record, or null when the handle is already known.
    EXPECT_EQ(Peds::RegisterPed(first), nullptr);
    Ped* registered = Peds::RegisterPed(second);
    ASSERT_NE(registered, nullptr);
    EXPECT_EQ(registered->gamePed, game().PedObject(second));
    EXPECT_EQ(Peds::GetPed(-1), nullptr);
    EXPECT_EQ(Peds::GetPed(34000), nullptr);

    // Has the handle of a registered ped but is not the record the registry holds. Validity goes
    // by the record itself, so a matching handle is not enough.
    Ped stranger(second, nullptr);
    EXPECT_FALSE(Peds::IsValid(nullptr));
    EXPECT_FALSE(Peds::IsValid(&stranger));
    EXPECT_TRUE(Peds::IsValid(registered));
    game().DeletePed(second);
    // No frame has run since the deletion, so the record is still registered and the pointer may
    // be used. It is invalid because the game no longer has the ped.
    EXPECT_FALSE(Peds::IsValid(registered));

    // Stored by value, so erasing from it leaves the registry as it was.
    std::map<int, Ped*> copy = Peds::GetPedsMap();
    copy.erase(first);
    EXPECT_NE(Peds::GetPed(first), nullptr);
    Peds::RemovePed(first);
    // Removing a handle that is already gone does nothing.
    Peds::RemovePed(first);
    EXPECT_EQ(Peds::GetPed(first), nullptr);
}

TEST_F(HostTest, VehicleRegistryLogsARepeatedAddAndKeepsTheFirstRecord) {
    Boot();
    const emu::game::Vec3 at = game().PedPosition(game().PlayerPed());
    const int car = game().CreateVehicle(kCarModel, emu::game::Vec3{at.x + 9.0f, at.y, at.z}, 0.0f);
    game().AdvanceFrame(33);
    Vehicle* record = Vehicles::GetVehicle(car);
    ASSERT_NE(record, nullptr);
    emu::log::ClearLines();

    // The null object would show if the record were replaced. The existing record stays and the
    // refusal is logged, where the ped registry in the test above keeps its first record in the
    // same way.
    Vehicles::AddVehicle(car, nullptr);
    EXPECT_EQ(Vehicles::GetVehicle(car), record);
    EXPECT_EQ(LogTexts(), std::vector<std::string>{"Vehicles: could not add vehicle. aready exists"});
    // The car was registered when the game reported it, so registering it again yields null, as
    // for peds.
    EXPECT_EQ(Vehicles::RegisterVehicle(car), nullptr);
    EXPECT_TRUE(Vehicles::IsValid(record));
    EXPECT_EQ(Vehicles::GetVehicle(-5), nullptr);

    game().DeleteVehicle(car);
    // As with peds, the record outlives the car until the game reports the removal, and asking the
    // game is what makes it invalid in between.
    EXPECT_FALSE(Vehicles::IsValid(record));
}

}  // namespace
