// The stand-in game: its script machine is driven here with command bytes built by hand, apart
// from the mod's encoder, so that a mistake on either side cannot be shared by both.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "emulator/game/game.h"

namespace {

using emu::game::Game;
using emu::game::Vec3;

constexpr size_t kRecordSize = 304;
constexpr size_t kIpOffset = 32;
constexpr size_t kLocalsOffset = 108;
constexpr size_t kConditionOffset = 277;
constexpr size_t kBufferSize = 512;

// One command in the game's bytecode, written out byte by byte.
class Bytes {
public:
    explicit Bytes(uint16_t opcode) { Word(opcode); }
    Bytes& Int(int32_t value) {
        m_bytes.push_back(0x01);
        Raw(&value, 4);
        return *this;
    }
    Bytes& Float(float value) {
        m_bytes.push_back(0x06);
        Raw(&value, 4);
        return *this;
    }
    Bytes& Text(const std::string& text) {
        m_bytes.push_back(0x0E);
        m_bytes.push_back(static_cast<uint8_t>(text.size()));
        Raw(text.data(), text.size());
        return *this;
    }
    Bytes& Result(uint16_t local) {
        m_bytes.push_back(0x03);
        Word(local);
        return *this;
    }
    Bytes& Byte(uint8_t value) {
        m_bytes.push_back(value);
        return *this;
    }
    const std::vector<uint8_t>& Data() const { return m_bytes; }

private:
    void Word(uint16_t value) {
        m_bytes.push_back(static_cast<uint8_t>(value));
        m_bytes.push_back(static_cast<uint8_t>(value >> 8));
    }
    void Raw(const void* data, size_t size) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        m_bytes.insert(m_bytes.end(), bytes, bytes + size);
    }
    std::vector<uint8_t> m_bytes;
};

std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (uint8_t byte : bytes) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}

using ProcessOneCommand = int8_t (*)(void*);

// Reaches the script machine the way the mod does: through the exported member function.
ProcessOneCommand BoundProcessOneCommand() {
    void* library = dlopen("libGTASA.so", RTLD_NOW | RTLD_NOLOAD);
    if (!library) return nullptr;
    return reinterpret_cast<ProcessOneCommand>(dlsym(library, "_ZN14CRunningScript17ProcessOneCommandEv"));
}

class GameTest : public ::testing::Test {
protected:
    void SetUp() override {
        game().Reset(7);
        game().SetCommandListener([this](const emu::game::CommandRecord& record) { commands.push_back(record); });
        // Exactly the callers' buffer size, so any read beyond it is caught by the sanitizers.
        buffer.reset(new uint8_t[kBufferSize]);
        std::memset(buffer.get(), 0, kBufferSize);
        std::memset(record, 0, sizeof record);
        process = BoundProcessOneCommand();
        ASSERT_NE(process, nullptr);
    }
    void TearDown() override { game().SetCommandListener(nullptr); }

    static Game& game() { return Game::Instance(); }

    int8_t Run(const Bytes& command) {
        const std::vector<uint8_t>& data = command.Data();
        std::memcpy(buffer.get(), data.data(), std::min(data.size(), kBufferSize));
        uint8_t* ip = buffer.get();
        std::memcpy(record + kIpOffset, &ip, sizeof ip);
        return process(record);
    }

    int32_t Local(int index) const {
        int32_t value;
        std::memcpy(&value, record + kLocalsOffset + 4 * index, 4);
        return value;
    }
    float LocalFloat(int index) const {
        float value;
        std::memcpy(&value, record + kLocalsOffset + 4 * index, 4);
        return value;
    }
    void SetLocal(int index, int32_t value) { std::memcpy(record + kLocalsOffset + 4 * index, &value, 4); }
    uint8_t Condition() const { return record[kConditionOffset]; }

    // Runs a command that must succeed and returns its first result.
    int32_t RunForResult(const Bytes& command) {
        EXPECT_EQ(Run(command), 0);
        EXPECT_TRUE(game().ProtocolErrors().empty()) << game().ProtocolErrors().back().reason;
        return Local(0);
    }
    bool RunForCondition(const Bytes& command) {
        EXPECT_EQ(Run(command), 0);
        EXPECT_TRUE(game().ProtocolErrors().empty()) << game().ProtocolErrors().back().reason;
        return Condition() != 0;
    }

    int CreatePed(int model, Vec3 at) {
        Run(Bytes(0x0247).Int(model));
        Run(Bytes(0x03AC));
        return RunForResult(Bytes(0x009A).Int(4).Int(model).Float(at.x).Float(at.y).Float(at.z).Result(0));
    }
    int CreateCar(int model, Vec3 at) {
        Run(Bytes(0x0247).Int(model));
        Run(Bytes(0x03AC));
        return RunForResult(Bytes(0x00A5).Int(model).Float(at.x).Float(at.y).Float(at.z).Result(0));
    }

    alignas(8) uint8_t record[kRecordSize];
    std::unique_ptr<uint8_t[]> buffer;
    ProcessOneCommand process = nullptr;
    std::vector<emu::game::CommandRecord> commands;
};

class RecordingObserver : public emu::game::EntityObserver {
public:
    void OnPedAdded(void*, int handle) override { events.push_back("ped+" + std::to_string(handle)); }
    void OnPedRemoved(void*, int handle) override { events.push_back("ped-" + std::to_string(handle)); }
    void OnVehicleAdded(void*, int handle) override { events.push_back("car+" + std::to_string(handle)); }
    void OnVehicleRemoved(void*, int handle) override { events.push_back("car-" + std::to_string(handle)); }
    std::vector<std::string> events;
};

// ---- decoding ----

TEST_F(GameTest, WellKnownEncodingsDecodeToTheirArguments) {
    const Bytes playerChar = Bytes(0x01F5).Int(0).Result(0);
    ASSERT_EQ(Hex(playerChar.Data()), "F5010100000000030000");
    const int player = RunForResult(playerChar);
    EXPECT_EQ(player, game().PlayerPed());
    EXPECT_GT(player, 0);

    const Bytes animation = Bytes(0x04ED).Text("GANGS");
    ASSERT_EQ(Hex(animation.Data()), "ED040E0547414E4753");
    EXPECT_EQ(Run(animation), 0);
    ASSERT_EQ(game().RequestedAnimationBlocks(), std::vector<std::string>{"GANGS"});

    game().SetPedPosition(player, {10.5f, -20.25f, 13.0f});
    const Bytes offset = Bytes(0x04C4).Int(player).Float(0).Float(0).Float(0).Result(0).Result(1).Result(2);
    ASSERT_EQ(offset.Data().size(), 31u);
    EXPECT_EQ(Run(offset), 0);
    EXPECT_FLOAT_EQ(LocalFloat(0), 10.5f);
    EXPECT_FLOAT_EQ(LocalFloat(1), -20.25f);
    EXPECT_FLOAT_EQ(LocalFloat(2), 13.0f);
    EXPECT_TRUE(game().ProtocolErrors().empty());

    // The command log shows each command as it was read.
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].name, "GET_PLAYER_CHAR");
    EXPECT_EQ(commands[0].arguments, "player=0 -> ped=" + std::to_string(player));
    EXPECT_EQ(commands[0].bytesHex, "F5010100000000030000");
    EXPECT_TRUE(commands[0].hadEffect);
    EXPECT_EQ(commands[1].arguments, "block=\"GANGS\"");
    EXPECT_EQ(commands[2].opcode, 0x04C4);
    EXPECT_EQ(commands[2].arguments, "ped=" + std::to_string(player) +
                                         " dx=0.00 dy=0.00 dz=0.00 -> x=10.50 y=-20.25 z=13.00");
    EXPECT_EQ(commands[2].bytesHex, Hex(offset.Data()));
    EXPECT_EQ(game().CommandsExecuted(), 3u);
}

struct RefusedCase {
    const char* label;
    Bytes command;
    uint16_t opcode;
    const char* reasonPart;
    size_t bytesShown;   // how many of the command's bytes the error quotes
};

TEST_F(GameTest, MalformedCommandsAreRefusedWithTheirBytesAndRunNothing) {
    const int player = game().PlayerPed();
    const std::string longName(255, 'a');
    const std::vector<RefusedCase> cases = {
        {"wrong type code", Bytes(0x01B2).Int(player).Int(31).Float(800.0f), 0x01B2, "argument 3 has type code 0x06", 13},
        {"missing result", Bytes(0x01F5).Int(0).Int(0), 0x01F5, "result 1 missing", 8},
        {"result where a value belongs", Bytes(0x01B2).Int(player).Result(0).Int(5), 0x01B2, "unexpected result", 8},
        {"unknown opcode", Bytes(0x7FFE).Int(1), 0x7FFE, "unknown opcode", 2},
        {"local beyond the record", Bytes(0x0226).Int(player).Result(18), 0x0226, "local 18", 10},
        {"read past the buffer",
         Bytes(0x0812).Int(player).Text(longName).Text(longName).Float(4).Int(0).Int(0).Int(0).Int(0).Int(0), 0x0812,
         "past the 512-byte", 512},
    };
    for (const RefusedCase& refused : cases) {
        SCOPED_TRACE(refused.label);
        game().Reset(7);
        commands.clear();
        SetLocal(0, 77);
        record[kConditionOffset] = 9;

        EXPECT_EQ(Run(refused.command), -1);

        ASSERT_EQ(game().ProtocolErrors().size(), 1u);
        const emu::game::ProtocolError& error = game().ProtocolErrors()[0];
        EXPECT_EQ(error.opcode, refused.opcode);
        EXPECT_NE(error.reason.find(refused.reasonPart), std::string::npos) << error.reason;
        std::vector<uint8_t> shown(buffer.get(), buffer.get() + refused.bytesShown);
        EXPECT_EQ(error.bytesHex, Hex(shown));
        // Nothing ran: no results, no condition, no log entry, no weapon handed out.
        EXPECT_EQ(Local(0), 77);
        EXPECT_EQ(record[kConditionOffset], 9);
        EXPECT_TRUE(commands.empty());
        EXPECT_EQ(game().CommandsExecuted(), 0u);
        EXPECT_FALSE(game().PedHasWeapon(player, 31));
    }
}

TEST_F(GameTest, ResultsLandInTheLocalsTheyNameAndOthersStayUntouched) {
    const int player = game().PlayerPed();
    game().SetPedPosition(player, {1.0f, 2.0f, 3.0f});
    for (int i = 0; i < 18; ++i) SetLocal(i, 1000 + i);

    EXPECT_EQ(Run(Bytes(0x04C4).Int(player).Float(0).Float(0).Float(0).Result(5).Result(2).Result(17)), 0);

    EXPECT_FLOAT_EQ(LocalFloat(5), 1.0f);
    EXPECT_FLOAT_EQ(LocalFloat(2), 2.0f);
    EXPECT_FLOAT_EQ(LocalFloat(17), 3.0f);
    for (int i : {0, 1, 3, 4, 6, 16}) EXPECT_EQ(Local(i), 1000 + i) << "local " << i;
}

TEST_F(GameTest, ConditionByteFollowsTheTestAndItsNegation) {
    const int player = game().PlayerPed();
    EXPECT_TRUE(RunForCondition(Bytes(0x056D).Int(player)));
    EXPECT_FALSE(RunForCondition(Bytes(0x056D).Int(player + 1)));
    EXPECT_FALSE(RunForCondition(Bytes(0x056D).Int(-1)));
    // The top bit of the opcode negates the test.
    EXPECT_FALSE(RunForCondition(Bytes(0x856D).Int(player)));
    EXPECT_TRUE(RunForCondition(Bytes(0x00DF | 0x8000).Int(player)));
    // A command that is not a test leaves the flag cleared.
    record[kConditionOffset] = 1;
    EXPECT_FALSE(RunForCondition(Bytes(0x01F0).Int(0)));
}

TEST_F(GameTest, CommandsWithoutEffectValidateAnswerNothingAndAreCounted) {
    const int car = CreateCar(596, {0, 0, 13});
    SetLocal(0, 7);
    EXPECT_EQ(Run(Bytes(0x02E3).Int(car).Result(0)), 0);
    EXPECT_EQ(Local(0), 0);
    record[kConditionOffset] = 1;
    EXPECT_FALSE(RunForCondition(Bytes(0x0431).Int(car).Int(0)));
    EXPECT_EQ(Run(Bytes(0x02E3).Int(car).Result(0)), 0);

    const auto& withoutEffect = game().CommandsWithoutEffect();
    ASSERT_EQ(withoutEffect.count("GET_CAR_SPEED"), 1u);
    EXPECT_EQ(withoutEffect.at("GET_CAR_SPEED"), 2u);
    EXPECT_EQ(withoutEffect.at("IS_CAR_PASSENGER_SEAT_FREE"), 1u);
    EXPECT_EQ(withoutEffect.count("CREATE_CAR"), 0u);
    EXPECT_FALSE(commands.back().hadEffect);
    // They are still checked like every other command.
    EXPECT_EQ(Run(Bytes(0x02E3).Int(car).Int(0)), -1);
    EXPECT_EQ(game().ProtocolErrors().size(), 1u);
}

TEST_F(GameTest, CommandTableCoversTheIssuedCommandsInOrder) {
    const auto& table = Game::Commands();
    ASSERT_EQ(table.size(), 85u);
    for (size_t i = 1; i < table.size(); ++i) EXPECT_LT(table[i - 1].opcode, table[i].opcode);
    auto find = [&](uint16_t opcode) {
        for (const auto& entry : table) {
            if (entry.opcode == opcode) return entry;
        }
        return emu::game::CommandInfo{};
    };
    EXPECT_STREQ(find(0x009A).signature, "i i f f f -> r");
    EXPECT_STREQ(find(0x070A).signature, "i i f f f i i s s i");
    EXPECT_STREQ(find(0x0407).name, "GET_OFFSET_FROM_CAR_IN_WORLD_COORDS");
    EXPECT_TRUE(find(0x0248).condition);
    EXPECT_FALSE(find(0x0247).condition);
}

// ---- streaming ----

TEST_F(GameTest, RequestedModelsArriveAfterTheLatencyOrAtOnceWhenLoadedNow) {
    EXPECT_FALSE(RunForCondition(Bytes(0x0248).Int(280)));
    Run(Bytes(0x0247).Int(280));
    for (int frame = 1; frame < 3; ++frame) {
        game().AdvanceFrame(33);
        EXPECT_FALSE(RunForCondition(Bytes(0x0248).Int(280))) << "frame " << frame;
    }
    game().AdvanceFrame(33);
    EXPECT_TRUE(RunForCondition(Bytes(0x0248).Int(280)));

    game().SetModelLoadFrames(10);
    Run(Bytes(0x0247).Int(596));
    game().AdvanceFrame(33);
    EXPECT_FALSE(game().IsModelLoaded(596));
    EXPECT_TRUE(game().IsModelRequested(596));
    Run(Bytes(0x03AC));
    EXPECT_TRUE(RunForCondition(Bytes(0x0248).Int(596)));

    // Ids the game has no model for never arrive.
    for (int unknown : {3, 390, 25000, -1}) {
        Run(Bytes(0x0247).Int(unknown));
        Run(Bytes(0x03AC));
        for (int frame = 0; frame < 12; ++frame) game().AdvanceFrame(33);
        EXPECT_FALSE(RunForCondition(Bytes(0x0248).Int(unknown))) << "model " << unknown;
    }
}

TEST_F(GameTest, CreatingWithAnUnloadedModelIsRefusedAndChangesNothing) {
    const size_t pedsBefore = game().Peds().size();
    EXPECT_EQ(Run(Bytes(0x009A).Int(4).Int(80).Float(0).Float(0).Float(13).Result(0)), -1);
    EXPECT_EQ(Run(Bytes(0x00A5).Int(404).Float(0).Float(0).Float(13).Result(0)), -1);
    EXPECT_EQ(Run(Bytes(0x09C7).Int(0).Int(280)), -1);
    ASSERT_EQ(game().ProtocolErrors().size(), 3u);
    for (const auto& error : game().ProtocolErrors()) EXPECT_EQ(error.reason, "model not loaded");
    EXPECT_EQ(game().Peds().size(), pedsBefore);
    EXPECT_TRUE(game().Vehicles().empty());
    EXPECT_EQ(game().PlayerModel(), 0);

    Run(Bytes(0x0247).Int(280));
    Run(Bytes(0x03AC));
    EXPECT_EQ(Run(Bytes(0x09C7).Int(0).Int(280)), 0);
    EXPECT_EQ(game().PlayerModel(), 280);
}

// ---- handles and entity objects ----

TEST_F(GameTest, ReusedSlotsGetNewHandlesAndStaleHandlesResolveToNothing) {
    auto getPed = reinterpret_cast<void* (*)(int)>(dlsym(dlopen("libGTASA.so", RTLD_NOW | RTLD_NOLOAD), "_ZN6CPools6GetPedEi"));
    auto getPedRef = reinterpret_cast<int (*)(void*)>(
        dlsym(dlopen("libGTASA.so", RTLD_NOW | RTLD_NOLOAD), "_ZN6CPools9GetPedRefEP4CPed"));
    ASSERT_NE(getPed, nullptr);
    ASSERT_NE(getPedRef, nullptr);

    const int first = CreatePed(80, {0, 0, 13});
    void* firstObject = getPed(first);
    ASSERT_NE(firstObject, nullptr);
    EXPECT_EQ(getPedRef(firstObject), first);

    Run(Bytes(0x009B).Int(first));
    EXPECT_FALSE(RunForCondition(Bytes(0x056D).Int(first)));
    EXPECT_EQ(getPed(first), nullptr);

    const int second = CreatePed(80, {0, 0, 13});
    EXPECT_NE(second, first);
    EXPECT_EQ(second >> 8, first >> 8) << "the freed slot is taken again";
    EXPECT_EQ(getPed(second), firstObject);
    EXPECT_FALSE(RunForCondition(Bytes(0x056D).Int(first)));
    EXPECT_TRUE(RunForCondition(Bytes(0x056D).Int(second)));

    const int firstCar = CreateCar(596, {0, 0, 13});
    Run(Bytes(0x00A6).Int(firstCar));
    const int secondCar = CreateCar(596, {0, 0, 13});
    EXPECT_NE(secondCar, firstCar);
    EXPECT_FALSE(game().VehicleExists(firstCar));
    EXPECT_TRUE(game().VehicleExists(secondCar));

    // A stale handle is refused where the game would have crashed on it.
    EXPECT_EQ(Run(Bytes(0x0226).Int(first).Result(0)), -1);
    EXPECT_EQ(game().ProtocolErrors().back().reason, "no such ped");
}

TEST_F(GameTest, PedPoolHoldsOneHundredFortyWithHandlesBelowTheLimit) {
    Run(Bytes(0x0247).Int(80));
    Run(Bytes(0x03AC));
    int created = 1;   // the player
    int highest = game().PlayerPed();
    while (created < 140) {
        const int ped = RunForResult(Bytes(0x009A).Int(4).Int(80).Float(0).Float(0).Float(13).Result(0));
        highest = std::max(highest, ped);
        ++created;
    }
    EXPECT_LT(highest, 140 << 8);
    EXPECT_EQ(Run(Bytes(0x009A).Int(4).Int(80).Float(0).Float(0).Float(13).Result(0)), -1);
    EXPECT_EQ(game().ProtocolErrors().back().reason, "ped pool full");
}

TEST_F(GameTest, TheMatrixPositionRowIsTheEntityPosition) {
    const int ped = CreatePed(80, {100.0f, 200.0f, 13.0f});
    auto* object = static_cast<uint8_t*>(game().PedObject(ped));
    float* matrix;
    std::memcpy(&matrix, object + 24, sizeof matrix);
    ASSERT_NE(matrix, nullptr);
    EXPECT_FLOAT_EQ(matrix[12], 100.0f);
    EXPECT_FLOAT_EQ(matrix[13], 200.0f);
    EXPECT_FLOAT_EQ(matrix[14], 13.0f);

    matrix[12] = 150.0f;   // as the mod moves a ped
    Run(Bytes(0x04C4).Int(ped).Float(0).Float(0).Float(0).Result(0).Result(1).Result(2));
    EXPECT_FLOAT_EQ(LocalFloat(0), 150.0f);
    game().AdvanceFrame(33);
    EXPECT_FLOAT_EQ(game().PedPosition(ped).x, 150.0f);
    float simpleX;
    std::memcpy(&simpleX, object + 8, sizeof simpleX);
    EXPECT_FLOAT_EQ(simpleX, 150.0f);
}

TEST_F(GameTest, ObserverHearsOfEntitiesOnTheNextFrameAndNotOfShortLivedOnes) {
    RecordingObserver observer;
    game().SetEntityObserver(&observer);
    const int ped = CreatePed(80, {0, 0, 13});
    const int car = CreateCar(596, {0, 0, 13});
    EXPECT_TRUE(observer.events.empty()) << "nothing is raised inside a command";
    game().AdvanceFrame(33);
    EXPECT_EQ(observer.events, (std::vector<std::string>{"ped+" + std::to_string(ped), "car+" + std::to_string(car)}));

    observer.events.clear();
    const int brief = CreatePed(80, {0, 0, 13});
    Run(Bytes(0x009B).Int(brief));
    Run(Bytes(0x009B).Int(ped));
    Run(Bytes(0x00A6).Int(car));
    game().AdvanceFrame(33);
    EXPECT_EQ(observer.events, (std::vector<std::string>{"ped-" + std::to_string(ped), "car-" + std::to_string(car)}));
    game().SetEntityObserver(nullptr);
}

TEST_F(GameTest, ThePlayerStartsOnFootOnARoadAndCannotBeDeleted) {
    const int player = game().PlayerPed();
    const Vec3 start = game().PedPosition(player);
    const Vec3 node = game().NearestCarNode(start);
    EXPECT_FLOAT_EQ(start.x, node.x);
    EXPECT_FLOAT_EQ(start.y, node.y);
    EXPECT_NEAR(start.x, 2495.0f, 50.0f);
    EXPECT_NEAR(start.y, -1670.0f, 50.0f);
    EXPECT_FALSE(RunForCondition(Bytes(0x00DF).Int(player)));
    EXPECT_EQ(game().PlayerModel(), 0);
    EXPECT_EQ(Run(Bytes(0x009B).Int(player)), -1);
    EXPECT_TRUE(game().PedExists(player));
}

// ---- geometry ----

struct OffsetCase {
    float heading;
    Vec3 expected;   // from (1 right, 2 forward, 0.5 up) off (100, 200, 13)
};

TEST_F(GameTest, OffsetsTurnWithTheHeadingForPedsAndVehicles) {
    const std::vector<OffsetCase> cases = {
        {0.0f, {101.0f, 202.0f, 13.5f}},
        {90.0f, {98.0f, 201.0f, 13.5f}},     // facing west, right hand points north
        {180.0f, {99.0f, 198.0f, 13.5f}},
        {270.0f, {102.0f, 199.0f, 13.5f}},
        {-90.0f, {102.0f, 199.0f, 13.5f}},
    };
    const int ped = CreatePed(80, {100.0f, 200.0f, 13.0f});
    const int car = CreateCar(596, {100.0f, 200.0f, 13.0f});
    for (const OffsetCase& c : cases) {
        SCOPED_TRACE(c.heading);
        Run(Bytes(0x0173).Int(ped).Float(c.heading));
        Run(Bytes(0x04C4).Int(ped).Float(1).Float(2).Float(0.5f).Result(0).Result(1).Result(2));
        EXPECT_NEAR(LocalFloat(0), c.expected.x, 1e-3);
        EXPECT_NEAR(LocalFloat(1), c.expected.y, 1e-3);
        EXPECT_NEAR(LocalFloat(2), c.expected.z, 1e-3);

        game().SetVehicleHeading(car, c.heading);
        Run(Bytes(0x0407).Int(car).Float(1).Float(2).Float(0.5f).Result(0).Result(1).Result(2));
        EXPECT_NEAR(LocalFloat(0), c.expected.x, 1e-3);
        EXPECT_NEAR(LocalFloat(1), c.expected.y, 1e-3);
    }
    Run(Bytes(0x0173).Int(ped).Float(-90.0f));
    Run(Bytes(0x0172).Int(ped).Result(0));
    EXPECT_FLOAT_EQ(LocalFloat(0), 270.0f);
    EXPECT_TRUE(game().ProtocolErrors().empty());
}

struct NodeCase {
    Vec3 probe;
    Vec3 carNode;
    Vec3 pedNode;
};

TEST_F(GameTest, NodeQueriesFindTheNearestRoadAndPavementNodes) {
    const std::vector<NodeCase> cases = {
        {{2495.0f, -1670.0f, 13.0f}, {2500.0f, -1680.0f, 13.0f}, {2494.0f, -1680.0f, 13.0f}},
        {{130.0f, 47.0f, 20.0f}, {100.0f, 40.0f, 13.0f}, {106.0f, 40.0f, 13.0f}},
        {{47.0f, 130.0f, 0.0f}, {40.0f, 100.0f, 13.0f}, {40.0f, 106.0f, 13.0f}},
        {{-51.0f, -3.0f, 13.0f}, {-60.0f, 0.0f, 13.0f}, {-60.0f, -6.0f, 13.0f}},
        {{5000.0f, 4000.0f, 13.0f}, {3000.0f, 3000.0f, 13.0f}, {3000.0f, 2994.0f, 13.0f}},
    };
    for (const NodeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.probe.x << "," << c.probe.y);
        Run(Bytes(0x02C1).Float(c.probe.x).Float(c.probe.y).Float(c.probe.z).Result(0).Result(1).Result(2));
        EXPECT_FLOAT_EQ(LocalFloat(0), c.carNode.x);
        EXPECT_FLOAT_EQ(LocalFloat(1), c.carNode.y);
        EXPECT_FLOAT_EQ(LocalFloat(2), c.carNode.z);
        Run(Bytes(0x02C0).Float(c.probe.x).Float(c.probe.y).Float(c.probe.z).Result(0).Result(1).Result(2));
        EXPECT_FLOAT_EQ(LocalFloat(0), c.pedNode.x);
        EXPECT_FLOAT_EQ(LocalFloat(1), c.pedNode.y);
        EXPECT_FLOAT_EQ(LocalFloat(2), c.pedNode.z);
    }
}

TEST_F(GameTest, RadarSpaceIsTheOffsetFromThePlayerOverTwoHundredMetres) {
    using Transform = void (*)(float*, const float*);
    auto transform = reinterpret_cast<Transform>(dlsym(dlopen("libGTASA.so", RTLD_NOW | RTLD_NOLOAD),
                                                       "_ZN6CRadar35TransformRealWorldPointToRadarSpaceER9CVector2DRKS0_"));
    ASSERT_NE(transform, nullptr);
    const Vec3 player = game().PedPosition(game().PlayerPed());
    float out[2] = {9, 9};
    const float east[2] = {player.x + 200.0f, player.y};
    transform(out, east);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1], 0.0f);
    const float southWest[2] = {player.x - 50.0f, player.y - 100.0f};
    transform(out, southWest);
    EXPECT_FLOAT_EQ(out[0], -0.25f);
    EXPECT_FLOAT_EQ(out[1], -0.5f);
}

TEST_F(GameTest, CameraLooksAlongThePlayersHeading) {
    const int player = game().PlayerPed();
    game().SetPedPosition(player, {0, 0, 13});
    game().SetPedHeading(player, 90.0f);   // facing west
    game().AdvanceFrame(33);
    float x = 0, y = 0;
    ASSERT_TRUE(game().WorldToScreen({-20.0f, 0.0f, 13.0f}, x, y));
    EXPECT_NEAR(x, 960.0f, 1.0f);
    EXPECT_GT(y, 0.0f);
    EXPECT_LT(y, 1080.0f);
    ASSERT_TRUE(game().WorldToScreen({-20.0f, 5.0f, 13.0f}, x, y));   // north is to the right
    EXPECT_GT(x, 960.0f);
    ASSERT_TRUE(game().WorldToScreen({-20.0f, 0.0f, 20.0f}, x, y));
    EXPECT_LT(y, 540.0f);
    EXPECT_FALSE(game().WorldToScreen({20.0f, 0.0f, 13.0f}, x, y));
}

// ---- peds and vehicles ----

TEST_F(GameTest, WeaponsGoToTheirSlotsAndAddUpAmmunition) {
    const int player = game().PlayerPed();
    Run(Bytes(0x01B2).Int(player).Int(31).Int(800));
    Run(Bytes(0x01B2).Int(player).Int(31).Int(200));
    Run(Bytes(0x01B2).Int(player).Int(22).Int(200));
    Run(Bytes(0x01B2).Int(player).Int(10).Int(1));
    Run(Bytes(0x01B2).Int(player).Int(3).Int(1));

    struct SlotCase {
        int slot, type, ammo, model;
    };
    for (const SlotCase& c : {SlotCase{6, 31, 1000, 356}, SlotCase{3, 22, 200, 346}, SlotCase{11, 10, 1, 321},
                              SlotCase{2, 3, 1, 334}, SlotCase{1, 0, 0, 0}, SlotCase{13, 0, 0, 0}}) {
        SCOPED_TRACE(c.slot);
        Run(Bytes(0x04B8).Int(player).Int(c.slot).Result(0).Result(1).Result(2));
        EXPECT_EQ(Local(0), c.type);
        EXPECT_EQ(Local(1), c.ammo);
        EXPECT_EQ(Local(2), c.model);
    }
    // Another weapon of the same group takes the slot over.
    Run(Bytes(0x01B2).Int(player).Int(30).Int(50));
    EXPECT_FALSE(game().PedHasWeapon(player, 31));
    int ammo = 0;
    EXPECT_TRUE(game().PedHasWeapon(player, 30, &ammo));
    EXPECT_EQ(ammo, 50);
    EXPECT_TRUE(game().ProtocolErrors().empty());

    EXPECT_EQ(Run(Bytes(0x04B8).Int(player).Int(14).Result(0).Result(1).Result(2)), -1);
    EXPECT_EQ(Run(Bytes(0x04B8).Int(player).Int(0).Result(0).Result(1).Result(2)), -1);
    EXPECT_EQ(Run(Bytes(0x01B2).Int(player).Int(20).Int(1)), -1);
    EXPECT_EQ(game().ProtocolErrors().size(), 3u);
}

TEST_F(GameTest, ExplosionsHurtPedsByDistanceAndKillAtTheCentre) {
    const int atCentre = CreatePed(80, {0, 0, 13});
    const int halfway = CreatePed(80, {5, 0, 13});
    const int outside = CreatePed(80, {12, 0, 13});
    Run(Bytes(0x020C).Float(0).Float(0).Float(13).Int(0));
    ASSERT_EQ(game().Explosions().size(), 1u);
    EXPECT_TRUE(RunForCondition(Bytes(0x0118).Int(atCentre)));
    EXPECT_EQ(RunForResult(Bytes(0x0226).Int(atCentre).Result(0)), 0);
    EXPECT_FALSE(RunForCondition(Bytes(0x0118).Int(halfway)));
    EXPECT_EQ(RunForResult(Bytes(0x0226).Int(halfway).Result(0)), 50);
    EXPECT_EQ(RunForResult(Bytes(0x0226).Int(outside).Result(0)), 100);
    // A ped that no longer exists counts as dead.
    Run(Bytes(0x009B).Int(outside));
    EXPECT_TRUE(RunForCondition(Bytes(0x0118).Int(outside)));
}

TEST_F(GameTest, VehicleQueriesFollowWhoSitsWhere) {
    const int player = game().PlayerPed();
    const int car = CreateCar(596, {50, 60, 13});
    EXPECT_EQ(RunForResult(Bytes(0x0441).Int(car).Result(0)), 596);
    EXPECT_EQ(RunForResult(Bytes(0x046C).Int(car).Result(0)), -1);
    EXPECT_EQ(RunForResult(Bytes(0x0811).Int(player).Result(0)), -1);

    game().PutPedInVehicle(player, car, 0);
    EXPECT_TRUE(RunForCondition(Bytes(0x00DF).Int(player)));
    EXPECT_EQ(RunForResult(Bytes(0x0811).Int(player).Result(0)), car);
    EXPECT_EQ(RunForResult(Bytes(0x046C).Int(car).Result(0)), player);
    game().SetVehiclePosition(car, {70, 80, 13});
    EXPECT_FLOAT_EQ(game().PedPosition(player).x, 70.0f);

    Run(Bytes(0x0224).Int(car).Int(400));
    EXPECT_EQ(RunForResult(Bytes(0x0227).Int(car).Result(0)), 400);

    // Deleting the car leaves its driver standing beside it.
    Run(Bytes(0x00A6).Int(car));
    EXPECT_TRUE(game().PedExists(player));
    EXPECT_FALSE(RunForCondition(Bytes(0x00DF).Int(player)));
    EXPECT_EQ(Run(Bytes(0x0227).Int(car).Result(0)), -1);
    EXPECT_EQ(game().ProtocolErrors().back().reason, "no such vehicle");
}

TEST_F(GameTest, PedPropertiesReadBackThroughTheirCommands) {
    const int man = CreatePed(80, {0, 0, 13});
    const int woman = CreatePed(193, {0, 0, 13});
    EXPECT_TRUE(RunForCondition(Bytes(0x03A3).Int(man)));
    EXPECT_FALSE(RunForCondition(Bytes(0x03A3).Int(woman)));
    EXPECT_EQ(RunForResult(Bytes(0x0665).Int(woman).Result(0)), 193);
    Run(Bytes(0x0223).Int(man).Int(500));
    EXPECT_EQ(RunForResult(Bytes(0x0226).Int(man).Result(0)), 500);
    Run(Bytes(0x00A1).Int(man).Float(5).Float(6).Float(7));
    EXPECT_FLOAT_EQ(game().PedPosition(man).y, 6.0f);

    emu::game::PedState state;
    ASSERT_TRUE(game().GetPedState(man, state));
    EXPECT_TRUE(state.scriptOwned);
    EXPECT_EQ(state.pedType, 4);
}

TEST_F(GameTest, BlipsAndWantedLevelsAreKept) {
    const int blip = RunForResult(Bytes(0x0167).Float(1).Float(2).Float(3).Int(5).Int(2).Result(0));
    Run(Bytes(0x0168).Int(blip).Int(3));
    ASSERT_EQ(game().Blips().size(), 1u);
    EXPECT_EQ(game().Blips()[0].colour, 5);
    EXPECT_EQ(game().Blips()[0].display, 2);
    EXPECT_EQ(game().Blips()[0].scale, 3);
    Run(Bytes(0x0164).Int(blip));
    EXPECT_TRUE(game().Blips().empty());
    EXPECT_EQ(Run(Bytes(0x0168).Int(blip).Int(3)), -1);

    Run(Bytes(0x010D).Int(0).Int(4));
    EXPECT_EQ(game().WantedLevel(), 4);
    Run(Bytes(0x01F0).Int(0));
    Run(Bytes(0x010D).Int(0).Int(3));
    EXPECT_EQ(game().MaxWantedLevel(), 0);
    EXPECT_EQ(game().WantedLevel(), 0);
}

TEST_F(GameTest, ExportedSymbolsCarryTheGamesMangledNames) {
    void* library = dlopen("libGTASA.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    for (const char* symbol :
         {"_ZN14CRunningScript17ProcessOneCommandEv", "_ZN6CRadar35TransformRealWorldPointToRadarSpaceER9CVector2DRKS0_",
          "_ZN6CPools9GetPedRefEP4CPed", "_ZN6CPools13GetVehicleRefEP8CVehicle", "_ZN6CPools6GetPedEi",
          "_ZN6CPools10GetVehicleEi"}) {
        EXPECT_NE(dlsym(library, symbol), nullptr) << symbol;
    }
}

}  // namespace
