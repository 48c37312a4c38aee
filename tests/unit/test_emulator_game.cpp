// The stand-in game: its script machine is driven here with command bytes built by hand, apart
// from the mod's encoder, so that a mistake on either side cannot be shared by both.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "emulator/game/command_table.h"
#include "emulator/game/game.h"
#include "emulator/game/ped_groups.h"
#include "emulator/game/world.h"

namespace {

using emu::game::Game;
using emu::game::ObjectState;
using emu::game::PedState;
using emu::game::Vec3;

// The tests treat the script record as plain bytes with three known places: the command address at
// 32, the locals from 108 in steps of four, and the condition byte at 277. Locals 0 to 17 end at
// 108 + 18 * 4 = 180, so writing them cannot touch the condition byte. These offsets must agree
// with the ones the script machine uses, or each helper below reads the wrong bytes.
constexpr size_t kRecordSize = 304;
constexpr size_t kIpOffset = 32;
constexpr size_t kLocalsOffset = 108;
constexpr size_t kConditionOffset = 277;
// The refusal text expected for an overlong command quotes this size as the words "past the
// 512-byte", so the two must change together.
constexpr size_t kBufferSize = 512;

// One command in the game's bytecode, written out byte by byte.
class Bytes {
public:
    // The opcode goes in first, and the methods below append behind it in call order, so the order
    // of the chained calls is the order of the arguments. The constructor is explicit so that a
    // bare number cannot turn into a command unnoticed.
    explicit Bytes(uint16_t opcode) { Word(opcode); }
    // One type byte, then the four bytes of the value as they lie in memory: Int(0) adds 01 00 00
    // 00 00. Negative values such as -1 go out as four FF bytes.
    Bytes& Int(int32_t value) {
        m_bytes.push_back(0x01);
        Raw(&value, 4);
        return *this;
    }
    // The method picks the type byte, not the C++ type of the argument, so Float(0) with an
    // integer literal still writes a float argument. Using Int where the command wants a float
    // builds a command that is refused, which some tests do on purpose.
    Bytes& Float(float value) {
        m_bytes.push_back(0x06);
        Raw(&value, 4);
        return *this;
    }
    // A type byte, one length byte and the characters with no terminator: "GANGS" becomes 0E 05 47
    // 41 4E 47 53. The length has a single byte, so 255 characters is the longest text whose
    // length is written whole.
    Bytes& Text(const std::string& text) {
        m_bytes.push_back(0x0E);
        m_bytes.push_back(static_cast<uint8_t>(text.size()));
        Raw(text.data(), text.size());
        return *this;
    }
    // Names the local that takes a result rather than carrying a value: Result(2) adds 03 02 00.
    // The index is not checked here, so that a test can build a command that names a local outside
    // the record.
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
    // Splits the value by shifting, so the low byte comes first on any host: 0x01F5 gives F5 01.
    void Word(uint16_t value) {
        m_bytes.push_back(static_cast<uint8_t>(value));
        m_bytes.push_back(static_cast<uint8_t>(value >> 8));
    }
    // Appends memory as it is, without reordering, so numbers passed through here come out low
    // byte first only on a little-endian host. The expected hex strings in the tests rest on that
    // order.
    void Raw(const void* data, size_t size) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        m_bytes.insert(m_bytes.end(), bytes, bytes + size);
    }
    std::vector<uint8_t> m_bytes;
};

// Two upper-case digits a byte, high half first, with no separators. The strings are compared
// whole with the bytesHex of log entries and errors, so this layout has to match theirs exactly.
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
    // The mangled name is that of a member function without parameters. Its address is called here
    // as a free function whose one argument takes the place of the this pointer, which is why Run
    // hands it the record.
    return reinterpret_cast<ProcessOneCommand>(dlsym(library, "_ZN14CRunningScript17ProcessOneCommandEv"));
}

class GameTest : public ::testing::Test {
protected:
    // Seed 7 is the same for each test, so anything the world draws at random repeats from run to
    // run. The buffer and the record are zeroed as well, so that a value found there later was put
    // there by the test or by the command it ran.
    void SetUp() override {
        game().Reset(7);
        game().SetCommandListener([this](const emu::game::CommandRecord& sent) { commands.push_back(sent); });
        // Exactly the callers' buffer size, so any read beyond it is caught by the sanitizers.
        buffer.reset(new uint8_t[kBufferSize]);
        std::memset(buffer.get(), 0, kBufferSize);
        std::memset(record, 0, sizeof record);
        process = BoundProcessOneCommand();
        // A fatal failure in SetUp makes the test framework skip the test body, so Run does not
        // get to call a null function.
        ASSERT_NE(process, nullptr);
    }
    // The listener set in SetUp holds a pointer to this fixture. It is taken away here because the
    // shared world lives on, and a later command would otherwise call into a destroyed test.
    void TearDown() override { game().SetCommandListener(nullptr); }

    static Game& game() { return Game::Instance(); }

    // Lays the command at the start of the buffer, points the record at it and executes it. The
    // tests expect 0 for a command that was accepted and -1 for one that was refused. Bytes of a
    // longer earlier command stay in the buffer behind a shorter new one, so a comparison has to
    // stop at the length of the command that was sent.
    int8_t Run(const Bytes& command) {
        const std::vector<uint8_t>& data = command.Data();
        // The copy is cut at the buffer's end. The overlong command in the refusal cases is 551
        // bytes, of which the first 512 are laid down, so the script machine meets a text that
        // runs on past the buffer.
        std::memcpy(buffer.get(), data.data(), std::min(data.size(), kBufferSize));
        uint8_t* ip = buffer.get();
        // The address is written afresh for each command, so one command starts at the front of
        // the buffer however far the one before it moved the pointer.
        std::memcpy(record + kIpOffset, &ip, sizeof ip);
        return process(record);
    }

    // Copies the four bytes out instead of casting a pointer into the byte array, which would
    // break the aliasing rules. Local 2 is read from 108 + 8 = 116.
    int32_t Local(int index) const {
        int32_t value;
        std::memcpy(&value, record + kLocalsOffset + 4 * index, 4);
        return value;
    }
    // Reads the same four bytes as Local but as the bit pattern of a float, with no conversion.
    // Use it for results that are floats, such as coordinates, headings and speeds; Local would
    // give their raw bits as a large integer.
    float LocalFloat(int index) const {
        float value;
        std::memcpy(&value, record + kLocalsOffset + 4 * index, 4);
        return value;
    }
    // Lets a test put a marker in a local before a command, so that it can tell afterwards whether
    // the command wrote there.
    void SetLocal(int index, int32_t value) { std::memcpy(record + kLocalsOffset + 4 * index, &value, 4); }
    uint8_t Condition() const { return record[kConditionOffset]; }

    // Runs a command that must succeed and returns its first result.
    int32_t RunForResult(const Bytes& command) {
        // An EXPECT rather than an ASSERT, because the fatal kind can stand only in functions that
        // return nothing. After a failure the test goes on with whatever local 0 held before.
        EXPECT_EQ(Run(command), 0);
        // The text after the arrows is evaluated only when the expectation fails, so back() is not
        // called on an empty list. The whole error list is checked, not just this command, so a
        // refusal provoked earlier in the same world makes this helper fail. Tests that provoke
        // refusals therefore do so at the end or go on with plain Run.
        EXPECT_TRUE(game().ProtocolErrors().empty()) << game().ProtocolErrors().back().reason;
        return Local(0);
    }
    // The twin of RunForResult for commands that answer through the condition byte; the locals are
    // not looked at.
    bool RunForCondition(const Bytes& command) {
        EXPECT_EQ(Run(command), 0);
        EXPECT_TRUE(game().ProtocolErrors().empty()) << game().ProtocolErrors().back().reason;
        return Condition() != 0;
    }

    int CreatePed(int model, Vec3 at) {
        Run(Bytes(0x0247).Int(model));
        Run(Bytes(0x038B));
        return RunForResult(Bytes(0x009A).Int(4).Int(model).Float(at.x).Float(at.y).Float(at.z).Result(0));
    }
    int CreateCar(int model, Vec3 at) {
        Run(Bytes(0x0247).Int(model));
        Run(Bytes(0x038B));
        return RunForResult(Bytes(0x00A5).Int(model).Float(at.x).Float(at.y).Float(at.z).Result(0));
    }

    // Aligned to 8 so that the command address at offset 32 and the locals at offset 108 lie on
    // their natural boundaries.
    alignas(8) uint8_t record[kRecordSize];
    std::unique_ptr<uint8_t[]> buffer;
    ProcessOneCommand process = nullptr;
    // Filled by the listener in the order the commands ran. Refused commands do not show up here,
    // so its size tells how many commands got through.
    std::vector<emu::game::CommandRecord> commands;
};

// Turns each notice into a short string such as "ped+" or "car-" followed by the handle, so that a
// test can compare a whole sequence at once. The shared world keeps a plain pointer to it, so a
// test has to unset the observer before this object goes out of scope.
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
    EXPECT_FLOAT_EQ(LocalFloat(2), 14.0f) << "placed by its feet, a ped is where the middle of its body is";
    EXPECT_TRUE(game().ProtocolErrors().empty());

    // The command log shows each command as it was read.
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].name, "GET_PLAYER_CHAR");
    EXPECT_EQ(commands[0].arguments, "player=0 -> ped=" + std::to_string(player));
    EXPECT_EQ(commands[0].bytesHex, "F5010100000000030000");
    EXPECT_TRUE(commands[0].hadEffect);
    EXPECT_EQ(commands[1].arguments, "block=\"GANGS\"");
    EXPECT_EQ(commands[2].opcode, 0x04C4);
    EXPECT_EQ(commands[2].arguments,
              "ped=" + std::to_string(player) + " dx=0.00 dy=0.00 dz=0.00 -> x=10.50 y=-20.25 z=14.00");
    EXPECT_EQ(commands[2].bytesHex, Hex(offset.Data()));
    EXPECT_EQ(game().CommandsExecuted(), 3u);
}

// A command that must be refused, with the opcode and a part of the reason the error has to carry.
// The reason is matched as a piece of text, so its wording around that piece may change.
struct RefusedCase {
    const char* label;
    Bytes command;
    uint16_t opcode;
    const char* reasonPart;
    size_t bytesShown;  // how many of the command's bytes the error quotes
};

// Each row breaks one rule of the encoding: a wrong type, a missing result, a result in an
// argument's place, an opcode nobody knows, a local outside the record, a text beyond the buffer.
// The world is reset for each row, so exactly one error is expected and none is carried over.
TEST_F(GameTest, MalformedCommandsAreRefusedWithTheirBytesAndRunNothing) {
    const int player = game().PlayerPed();
    // The longest text one length byte can announce. Opcode, ped and first text take 2 + 5 + 257 =
    // 264 bytes, so the second text would end at 521 and crosses the end of the buffer.
    const std::string longName(255, 'a');
    const std::vector<RefusedCase> cases = {
        {"wrong type code", Bytes(0x01B2).Int(player).Int(31).Float(800.0f), 0x01B2, "argument 3 has type code 0x06",
         13},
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
        // Two markers for what a refused command must leave alone. The condition is set to 9,
        // neither 0 nor 1, so that a write of either answer would show.
        SetLocal(0, 77);
        record[kConditionOffset] = 9;

        EXPECT_EQ(Run(refused.command), -1);

        ASSERT_EQ(game().ProtocolErrors().size(), 1u);
        const emu::game::ProtocolError& error = game().ProtocolErrors()[0];
        EXPECT_EQ(error.opcode, refused.opcode);
        EXPECT_NE(error.reason.find(refused.reasonPart), std::string::npos) << error.reason;
        // The error quotes the bytes up to the place where decoding stopped. For the wrong type
        // code that is the opcode, two integers and the offending type byte: 2 + 5 + 5 + 1 = 13.
        // For the unknown opcode it is just the two opcode bytes, as nothing says what follows.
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
    EXPECT_FLOAT_EQ(LocalFloat(17), 3.0f + emu::game::kPedBodyHeight);
    for (int i : {0, 1, 3, 4, 6, 16}) EXPECT_EQ(Local(i), 1000 + i) << "local " << i;
}

// The existence test answers false for a handle of no ped and for -1 rather than refusing them, so
// a script may ask about a ped that is already gone.
TEST_F(GameTest, ConditionByteFollowsTheTestAndItsNegation) {
    const int player = game().PlayerPed();
    EXPECT_TRUE(RunForCondition(Bytes(0x056D).Int(player)));
    EXPECT_FALSE(RunForCondition(Bytes(0x056D).Int(player + 1)));
    EXPECT_FALSE(RunForCondition(Bytes(0x056D).Int(-1)));
    // The top bit of the opcode negates the test.
    EXPECT_FALSE(RunForCondition(Bytes(0x856D).Int(player)));
    // The player is on foot, so the plain test for sitting in a car would say no, and its negated
    // form 0x80DF says yes. Together with the line before, this covers both directions of the
    // negation.
    EXPECT_TRUE(RunForCondition(Bytes(0x00DF | 0x8000).Int(player)));
    // A command that is not a test leaves the flag cleared.
    record[kConditionOffset] = 1;
    // The condition is set beforehand so that the cleared byte is the work of this command and not
    // left over from the negated test above.
    EXPECT_FALSE(RunForCondition(Bytes(0x01F0).Int(0)));
}

// Every command the mod sends now acts on the stand-in world: none is left decoded and checked
// without effect, so nothing is counted as such, and such a command is still checked like the rest.
TEST_F(GameTest, EveryCommandOfTheTableActs) {
    // Walks the rows through the table's begin and end pointers. A row without a handler would be
    // a command that is read and checked but changes nothing.
    for (const auto* row = emu::game::CommandTable::Begin(); row != emu::game::CommandTable::End(); ++row) {
        EXPECT_NE(row->handler, nullptr) << row->name << " has no effect";
    }
    EXPECT_EQ(Run(Bytes(0x07AF).Int(0).Result(0)), 0);
    EXPECT_TRUE(commands.back().hadEffect);
    EXPECT_TRUE(game().CommandsWithoutEffect().empty());
    // This command takes a vehicle handle as an integer. A float in its place is refused, which
    // shows that the argument types are checked before the handler runs.
    EXPECT_EQ(Run(Bytes(0x0825).Float(1.0f)), -1);
    EXPECT_EQ(game().ProtocolErrors().size(), 1u);
}

TEST_F(GameTest, CommandTableCoversTheIssuedCommandsInOrder) {
    const auto& table = Game::Commands();
    // The mod's commands and the game's own that stand beside them (loading, animation blocks,
    // the helicopter's flight to a point).
    ASSERT_EQ(table.size(), 89u);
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
    // 0x03AC is no loading command in the game: it reads nothing and changes nothing.
    EXPECT_EQ(Run(Bytes(0x03AC)), 0);
    EXPECT_TRUE(game().ProtocolErrors().empty());
    EXPECT_FALSE(RunForCondition(Bytes(0x0248).Int(596)));
    Run(Bytes(0x038B));
    EXPECT_TRUE(RunForCondition(Bytes(0x0248).Int(596)));

    // One model may be slower than the rest, or never come; loading everything now leaves it out.
    game().SetModelLoadFrames(0);
    game().SetModelLoadFrames(598, 4);
    game().SetModelLoadFrames(599, Game::kModelNeverLoads);
    Run(Bytes(0x0247).Int(597));
    Run(Bytes(0x0247).Int(598));
    Run(Bytes(0x0247).Int(599));
    EXPECT_TRUE(RunForCondition(Bytes(0x0248).Int(597)));
    for (int frame = 0; frame < 3; ++frame) game().AdvanceFrame(33);
    EXPECT_FALSE(RunForCondition(Bytes(0x0248).Int(598)));
    game().AdvanceFrame(33);
    EXPECT_TRUE(RunForCondition(Bytes(0x0248).Int(598)));
    Run(Bytes(0x038B));
    for (int frame = 0; frame < 100; ++frame) game().AdvanceFrame(33);
    EXPECT_FALSE(RunForCondition(Bytes(0x0248).Int(599)));
    EXPECT_TRUE(game().IsModelRequested(599));

    // Ids the game has no model for never arrive.
    for (int unknown : {3, 390, 25000, -1}) {
        Run(Bytes(0x0247).Int(unknown));
        Run(Bytes(0x038B));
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
    Run(Bytes(0x038B));
    EXPECT_EQ(Run(Bytes(0x09C7).Int(0).Int(280)), 0);
    EXPECT_EQ(game().PlayerModel(), 280);
}

// ---- objects ----

// An object is made of a loaded object or weapon model; a ped takes it in hand with an animation
// and carries it where it goes; deleting it empties the hand and ends that animation.
TEST_F(GameTest, ObjectsAreCreatedHeldAndDeleted) {
    const int player = game().PlayerPed();
    EXPECT_EQ(Run(Bytes(0x0107).Int(321).Float(0).Float(0).Float(0).Result(0)), -1);  // not loaded
    EXPECT_EQ(game().ProtocolErrors().back().reason, "model not loaded");
    Run(Bytes(0x0247).Int(321));
    Run(Bytes(0x038B));
    Run(Bytes(0x0247).Int(400));
    Run(Bytes(0x038B));
    EXPECT_EQ(Run(Bytes(0x0107).Int(400).Float(0).Float(0).Float(0).Result(0)), -1);  // a car model
    EXPECT_EQ(game().ProtocolErrors().back().reason, "not an object model");
    const size_t refused = game().ProtocolErrors().size();

    ASSERT_EQ(Run(Bytes(0x0107).Int(321).Float(5).Float(6).Float(7).Result(0)), 0);
    const int radio = Local(0);
    ObjectState object;
    ASSERT_TRUE(game().GetObjectState(radio, object));
    EXPECT_EQ(object.model, 321);
    EXPECT_FLOAT_EQ(object.position.x, 5.0f);
    EXPECT_EQ(object.heldBy, 0);

    EXPECT_EQ(Run(Bytes(0x070A)
                      .Int(player)
                      .Int(radio)
                      .Float(0)
                      .Float(0)
                      .Float(0)
                      .Int(6)
                      .Int(16)
                      .Text("PHONE_TALK")
                      .Text("PED")
                      .Int(1)),
              0);
    EXPECT_EQ(game().ProtocolErrors().size(), refused);
    EXPECT_TRUE(commands.back().hadEffect);
    PedState holder;
    ASSERT_TRUE(game().GetPedState(player, holder));
    EXPECT_EQ(holder.heldObject, radio);
    EXPECT_EQ(holder.animation, "PHONE_TALK");
    game().SetPedPosition(player, {100.0f, 200.0f, 13.0f});
    game().AdvanceFrame(33);
    ASSERT_TRUE(game().GetObjectState(radio, object));
    EXPECT_EQ(object.heldBy, player);
    EXPECT_NEAR(object.position.x, 100.0f, 0.01f);
    EXPECT_NEAR(object.position.y, 200.0f, 0.01f);

    // Taking an object that is not there is refused.
    EXPECT_EQ(Run(Bytes(0x070A)
                      .Int(player)
                      .Int(radio + 1)
                      .Float(0)
                      .Float(0)
                      .Float(0)
                      .Int(6)
                      .Int(16)
                      .Text("PHONE_TALK")
                      .Text("PED")
                      .Int(1)),
              -1);
    EXPECT_EQ(game().ProtocolErrors().back().reason, "no such object");

    EXPECT_EQ(Run(Bytes(0x0108).Int(radio)), 0);
    EXPECT_FALSE(game().GetObjectState(radio, object));
    ASSERT_TRUE(game().GetPedState(player, holder));
    EXPECT_EQ(holder.heldObject, 0);
    EXPECT_EQ(holder.animation, "");
    EXPECT_EQ(Run(Bytes(0x0108).Int(radio)), 0);  // already gone: nothing to do
    EXPECT_EQ(game().ProtocolErrors().size(), refused + 1);
    EXPECT_EQ(game().CommandsWithoutEffect().count("CREATE_OBJECT"), 0u);
}

// ---- handles and entity objects ----

TEST_F(GameTest, ReusedSlotsGetNewHandlesAndStaleHandlesResolveToNothing) {
    // The pool functions are looked up under their exported names and called directly, as a native
    // caller would, without going through the script machine.
    auto getPed =
        reinterpret_cast<void* (*)(int)>(dlsym(dlopen("libGTASA.so", RTLD_NOW | RTLD_NOLOAD), "_ZN6CPools6GetPedEi"));
    auto getPedRef = reinterpret_cast<int (*)(void*)>(
        dlsym(dlopen("libGTASA.so", RTLD_NOW | RTLD_NOLOAD), "_ZN6CPools9GetPedRefEP4CPed"));
    ASSERT_NE(getPed, nullptr);
    ASSERT_NE(getPedRef, nullptr);

    const int first = CreatePed(80, {0, 0, 13});
    void* firstObject = getPed(first);
    ASSERT_NE(firstObject, nullptr);
    // Handle to object and back again must give the same handle; the two pool functions are each
    // other's inverse as long as the ped lives.
    EXPECT_EQ(getPedRef(firstObject), first);

    Run(Bytes(0x009B).Int(first));
    EXPECT_FALSE(RunForCondition(Bytes(0x056D).Int(first)));
    EXPECT_EQ(getPed(first), nullptr);

    const int second = CreatePed(80, {0, 0, 13});
    EXPECT_NE(second, first);
    // The part of a handle above its low byte names the slot, and the low byte changes when the
    // slot is used again. That is how an old handle to the same slot can be told from the new one.
    EXPECT_EQ(second >> 8, first >> 8) << "the freed slot is taken again";
    // The second ped lives at the same address as the first, so a kept object pointer cannot show
    // that the ped behind it has changed. Only the handle can.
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
    // The existence test above simply answered no for this handle, but a command that needs the
    // ped is refused, so a stale handle is not quietly taken for the new ped in the slot.
    EXPECT_EQ(game().ProtocolErrors().back().reason, "no such ped");
}

TEST_F(GameTest, PedPoolHoldsOneHundredFortyWithHandlesBelowTheLimit) {
    Run(Bytes(0x0247).Int(80));
    Run(Bytes(0x038B));
    int created = 1;  // the player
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
    EXPECT_FLOAT_EQ(matrix[14], 13.0f + emu::game::kPedBodyHeight) << "the middle of its body";

    matrix[12] = 150.0f;  // as the mod moves a ped
    Run(Bytes(0x04C4).Int(ped).Float(0).Float(0).Float(0).Result(0).Result(1).Result(2));
    EXPECT_FLOAT_EQ(LocalFloat(0), 150.0f);
    game().AdvanceFrame(33);
    EXPECT_FLOAT_EQ(game().PedPosition(ped).x, 150.0f);
    float simpleX;
    std::memcpy(&simpleX, object + 8, sizeof simpleX);
    EXPECT_FLOAT_EQ(simpleX, 150.0f);
}

// Notices are gathered and handed out by the frame step, not from inside the command that caused
// them. An observer therefore does not get called while a command is still at work.
TEST_F(GameTest, ObserverHearsOfEntitiesOnTheNextFrameAndNotOfShortLivedOnes) {
    RecordingObserver observer;
    game().SetEntityObserver(&observer);
    const int ped = CreatePed(80, {0, 0, 13});
    const int car = CreateCar(596, {0, 0, 13});
    EXPECT_TRUE(observer.events.empty()) << "nothing is raised inside a command";
    game().AdvanceFrame(33);
    // The player's ped, there since the world began, is announced on the first frame like the rest.
    EXPECT_EQ(observer.events, (std::vector<std::string>{"ped+" + std::to_string(game().PlayerPed()),
                                                         "ped+" + std::to_string(ped), "car+" + std::to_string(car)}));

    observer.events.clear();
    game().AdvanceFrame(33);
    EXPECT_TRUE(observer.events.empty()) << "each entity is announced once";
    // This ped is created and deleted between two frames, so neither its coming nor its going is
    // told. The two older entities, announced before, do get their removal notices.
    const int brief = CreatePed(80, {0, 0, 13});
    Run(Bytes(0x009B).Int(brief));
    Run(Bytes(0x009B).Int(ped));
    Run(Bytes(0x00A6).Int(car));
    game().AdvanceFrame(33);
    EXPECT_EQ(observer.events, (std::vector<std::string>{"ped-" + std::to_string(ped), "car-" + std::to_string(car)}));
    // The observer is a local of this test, so the shared world must let go of it before the test
    // returns.
    game().SetEntityObserver(nullptr);
}

// The start is compared with the nearest road node in x and y and then with a wide box around a
// fixed place, so a small change of the spot within 50 m passes. Deleting the player's ped is
// refused, since the rest of the world counts on it being there.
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
    // Degrees, counted anticlockwise from north. At 90 the ped faces west, so 2 forward takes x
    // from 100 to 98, and 1 to the right takes y from 200 to 201.
    float heading;
    Vec3 expected;  // from (1 right, 2 forward, 0.5 up) off (100, 200, 13)
};

TEST_F(GameTest, OffsetsTurnWithTheHeadingForPedsAndVehicles) {
    const std::vector<OffsetCase> cases = {
        {0.0f, {101.0f, 202.0f, 13.5f}},  {90.0f, {98.0f, 201.0f, 13.5f}},  // facing west, right hand points north
        {180.0f, {99.0f, 198.0f, 13.5f}}, {270.0f, {102.0f, 199.0f, 13.5f}}, {-90.0f, {102.0f, 199.0f, 13.5f}},
    };
    const int ped = CreatePed(80, {100.0f, 200.0f, 13.0f});
    const int car = CreateCar(596, {100.0f, 200.0f, 13.0f});
    for (const OffsetCase& c : cases) {
        SCOPED_TRACE(c.heading);
        Run(Bytes(0x0173).Int(ped).Float(c.heading));
        Run(Bytes(0x04C4).Int(ped).Float(1).Float(2).Float(0.5f).Result(0).Result(1).Result(2));
        EXPECT_NEAR(LocalFloat(0), c.expected.x, 1e-3);
        EXPECT_NEAR(LocalFloat(1), c.expected.y, 1e-3);
        EXPECT_NEAR(LocalFloat(2), c.expected.z + emu::game::kPedBodyHeight, 1e-3) << "from the ped's middle";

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

// A place to ask about, and the road node and pavement node that should be nearest to it.
struct NodeCase {
    Vec3 probe;
    Vec3 carNode;
    Vec3 pedNode;
};

TEST_F(GameTest, NodeQueriesFindTheNearestRoadAndPavementNodes) {
    // In these cases the pavement node lies 6 m to the side of the road node: in x beside a
    // north-south road, in y beside an east-west one. The probes at heights 20 and 0 still get
    // nodes at height 13, and the probe far outside the map gets the node at its corner.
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
    // The mangled name says that both parameters are references to two-dimensional vectors. A
    // reference is passed as an address, so the function can be called with pointers to pairs of
    // floats.
    auto transform =
        reinterpret_cast<Transform>(dlsym(dlopen("libGTASA.so", RTLD_NOW | RTLD_NOLOAD),
                                          "_ZN6CRadar35TransformRealWorldPointToRadarSpaceER9CVector2DRKS0_"));
    ASSERT_NE(transform, nullptr);
    const Vec3 player = game().PedPosition(game().PlayerPed());
    // Filled with a value that is no right answer, so that an output left unwritten would fail the
    // checks.
    float out[2] = {9, 9};
    const float east[2] = {player.x + 200.0f, player.y};
    transform(out, east);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1], 0.0f);
    // Both directions are negative and differ in size: -50 / 200 = -0.25 and -100 / 200 = -0.5. A
    // swap of the axes or a lost sign would show.
    const float southWest[2] = {player.x - 50.0f, player.y - 100.0f};
    transform(out, southWest);
    EXPECT_FLOAT_EQ(out[0], -0.25f);
    EXPECT_FLOAT_EQ(out[1], -0.5f);
}

TEST_F(GameTest, CameraLooksAlongThePlayersHeading) {
    const int player = game().PlayerPed();
    game().SetPedPosition(player, {0, 0, 13});
    game().SetPedHeading(player, 90.0f);  // facing west
    // The camera takes up the player's new place and heading in the frame step, so one frame has
    // to pass before points are projected.
    game().AdvanceFrame(33);
    float x = 0, y = 0;
    ASSERT_TRUE(game().WorldToScreen({-20.0f, 0.0f, 13.0f}, x, y));
    // A point straight ahead falls on the middle column, x = 960. The later points test one
    // direction each: north goes to the right of it, a higher point goes up, where y is smaller,
    // and a point behind the player has no place on the screen.
    EXPECT_NEAR(x, 960.0f, 1.0f);
    EXPECT_GT(y, 0.0f);
    EXPECT_LT(y, 1080.0f);
    ASSERT_TRUE(game().WorldToScreen({-20.0f, 5.0f, 13.0f}, x, y));  // north is to the right
    EXPECT_GT(x, 960.0f);
    ASSERT_TRUE(game().WorldToScreen({-20.0f, 0.0f, 20.0f}, x, y));
    EXPECT_LT(y, 540.0f);
    EXPECT_FALSE(game().WorldToScreen({20.0f, 0.0f, 13.0f}, x, y));
}

// ---- peds and vehicles ----

TEST_F(GameTest, WeaponsGoToTheirSlotsAndAddUpAmmunition) {
    // The first two gifts are of the same weapon, and their rounds add up: 800 + 200 = 1000. The
    // others go to slots of their own and must not disturb it.
    const int player = game().PlayerPed();
    Run(Bytes(0x01B2).Int(player).Int(31).Int(800));
    Run(Bytes(0x01B2).Int(player).Int(31).Int(200));
    Run(Bytes(0x01B2).Int(player).Int(22).Int(200));
    Run(Bytes(0x01B2).Int(player).Int(10).Int(1));
    Run(Bytes(0x01B2).Int(player).Int(3).Int(1));

    struct SlotCase {
        int slot, type, ammo, model;
    };
    // Type, rounds and model expected in each slot. Slots 1 and 13 are empty and read as three
    // zeros without being refused; they are also the ends of the valid range, as 0 and 14 are
    // refused further down.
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
    // Weapon 30 shares its slot with 31, so the new one pushes the old one out, and its 50 rounds
    // are not added to the old thousand.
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
    // At the height of their middles, a metre above their feet.
    Run(Bytes(0x020C).Float(0).Float(0).Float(14).Int(0));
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

// The answer -1 stands for an empty driver's seat and for a ped who is in no car, and neither
// question is refused. Once the player is put in seat 0, the car names the driver and the ped
// names the car.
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
    // Moving the car takes its occupants along at once, without a frame in between.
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

// The sex follows from the model: 80 is a man and 193 a woman. Health may be set above the 100 a
// ped starts with and is read back as given.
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

// The first command takes the position, a colour and a display setting and gives a handle; the
// size is set by a second command. Removing the blip makes its handle useless, and setting the
// size again is then refused.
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
    // Setting the maximum to 0 brings down the level of 4 that was already there, and it also
    // holds down the 3 that is asked for afterwards.
    EXPECT_EQ(game().MaxWantedLevel(), 0);
    EXPECT_EQ(game().WantedLevel(), 0);
}

// These are the names under which a native caller looks the functions up at run time. A changed
// parameter type would alter the mangled name, and the lookup would then fail without any
// complaint from the linker.
TEST_F(GameTest, ExportedSymbolsCarryTheGamesMangledNames) {
    void* library = dlopen("libGTASA.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    for (const char* symbol :
         {"_ZN14CRunningScript17ProcessOneCommandEv",
          "_ZN6CRadar35TransformRealWorldPointToRadarSpaceER9CVector2DRKS0_", "_ZN6CPools9GetPedRefEP4CPed",
          "_ZN6CPools13GetVehicleRefEP8CVehicle", "_ZN6CPools6GetPedEi", "_ZN6CPools10GetVehicleEi"}) {
        EXPECT_NE(dlsym(library, symbol), nullptr) << symbol;
    }
}

// ---- tasks, seats, death, population ----

constexpr uint32_t kStepMs = 10;

// Adds time to the command tests: a test gives an order, lets a span of world time pass and looks
// where everybody has got to. The helpers that ask questions go through real commands, so they
// overwrite local 0 or the condition byte.
class WorldTest : public GameTest {
protected:
    // Time passes in equal steps of 10 ms, and a span is rounded up to whole steps: RunFor(33)
    // makes four steps, 40 ms of world time. Tests that pause in spans of 33 therefore cover more
    // time than the number suggests.
    void RunFor(uint32_t ms) {
        for (uint32_t elapsed = 0; elapsed < ms; elapsed += kStepMs) game().AdvanceFrame(kStepMs);
    }
    bool InCar(int ped) { return RunForCondition(Bytes(0x00DF).Int(ped)); }
    int DriverOf(int car) { return RunForResult(Bytes(0x046C).Int(car).Result(0)); }
    // The index counts passenger seats from 0, while the seat number in a ped's state counts the
    // driver's seat as 0. Index 2 is therefore seat 3.
    int PassengerIn(int car, int index) { return RunForResult(Bytes(0x0432).Int(car).Int(index).Result(0)); }
    bool Playing(int ped, const std::string& animation) {
        return RunForCondition(Bytes(0x0611).Int(ped).Text(animation));
    }
    // A time of -1 sets no limit, 0 stands for the animation's own length, and any other number is
    // a limit in milliseconds. With lockFinal set, the animation stays on its last frame and still
    // counts as playing.
    void PlayAnimation(int ped, const std::string& animation, int loop, int lockFinal, int time) {
        EXPECT_EQ(Run(Bytes(0x0812)
                          .Int(ped)
                          .Text(animation)
                          .Text("PED")
                          .Float(4.0f)
                          .Int(loop)
                          .Int(0)
                          .Int(0)
                          .Int(lockFinal)
                          .Int(time)),
                  0);
    }
    // A car with a driver, engine running, told to wander at the given speed.
    int WanderingCar(Vec3 at, float heading, float cruiseSpeed, int style = 0) {
        const int car = CreateCar(596, at);
        game().SetVehicleHeading(car, heading);
        const int driver = CreatePed(80, at);
        // The driver is seated before the car is told to wander, and its engine is started by
        // command, because a ped put into a seat directly has not gone through getting in. Without
        // a driver and a running engine the car would not move.
        game().PutPedInVehicle(driver, car, 0);
        Run(Bytes(0x0918).Int(car).Int(1));
        Run(Bytes(0x00AE).Int(car).Int(style));
        Run(Bytes(0x00A8).Int(car));
        Run(Bytes(0x00AD).Int(car).Float(cruiseSpeed));
        return car;
    }
    // Uses plain Run, so it also works after a refusal was provoked in the same world. The speed
    // is a float and has to be read with LocalFloat.
    float SpeedOf(int car) {
        EXPECT_EQ(Run(Bytes(0x02E3).Int(car).Result(0)), 0);
        return LocalFloat(0);
    }
    // Height is left out, so a helicopter's distance to a ped is measured along the ground.
    static float Distance2D(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.y - b.y); }
};

// The two times bracket the expected arrival. Walking 14 m at 1.4 m/s takes 10 s, so the ped must
// still be on the way after 9.8 s and be there after 10.2 s.
struct GoToCase {
    int moveMode;
    float metres;
    uint32_t notYetMs;  // still on the way
    uint32_t thereMs;   // arrived
};

TEST_F(WorldTest, GoingStraightToAPointTakesTheTimeOfItsPace) {
    const std::vector<GoToCase> cases = {
        {4, 14.0f, 9800, 10200},  // walking, 1.4 m/s
        {6, 20.0f, 4900, 5100},   // running, 4 m/s
        {7, 30.0f, 4900, 5100},   // sprinting, 6 m/s
    };
    for (const GoToCase& c : cases) {
        SCOPED_TRACE(c.moveMode);
        game().Reset(7);
        const int ped = CreatePed(80, {0, 0, 13});
        ASSERT_EQ(Run(Bytes(0x05D3).Int(ped).Float(0).Float(c.metres).Float(13).Int(c.moveMode).Int(-1)), 0);
        RunFor(c.notYetMs);
        const Vec3 underway = game().PedPosition(ped);
        EXPECT_LT(underway.y, c.metres - 0.1f);
        // Together with the line above this keeps the ped in the last tenth of its way, so one
        // that is far too slow is caught here and not only at the end.
        EXPECT_GT(underway.y, c.metres * 0.9f);
        EXPECT_NEAR(game().PedHeading(ped), 0.0f, 0.01f) << "faces where it goes";
        RunFor(c.thereMs - c.notYetMs);
        // An exact comparison: the last step ends on the point itself and does not overshoot it.
        // The task is then over without a further command.
        EXPECT_FLOAT_EQ(game().PedPosition(ped).y, c.metres);
        emu::game::PedState state;
        ASSERT_TRUE(game().GetPedState(ped, state));
        EXPECT_EQ(state.task, "none");
    }

    // A time limit ends the walk where the ped is; a frozen ped does not move at all.
    game().Reset(7);
    const int late = CreatePed(80, {0, 0, 13});
    Run(Bytes(0x05D3).Int(late).Float(0).Float(100).Float(13).Int(4).Int(1000));
    RunFor(3000);
    // One second of walking, although three have passed. The ped neither goes on nor jumps to the
    // goal when its time is up.
    EXPECT_NEAR(game().PedPosition(late).y, 1.4f, 0.05f);
    const int frozen = CreatePed(80, {10, 0, 13});
    Run(Bytes(0x04D7).Int(frozen).Int(1));
    Run(Bytes(0x05D3).Int(frozen).Float(10).Float(10).Float(13).Int(4).Int(-1));
    RunFor(2000);
    EXPECT_FLOAT_EQ(game().PedPosition(frozen).y, 0.0f);
    Run(Bytes(0x04D7).Int(frozen).Int(0));
    RunFor(1000);
    // The order given while the ped was frozen was kept, and it starts to walk once released
    // without being told again. One second gives 1.4 m, so the frozen time is not made up for.
    EXPECT_NEAR(game().PedPosition(frozen).y, 1.4f, 0.05f);
}

TEST_F(WorldTest, EnteringTakesTwoSecondsAtTheDoorAndLeavingOneAndAHalf) {
    const int car = CreateCar(596, {0, 0, 13});            // facing north: the driver's door is on the west side
    const int driver = CreatePed(80, {-1.6f, -2.8f, 13});  // 2 s from the driver's door
    const int passenger = CreatePed(193, {1.6f, -2.8f, 13});
    // Both peds start 2.8 m from their doors, which is 2 s of walking, and getting in takes
    // another 2 s. They must therefore be seated at about 4 s, between the checks at 3.8 s and 4.2
    // s.
    Run(Bytes(0x05CB).Int(driver).Int(car).Int(10000));
    Run(Bytes(0x05CA).Int(passenger).Int(car).Int(10000).Int(0));
    RunFor(2100);
    EXPECT_NEAR(game().PedPosition(driver).x, -1.6f, 0.01f);
    EXPECT_NEAR(game().PedPosition(driver).y, 0.0f, 0.01f);
    RunFor(1700);  // 3.8 s: getting in
    EXPECT_FALSE(InCar(driver));
    EXPECT_EQ(DriverOf(car), -1);
    RunFor(400);  // 4.2 s
    EXPECT_TRUE(InCar(driver));
    EXPECT_EQ(DriverOf(car), driver);
    EXPECT_EQ(PassengerIn(car, 0), passenger);
    // This command asks whether a passenger seat is free, so the taken seat gives false and the
    // empty one beside it true.
    EXPECT_FALSE(RunForCondition(Bytes(0x0431).Int(car).Int(0)));
    EXPECT_TRUE(RunForCondition(Bytes(0x0431).Int(car).Int(1)));
    emu::game::VehicleState vehicle;
    ASSERT_TRUE(game().GetVehicleState(car, vehicle));
    EXPECT_TRUE(vehicle.engineOn) << "a driver getting in starts the engine";

    // Getting out takes 1.5 s, so the ped still sits after 1.4 s and stands outside after 1.6 s.
    // He must come out on his own side, at x = -1.6.
    Run(Bytes(0x0633).Int(driver));
    RunFor(1400);
    EXPECT_TRUE(InCar(driver));
    RunFor(200);
    EXPECT_FALSE(InCar(driver));
    EXPECT_EQ(DriverOf(car), -1);
    EXPECT_NEAR(game().PedPosition(driver).x, -1.6f, 0.01f) << "out by the driver's door";
    EXPECT_TRUE(InCar(passenger));

    // Clearing the tasks stops a ped half-way out: it stays seated.
    Run(Bytes(0x0633).Int(passenger));
    RunFor(1000);
    Run(Bytes(0x0687).Int(passenger));
    RunFor(2000);
    EXPECT_TRUE(InCar(passenger));
    EXPECT_TRUE(game().ProtocolErrors().empty());
}

// Wheel and passenger seat follow different rules. A ped who wants the wheel pulls the driver out,
// unless the driver has been told to hold on, while a ped who wants a taken passenger seat gives
// up.
TEST_F(WorldTest, TakenSeatsAreJackedOnlyAtTheWheelAndNotFromAPedWhoHoldsOn) {
    const int car = CreateCar(596, {0, 0, 13});
    const int sitting = CreatePed(80, {0, 0, 13});
    const int rider = CreatePed(80, {0, 0, 13});
    game().PutPedInVehicle(sitting, car, 0);
    game().PutPedInVehicle(rider, car, 1);

    const int holdsOnCarjacker = CreatePed(80, {-1.6f, 0, 13});
    Run(Bytes(0x0526).Int(sitting).Int(1));
    Run(Bytes(0x05CB).Int(holdsOnCarjacker).Int(car).Int(10000));
    const int passengerHopeful = CreatePed(80, {1.6f, 0, 13});
    Run(Bytes(0x05CA).Int(passengerHopeful).Int(car).Int(10000).Int(0));
    // Both peds stand at their doors already, so 2.5 s is more than the 2 s that getting in takes.
    // If they are still outside now, they were turned away and are not just slow.
    RunFor(2500);
    EXPECT_EQ(DriverOf(car), sitting);
    EXPECT_EQ(PassengerIn(car, 0), rider);
    EXPECT_FALSE(InCar(holdsOnCarjacker));
    EXPECT_FALSE(InCar(passengerHopeful));

    Run(Bytes(0x0526).Int(sitting).Int(0));
    // The order has to be given again, because the first attempt came to nothing. With the hold
    // released the same ped now gets the wheel.
    Run(Bytes(0x05CB).Int(holdsOnCarjacker).Int(car).Int(10000));
    RunFor(2500);
    EXPECT_EQ(DriverOf(car), holdsOnCarjacker);
    EXPECT_FALSE(InCar(sitting)) << "pulled out";

    // A seat the car does not have gives no task; the time limit puts a slow ped straight in.
    const int far = CreatePed(80, {-1.6f, -60.0f, 13});
    Run(Bytes(0x05CA).Int(far).Int(car).Int(10000).Int(7));
    emu::game::PedState state;
    ASSERT_TRUE(game().GetPedState(far, state));
    EXPECT_EQ(state.task, "none");
    // Walking 60 m would take about 43 s, far more than the limit of 3 s. Sitting in the car just
    // after 3 s can therefore only come from the limit, and 2.9 s must still be too early.
    Run(Bytes(0x05CA).Int(far).Int(car).Int(3000).Int(2));
    RunFor(2900);
    EXPECT_FALSE(InCar(far));
    RunFor(200);
    EXPECT_EQ(PassengerIn(car, 2), far);
    EXPECT_TRUE(game().ProtocolErrors().empty());
}

// The settings for one animation, and whether it should still be playing after 0.5, 2 and 20
// seconds.
struct AnimationCase {
    const char* label;
    int loop, lockFinal, time;
    bool at500, at2000, at20000;
};

// Three things keep an animation going for the whole 20 s: no time limit, looping, or a kept last
// frame. The limit of one millisecond has run out by the first step of 10 ms, so that animation is
// not seen at all.
TEST_F(WorldTest, AnimationsPlayUntilTheyEndAndTheTestSeesThem) {
    const std::vector<AnimationCase> cases = {
        {"held without a time limit", 0, 0, -1, true, true, true},
        {"looped", 1, 0, -1, true, true, true},
        {"a time limit", 0, 0, 1000, true, false, false},
        {"its own length", 0, 0, 0, true, false, false},
        {"its own length, last frame kept", 0, 1, 0, true, true, true},
        {"a time limit of one millisecond", 0, 0, 1, false, false, false},
    };
    for (const AnimationCase& c : cases) {
        SCOPED_TRACE(c.label);
        game().Reset(7);
        const int ped = CreatePed(80, {0, 0, 13});
        PlayAnimation(ped, "handsup", c.loop, c.lockFinal, c.time);
        RunFor(500);
        EXPECT_EQ(Playing(ped, "handsup"), c.at500);
        RunFor(1500);
        EXPECT_EQ(Playing(ped, "handsup"), c.at2000);
        RunFor(18000);
        EXPECT_EQ(Playing(ped, "HANDSUP"), c.at20000) << "names match whatever their case";
        // The name has to match in full; the beginning of a name is not enough.
        EXPECT_FALSE(Playing(ped, "hands"));
    }
    const int ped = CreatePed(80, {0, 0, 13});
    PlayAnimation(ped, "crckdeth2", 0, 1, -1);
    Run(Bytes(0x0687).Int(ped));
    EXPECT_FALSE(Playing(ped, "crckdeth2")) << "clearing the tasks ends it";
    PlayAnimation(ped, "crckdeth2", 0, 1, -1);
    Run(Bytes(0x05D3).Int(ped).Float(0).Float(5).Float(13).Int(4).Int(-1));
    EXPECT_FALSE(Playing(ped, "crckdeth2")) << "walking off ends it";
    emu::game::PedState state;
    PlayAnimation(ped, "handsup", 0, 0, -1);
    ASSERT_TRUE(game().GetPedState(ped, state));
    EXPECT_EQ(state.animation, "handsup");
}

// Collects the world's events for as long as the object lives. The listener holds a pointer to
// this object, so the destructor takes it away, and the object must stay where it is after Listen.
// The destructor clears whatever listener is set, so only one of these should be in use at a time.
class WorldEvents {
public:
    void Listen() {
        Game::Instance().SetWorldEventListener([this](const emu::game::WorldEvent& event) { events.push_back(event); });
    }
    ~WorldEvents() { Game::Instance().SetWorldEventListener(nullptr); }
    int Count(emu::game::WorldEventKind kind) const {
        int count = 0;
        for (const auto& event : events) count += event.kind == kind ? 1 : 0;
        return count;
    }
    std::vector<emu::game::WorldEvent> events;
};

// An animation block arrives some frames after its request (0x04ED), tells so through 0x04EE, and
// only then do its animations start; one from a block not in memory does not play and is reported.
// The peds' own block, "PED", is always in memory. Block names match whatever their case.
TEST_F(WorldTest, AnimationsOfABlockPlayOnlyOnceItHasLoaded) {
    WorldEvents world;
    world.Listen();
    const int ped = CreatePed(80, {0, 0, 13});
    auto play = [&](const char* block) {
        return Run(Bytes(0x0812).Int(ped).Text("CPR").Text(block).Float(8.0f).Int(0).Int(0).Int(0).Int(0).Int(-1));
    };
    EXPECT_TRUE(RunForCondition(Bytes(0x04EE).Text("PED")));
    EXPECT_FALSE(RunForCondition(Bytes(0x04EE).Text("MEDIC")));
    EXPECT_EQ(play("MEDIC"), 0) << "the game takes the command";
    EXPECT_FALSE(Playing(ped, "CPR"));
    ASSERT_EQ(world.Count(emu::game::WorldEventKind::AnimationRefused), 1);
    EXPECT_EQ(world.events.back().detail, "CPR of block MEDIC");

    Run(Bytes(0x04ED).Text("MEDIC"));
    int frames = 0;
    while (!RunForCondition(Bytes(0x04EE).Text("medic")) && frames < 100) {
        game().AdvanceFrame(kStepMs);
        ++frames;
    }
    EXPECT_GE(frames, 2) << "not at once";
    EXPECT_LE(frames, 10) << "a few frames";
    EXPECT_EQ(play("medic"), 0);
    EXPECT_TRUE(Playing(ped, "CPR"));
    EXPECT_EQ(world.Count(emu::game::WorldEventKind::AnimationRefused), 1);

    // Taken out of memory, its animations no longer start; a pick-up keeps the object without one.
    Run(Bytes(0x04EF).Text("MEDIC"));
    EXPECT_FALSE(RunForCondition(Bytes(0x04EE).Text("MEDIC")));
    Run(Bytes(0x0687).Int(ped));
    play("MEDIC");
    EXPECT_FALSE(Playing(ped, "CPR"));
    Run(Bytes(0x0247).Int(321));
    Run(Bytes(0x038B));
    const int phone = RunForResult(Bytes(0x0107).Int(321).Float(0).Float(0).Float(13).Result(0));
    ASSERT_EQ(Run(Bytes(0x070A)
                      .Int(ped)
                      .Int(phone)
                      .Float(0)
                      .Float(0)
                      .Float(0)
                      .Int(6)
                      .Int(16)
                      .Text("phone_talk")
                      .Text("POLICE")
                      .Int(-1)),
              0);
    emu::game::PedState state;
    ASSERT_TRUE(game().GetPedState(ped, state));
    EXPECT_EQ(state.heldObject, phone);
    EXPECT_TRUE(state.animation.empty());
    EXPECT_EQ(world.Count(emu::game::WorldEventKind::AnimationRefused), 3);
    EXPECT_TRUE(game().ProtocolErrors().empty());
}

// BOAT_STOP on a car: the engine goes off, the driver forgets where he was going and how fast, and
// the car rolls to a stop and stays there.
TEST_F(WorldTest, TheBoatStopStopsACarAndDropsItsOrders) {
    const int car = WanderingCar({2602.5f, -1680, 13}, 0.0f, 12.0f);
    RunFor(3000);
    ASSERT_GT(SpeedOf(car), 5.0f);
    ASSERT_EQ(Run(Bytes(0x02D4).Int(car)), 0);
    emu::game::VehicleState state;
    ASSERT_TRUE(game().GetVehicleState(car, state));
    EXPECT_FALSE(state.engineOn);
    EXPECT_FALSE(state.wandering);
    EXPECT_FLOAT_EQ(state.cruiseSpeed, 0.0f);
    RunFor(3000);
    EXPECT_FLOAT_EQ(SpeedOf(car), 0.0f);
    const Vec3 stopped = game().VehiclePosition(car);
    // Its engine on again, it still goes nowhere until told where.
    Run(Bytes(0x0918).Int(car).Int(1));
    RunFor(3000);
    EXPECT_LT(Distance2D(game().VehiclePosition(car), stopped), 0.01f);
    EXPECT_EQ(Run(Bytes(0x02D4).Int(35000)), -1);
}

// The dead player wakes up some seconds later at the nearest hospital: the same ped, alive, with
// full health, without weapons or a wanted level.
TEST_F(WorldTest, TheDeadPlayerWakesUpAtTheNearestHospital) {
    WorldEvents world;
    world.Listen();
    const int player = game().PlayerPed();
    game().SetPedPosition(player, {2400, -1500, 13});
    game().GivePedWeapon(player, 31, 100);
    Run(Bytes(0x010D).Int(0).Int(2));
    game().SetPedHealth(player, 0);
    RunFor(emu::game::World::kRespawnDelayMs - 500);
    EXPECT_TRUE(game().IsPedDead(player));
    EXPECT_EQ(world.Count(emu::game::WorldEventKind::PlayerRespawned), 0);
    RunFor(1000);
    EXPECT_EQ(game().PlayerPed(), player);
    EXPECT_FALSE(game().IsPedDead(player));
    EXPECT_EQ(game().PedHealth(player), 100);
    EXPECT_FALSE(game().PedHasWeapon(player, 31));
    EXPECT_EQ(game().WantedLevel(), 0);
    EXPECT_LT(Distance2D(game().PedPosition(player), {2034.0f, -1404.5f, 13}), 0.1f) << "County General";
    EXPECT_FLOAT_EQ(game().PedPosition(player).z, 13.0f + emu::game::kPedBodyHeight) << "standing";
    EXPECT_EQ(world.Count(emu::game::WorldEventKind::PlayerRespawned), 1);
    const Vec3 inSanFierro = emu::game::World::NearestHospital({-2000, 500, 13});
    EXPECT_NEAR(inSanFierro.x, -2655.0f, 0.1f);
}

// Death is final here. Giving the ped health again does not bring it back, new tasks and
// animations are accepted without effect, and putting the health to zero a second time does not
// report a second death.
TEST_F(WorldTest, APedAtHealthZeroIsDeadOnceAndTakesNoMoreTasks) {
    WorldEvents world;
    world.Listen();
    const int ped = CreatePed(80, {0, 0, 13});
    Run(Bytes(0x05D3).Int(ped).Float(0).Float(50).Float(13).Int(4).Int(-1));
    RunFor(1000);
    EXPECT_FALSE(RunForCondition(Bytes(0x0118).Int(ped)));
    game().SetPedHealth(ped, 0);
    EXPECT_TRUE(RunForCondition(Bytes(0x0118).Int(ped)));
    EXPECT_EQ(RunForResult(Bytes(0x0226).Int(ped).Result(0)), 0);
    const Vec3 fallen = game().PedPosition(ped);
    // Two seconds would have taken a living ped 2.8 m further, so the unchanged position shows
    // that the walk ended with its death.
    RunFor(2000);
    EXPECT_FLOAT_EQ(game().PedPosition(ped).y, fallen.y) << "the dead do not walk on";
    Run(Bytes(0x0223).Int(ped).Int(100));
    Run(Bytes(0x05D3).Int(ped).Float(0).Float(50).Float(13).Int(4).Int(-1));
    PlayAnimation(ped, "handsup", 0, 0, -1);
    RunFor(1000);
    EXPECT_TRUE(RunForCondition(Bytes(0x0118).Int(ped)));
    EXPECT_FLOAT_EQ(game().PedPosition(ped).y, fallen.y);
    EXPECT_FALSE(Playing(ped, "handsup"));
    game().SetPedHealth(ped, 0);
    ASSERT_EQ(world.Count(emu::game::WorldEventKind::PedDied), 1);
    for (const auto& event : world.events) {
        if (event.kind != emu::game::WorldEventKind::PedDied) continue;
        EXPECT_EQ(event.handle, ped);
        EXPECT_EQ(event.model, 80);
        EXPECT_TRUE(event.scriptOwned);
    }
}

TEST_F(WorldTest, SeatQueriesAndPedsCreatedInSeats) {
    struct SeatsCase {
        int model;
        int passengerSeats;
    };
    for (const SeatsCase& c :
         {SeatsCase{596, 3}, SeatsCase{427, 3}, SeatsCase{411, 1}, SeatsCase{407, 0}, SeatsCase{431, 8}}) {
        SCOPED_TRACE(c.model);
        const int car = CreateCar(c.model, {0, 0, 13});
        EXPECT_EQ(RunForResult(Bytes(0x01EA).Int(car).Result(0)), c.passengerSeats);
        for (int index = 0; index < c.passengerSeats; ++index)
            EXPECT_TRUE(RunForCondition(Bytes(0x0431).Int(car).Int(index)));
        // Seats beyond the car's are never free and hold nobody.
        EXPECT_FALSE(RunForCondition(Bytes(0x0431).Int(car).Int(c.passengerSeats)));
        EXPECT_EQ(PassengerIn(car, c.passengerSeats), -1);
    }

    Run(Bytes(0x0247).Int(80));
    Run(Bytes(0x038B));
    const int car = CreateCar(596, {0, 0, 13});
    const int driver = RunForResult(Bytes(0x0129).Int(car).Int(4).Int(80).Result(0));
    const int back = RunForResult(Bytes(0x01C8).Int(car).Int(4).Int(80).Int(2).Result(0));
    const int anyFree = RunForResult(Bytes(0x01C8).Int(car).Int(4).Int(80).Int(-1).Result(0));
    EXPECT_EQ(DriverOf(car), driver);
    EXPECT_EQ(PassengerIn(car, 2), back);
    EXPECT_EQ(PassengerIn(car, 0), anyFree);
    EXPECT_EQ(PassengerIn(car, 1), -1);
    emu::game::PedState state;
    ASSERT_TRUE(game().GetPedState(back, state));
    EXPECT_EQ(state.seat, 3);
    EXPECT_TRUE(state.scriptOwned);

    // Out of the car where it sits.
    game().SetVehiclePosition(car, {30, 40, 13});
    Run(Bytes(0x09C9).Int(back).Int(car));
    EXPECT_EQ(PassengerIn(car, 2), -1);
    EXPECT_FLOAT_EQ(game().PedPosition(back).x, 30.0f);
    EXPECT_FLOAT_EQ(game().PedPosition(back).y, 40.0f);

    const size_t pedsBefore = game().Peds().size();
    EXPECT_EQ(Run(Bytes(0x0129).Int(car).Int(4).Int(80).Result(0)), -1);
    EXPECT_EQ(game().ProtocolErrors().back().reason, "the driver's seat is taken");
    EXPECT_EQ(Run(Bytes(0x01C8).Int(car).Int(4).Int(80).Int(0).Result(0)), -1);
    EXPECT_EQ(game().ProtocolErrors().back().reason, "the passenger seat is taken");
    EXPECT_EQ(Run(Bytes(0x01C8).Int(car).Int(4).Int(80).Int(3).Result(0)), -1);
    EXPECT_EQ(game().Peds().size(), pedsBefore);
}

// The car starts on the centre line of the road at x = 2500 and has to find its lane by itself.
TEST_F(WorldTest, WanderingCarsKeepToTheirLaneAtTheirCruiseSpeed) {
    const int car = WanderingCar({2500, -1650, 13}, 0.0f, 10.0f);
    RunFor(1000);
    EXPECT_NEAR(SpeedOf(car), 4.0f, 0.1f) << "picks up speed at 4 m/s each second";
    RunFor(2000);
    // Three seconds at 4 m/s each second would make 12, so the speed has been held at the 10 that
    // was set.
    EXPECT_FLOAT_EQ(SpeedOf(car), 10.0f);

    // For a minute of driving it stays in the right-hand lane of a road, facing along it.
    int turns = 0;
    float lastHeading = game().VehicleHeading(car);
    for (int second = 0; second < 60; ++second) {
        RunFor(1000);
        const Vec3 at = game().VehiclePosition(car);
        const float heading = game().VehicleHeading(car);
        // Roads run along the multiples of 100, so this is the signed distance to the nearest one:
        // 2502.5 gives 2.5. The sign tells the side of the road, and it must fit the heading, as a
        // car going north keeps to the east side.
        const float offRoadX = at.x - std::round(at.x / 100.0f) * 100.0f;
        const float offRoadY = at.y - std::round(at.y / 100.0f) * 100.0f;
        if (heading == 0.0f)
            EXPECT_NEAR(offRoadX, 2.5f, 0.01f);
        else if (heading == 180.0f)
            EXPECT_NEAR(offRoadX, -2.5f, 0.01f);
        else if (heading == 90.0f)
            EXPECT_NEAR(offRoadY, 2.5f, 0.01f);
        else if (heading == 270.0f)
            EXPECT_NEAR(offRoadY, -2.5f, 0.01f);
        else
            ADD_FAILURE() << "heading " << heading;
        // A changed heading from one second to the next counts as a turn. Without a single turn
        // the checks above would have covered one road only.
        turns += heading != lastHeading ? 1 : 0;
        lastHeading = heading;
        // The driver rides along.
        const int driver = DriverOf(car);
        EXPECT_FLOAT_EQ(game().PedPosition(driver).x, at.x);
    }
    EXPECT_GT(turns, 0) << "600 m of road cross six roads";

    // Without its engine, or without a living driver, it comes to a stop.
    Run(Bytes(0x0918).Int(car).Int(0));
    RunFor(1500);
    EXPECT_FLOAT_EQ(SpeedOf(car), 0.0f);
    Run(Bytes(0x0918).Int(car).Int(1));
    RunFor(3000);
    // From a standstill 3 s are enough to reach 10 again, so the car takes up its wandering when
    // the engine is back, without a new order.
    EXPECT_GT(SpeedOf(car), 9.0f);
    game().SetPedHealth(DriverOf(car), 0);
    RunFor(1500);
    EXPECT_FLOAT_EQ(SpeedOf(car), 0.0f);
    EXPECT_TRUE(game().ProtocolErrors().empty());
}

TEST_F(WorldTest, CarsThatKeepTheirDistanceStopBehindWhatIsAhead) {
    struct StyleCase {
        int style;
        bool stops;
    };
    // Driving styles 0 and 4 keep their distance, while 2 and 3 do not mind what stands ahead.
    for (const StyleCase& c : {StyleCase{0, true}, StyleCase{4, true}, StyleCase{2, false}, StyleCase{3, false}}) {
        SCOPED_TRACE(c.style);
        game().Reset(7);
        const int parked = CreateCar(596, {2502.5f, -1640, 13});  // in the northbound lane, ahead
        const int car = WanderingCar({2502.5f, -1680, 13}, 0.0f, 8.0f, c.style);
        // The parked car is 40 m ahead. At 8 m/s, reached after 2 s, a car that does not stop
        // covers about 56 m in this time, so it has to be well past by now.
        RunFor(8000);
        const float gap = game().VehiclePosition(parked).y - game().VehiclePosition(car).y;
        if (c.stops) {
            EXPECT_GT(gap, 0.5f);
            EXPECT_LT(gap, 9.5f);
            EXPECT_FLOAT_EQ(SpeedOf(car), 0.0f);
        } else {
            EXPECT_LT(gap, 0.0f) << "drove on past it";
        }
    }
}

// The runner starts 5 m from the threat and makes for a distance of 30 m. After 2 s at 4 m/s it is
// at 5 + 8 = 13, and it comes to rest at 30.
TEST_F(WorldTest, AFleeingPedRunsUntilItIsFarEnoughFromTheThreat) {
    const int threat = CreatePed(80, {0, 0, 13});
    const int runner = CreatePed(80, {0, 5, 13});
    Run(Bytes(0x05DD).Int(runner).Int(threat).Float(30.0f).Int(-1));
    RunFor(2000);
    EXPECT_NEAR(game().PedPosition(runner).y, 13.0f, 0.1f) << "runs at 4 m/s straight away";
    RunFor(10000);
    EXPECT_NEAR(game().PedPosition(runner).y, 30.0f, 0.1f) << "and stops once 30 m away";
    // The threat comes closer: it runs again.
    game().SetPedPosition(threat, {0, 20, 13});
    RunFor(1000);
    // The threat now stands at 20, only 10 m away, so the runner starts again without a new order:
    // 30 + 4 = 34 after one second. Reaching the distance pauses the task and does not end it.
    EXPECT_NEAR(game().PedPosition(runner).y, 34.0f, 0.1f);
    // A time limit ends the flight.
    const int brief = CreatePed(80, {5, 0, 13});
    Run(Bytes(0x05DD).Int(brief).Int(threat).Float(100.0f).Int(500));
    RunFor(2000);
    // The threat is at (0, 20) by now and this ped starts at (5, 0). It runs straight away from
    // the threat, so half a second at 4 m/s adds 2 m to the starting distance.
    EXPECT_NEAR(Distance2D(game().PedPosition(brief), game().PedPosition(threat)), std::hypot(5.0f, 20.0f) + 2.0f, 0.2f)
        << "half a second at 4 m/s, then it stops";
    EXPECT_EQ(Run(Bytes(0x05DD).Int(brief).Int(threat + 1).Float(10.0f).Int(-1)), -1);
}

TEST_F(WorldTest, AKillerShootsFromItsRangeOrClosesInToFight) {
    const int victim = CreatePed(80, {0, 0, 13});
    const int gunman = CreatePed(80, {0, 10, 13});
    game().GivePedWeapon(gunman, 22, 2);
    Run(Bytes(0x05E2).Int(gunman).Int(victim));
    RunFor(1000);
    EXPECT_EQ(game().PedHealth(victim), 100 - 8) << "a shot every 600 ms";
    EXPECT_FLOAT_EQ(game().PedPosition(gunman).y, 10.0f) << "within range it stands and shoots";
    RunFor(1000);
    // Shots fall at 0.6, 1.2 and 1.8 s, and each takes 8, so three of them leave 76 after two
    // seconds.
    EXPECT_EQ(game().PedHealth(victim), 100 - 24);
    int ammo = 0;
    EXPECT_TRUE(game().PedHasWeapon(gunman, 22, &ammo));
    EXPECT_EQ(ammo, 2) << "the game's peds keep their rounds";
    // Thirteen shots of 8 are needed for 100 health, and the thirteenth falls at 7.8 s. With these
    // six seconds 8 s have passed, so the victim must be dead.
    RunFor(6000);
    EXPECT_TRUE(game().IsPedDead(victim));
    emu::game::PedState state;
    ASSERT_TRUE(game().GetPedState(gunman, state));
    EXPECT_EQ(state.task, "none") << "the victim is dead";

    // Without a gun it closes in first: 8.8 m at 4 m/s, then a blow a second.
    const int second = CreatePed(80, {50, 0, 13});
    const int brawler = CreatePed(80, {50, 10, 13});
    Run(Bytes(0x05E2).Int(brawler).Int(second));
    RunFor(2000);
    // After 2 s it has covered 8 of the 10 m and is still out of reach, so no blow has landed. It
    // arrives 1.2 m from the victim after 2.2 s and strikes a second later, which makes exactly
    // one blow by 3.5 s.
    EXPECT_NEAR(game().PedPosition(brawler).y, 2.0f, 0.05f);
    EXPECT_EQ(game().PedHealth(second), 100);
    RunFor(1500);
    EXPECT_NEAR(game().PedPosition(brawler).y, 1.2f, 0.01f);
    EXPECT_EQ(game().PedHealth(second), 100 - 5);
}

TEST_F(WorldTest, ThePlayerTargetsOnlyThePedHeAimsAt) {
    game().SetPedPosition(game().PlayerPed(), {0, 0, 13});
    const int aimedAt = CreatePed(80, {0, 5, 13});
    const int other = CreatePed(80, {0, 6, 13});
    EXPECT_FALSE(RunForCondition(Bytes(0x0457).Int(0).Int(aimedAt)));
    game().SetPlayerTarget(aimedAt);
    EXPECT_TRUE(RunForCondition(Bytes(0x0457).Int(0).Int(aimedAt)));
    EXPECT_FALSE(RunForCondition(Bytes(0x0457).Int(0).Int(other)));
    // Handles of no ped at all are asked about too; they are simply not the target.
    EXPECT_FALSE(RunForCondition(Bytes(0x0457).Int(0).Int(35000)));
    Run(Bytes(0x009B).Int(aimedAt));
    EXPECT_FALSE(RunForCondition(Bytes(0x0457).Int(0).Int(aimedAt))) << "a deleted ped is no target";
    EXPECT_EQ(Run(Bytes(0x0457).Int(1).Int(other)), -1);
    EXPECT_EQ(game().ProtocolErrors().back().reason, "no such player");
}

// The aim locks on within its range only, and a target that goes beyond it is lost.
TEST_F(WorldTest, TheAimLocksOnWithinFiftyMetresOnly) {
    game().SetPedPosition(game().PlayerPed(), {0, 0, 13});
    const int near = CreatePed(80, {0, emu::game::kLockOnRange - 1.0f, 13});
    const int far = CreatePed(80, {0, emu::game::kLockOnRange + 1.0f, 13});
    game().SetPlayerTarget(far);
    EXPECT_EQ(game().PlayerTarget(), 0);
    EXPECT_FALSE(RunForCondition(Bytes(0x0457).Int(0).Int(far)));
    game().SetPlayerTarget(near);
    EXPECT_TRUE(RunForCondition(Bytes(0x0457).Int(0).Int(near)));
    game().SetPedPosition(near, {0, emu::game::kLockOnRange + 5.0f, 13});
    EXPECT_FALSE(RunForCondition(Bytes(0x0457).Int(0).Int(near))) << "out of reach";
    game().AdvanceFrame(33);
    game().SetPedPosition(near, {0, 10, 13});
    EXPECT_FALSE(RunForCondition(Bytes(0x0457).Int(0).Int(near))) << "the lock was lost and is not regained";
    EXPECT_EQ(game().PlayerTarget(), 0);
}

// Two spheres with different positions and radii are kept, so that a mix-up between them would
// show. After the first is removed, the one left must be the second, recognised by its handle.
TEST_F(WorldTest, SpheresAreKeptWithTheirPositionAndRadius) {
    const int first = RunForResult(Bytes(0x03BC).Float(1).Float(2).Float(3).Float(2.0f).Result(0));
    const int second = RunForResult(Bytes(0x03BC).Float(4).Float(5).Float(6).Float(1.0f).Result(0));
    EXPECT_GT(first, 0);
    EXPECT_NE(first, second);
    ASSERT_EQ(game().Spheres().size(), 2u);
    EXPECT_FLOAT_EQ(game().Spheres()[0].position.y, 2.0f);
    EXPECT_FLOAT_EQ(game().Spheres()[0].radius, 2.0f);
    EXPECT_FLOAT_EQ(game().Spheres()[1].radius, 1.0f);
    Run(Bytes(0x03BD).Int(first));
    ASSERT_EQ(game().Spheres().size(), 1u);
    EXPECT_EQ(game().Spheres()[0].handle, second);
    EXPECT_EQ(Run(Bytes(0x03BD).Int(first)), 0) << "removing a sphere twice is harmless";
    const int third = RunForResult(Bytes(0x03BC).Float(0).Float(0).Float(0).Float(2.0f).Result(0));
    EXPECT_NE(third, first) << "a removed sphere's handle is not handed out again";
}

// Handles, models and positions of what the population made, in order.
std::string PopulationTrace(const std::vector<emu::game::WorldEvent>& events) {
    std::string trace;
    for (const auto& event : events) {
        // Each event becomes kind, handle, model and position, with the coordinates cut to whole
        // metres. Differences of less than a metre may therefore not show in this text.
        trace += std::to_string(static_cast<int>(event.kind)) + ":" + std::to_string(event.handle) + ":" +
                 std::to_string(event.model) + "@" + std::to_string(static_cast<int>(event.position.x)) + "," +
                 std::to_string(static_cast<int>(event.position.y)) + " ";
    }
    return trace;
}

// The observer is set before the first frame so that it hears of the player's ped as well. The
// count at the end depends on this, because it compares all the notices with all the peds there
// are.
TEST_F(WorldTest, ThePopulationFillsTheStreetsAroundThePlayerAndTellsTheObserver) {
    RecordingObserver observer;
    game().SetEntityObserver(&observer);
    EXPECT_FALSE(game().PopulationEnabled()) << "a fresh world is empty";
    RunFor(500);
    EXPECT_EQ(game().Peds().size(), 1u);

    game().SetPopulation(true);
    RunFor(3000);
    const Vec3 player = game().PedPosition(game().PlayerPed());
    int onFoot = 0, drivers = 0, men = 0, women = 0;
    for (int ped : game().Peds()) {
        if (ped == game().PlayerPed()) continue;
        emu::game::PedState state;
        ASSERT_TRUE(game().GetPedState(ped, state));
        EXPECT_FALSE(state.scriptOwned);
        (state.male ? men : women) += 1;
        // Peds on foot and peds in cars are counted apart, as the population keeps a number for
        // each. A vehicle of 0 means that the ped is on foot.
        if (state.vehicle == 0) {
            // Those who walked out of the radius have been made up for.
            onFoot += Distance2D(state.position, player) <= 100.0f ? 1 : 0;
            EXPECT_EQ(state.task, "wander");
        } else {
            drivers += state.seat == 0 ? 1 : 0;
        }
    }
    // Exactly twelve walkers and six cars are expected within 100 m of the player. Those farther
    // out may still exist and are not counted here.
    EXPECT_EQ(onFoot, 12);
    int carsAround = 0;
    for (int car : game().Vehicles()) carsAround += Distance2D(game().VehiclePosition(car), player) <= 100.0f ? 1 : 0;
    EXPECT_EQ(carsAround, 6);
    EXPECT_EQ(drivers, static_cast<int>(game().Vehicles().size())) << "every car has a driver";
    EXPECT_GT(men, 0);
    EXPECT_GT(women, 0);
    for (int car : game().Vehicles()) {
        emu::game::VehicleState state;
        ASSERT_TRUE(game().GetVehicleState(car, state));
        EXPECT_TRUE(state.wandering);
        EXPECT_TRUE(state.engineOn);
        EXPECT_GT(state.speed, 0.0f);
    }
    // Some cars carry passengers; a few fresh neighbourhoods are enough to meet some.
    int carried = 0;
    // Whether a car carries passengers is left to chance, so up to four places 400 m apart are
    // tried until one is found. Each round looks first and moves the player afterwards.
    for (int place = 0; place < 4 && carried == 0; ++place) {
        for (int car : game().Vehicles()) {
            emu::game::VehicleState state;
            ASSERT_TRUE(game().GetVehicleState(car, state));
            for (int passenger : state.passengers) carried += passenger != 0 ? 1 : 0;
        }
        game().SetPedPosition(game().PlayerPed(), {400.0f * static_cast<float>(place + 1), 0, 13});
        RunFor(3000);
    }
    EXPECT_GT(carried, 0);
    game().SetPedPosition(game().PlayerPed(), player);
    RunFor(3000);

    int pedsAdded = 0, pedsRemoved = 0, carsAdded = 0, carsRemoved = 0;
    for (const std::string& event : observer.events) {
        pedsAdded += event.rfind("ped+", 0) == 0 ? 1 : 0;
        pedsRemoved += event.rfind("ped-", 0) == 0 ? 1 : 0;
        carsAdded += event.rfind("car+", 0) == 0 ? 1 : 0;
        carsRemoved += event.rfind("car-", 0) == 0 ? 1 : 0;
    }
    // Every ped (the player's too) and car there is was announced, and every one gone was too.
    EXPECT_EQ(pedsAdded - pedsRemoved, static_cast<int>(game().Peds().size()));
    EXPECT_EQ(carsAdded - carsRemoved, static_cast<int>(game().Vehicles().size()));
    EXPECT_GT(pedsRemoved, 0);
    game().SetEntityObserver(nullptr);
}

TEST_F(WorldTest, AModelThatSomethingInTheWorldUsesIsInMemory) {
    game().SetPopulation(true);
    RunFor(3000);
    int ambientPed = 0;
    for (int ped : game().Peds()) {
        // Keeps the last ped that is not the player; which one it is does not matter, as the test
        // needs only a model in use.
        if (ped != game().PlayerPed()) ambientPed = ped;
    }
    ASSERT_NE(ambientPed, 0);
    ASSERT_FALSE(game().Vehicles().empty());
    emu::game::PedState ped;
    emu::game::VehicleState car;
    ASSERT_TRUE(game().GetPedState(ambientPed, ped));
    ASSERT_TRUE(game().GetVehicleState(game().Vehicles().front(), car));
    EXPECT_TRUE(RunForCondition(Bytes(0x0248).Int(ped.model)));
    EXPECT_TRUE(RunForCondition(Bytes(0x0248).Int(car.model)));

    // Copies are made without asking the streaming for them.
    const size_t errorsBefore = game().ProtocolErrors().size();
    // Created with the bare command and not with CreatePed, because that helper would load the
    // model first and hide what is tested here.
    const int copy = RunForResult(Bytes(0x009A).Int(4).Int(ped.model).Float(2500).Float(-1700).Float(13).Result(0));
    const int carCopy = RunForResult(Bytes(0x00A5).Int(car.model).Float(2500).Float(-1700).Float(13).Result(0));
    EXPECT_EQ(game().ProtocolErrors().size(), errorsBefore);
    EXPECT_TRUE(game().PedExists(copy));
    EXPECT_TRUE(game().VehicleExists(carCopy));
}

// Two peds are created by script at the same place, and one of them is handed back to the game.
// When the player moves far away, only the one that still belongs to the script may stay.
TEST_F(WorldTest, ThePopulationLeavesWhatScriptsOwnAndRemovesItsOwnFarAway) {
    RecordingObserver observer;
    game().SetEntityObserver(&observer);
    game().SetPopulation(true);
    const int kept = CreatePed(80, {2500, -1700, 13});
    const int released = CreatePed(80, {2500, -1700, 13});
    RunFor(3000);
    std::vector<int> ambient;
    for (int ped : game().Peds()) {
        emu::game::PedState state;
        game().GetPedState(ped, state);
        // Gathers the peds the population made, so that the check after the move is about these
        // very peds and not about their number.
        if (!state.scriptOwned && ped != game().PlayerPed()) ambient.push_back(ped);
    }
    const std::vector<int> cars = game().Vehicles();
    ASSERT_FALSE(ambient.empty());
    Run(Bytes(0x01C2).Int(released));

    observer.events.clear();
    game().SetPedPosition(game().PlayerPed(), {0, 0, 13});
    RunFor(3000);
    for (int ped : ambient) EXPECT_FALSE(game().PedExists(ped));
    for (int car : cars) EXPECT_FALSE(game().VehicleExists(car));
    EXPECT_TRUE(game().PedExists(kept));
    EXPECT_FALSE(game().PedExists(released)) << "handed back to the game, it goes with the rest";
    for (int ped : ambient) {
        EXPECT_NE(std::find(observer.events.begin(), observer.events.end(), "ped-" + std::to_string(ped)),
                  observer.events.end());
    }
    // At least six and not exactly six, as this counts all cars wherever they are, and some may
    // have driven out of the radius and been made up for.
    EXPECT_GE(game().Vehicles().size(), 6u) << "new ones around the new place";

    // Switched off, it neither adds nor removes.
    game().SetPopulation(false);
    const size_t peds = game().Peds().size();
    game().SetPedPosition(game().PlayerPed(), {1000, 1000, 13});
    RunFor(2000);
    // The player has moved far from everybody again. With the population on, this would have
    // removed the old peds and made new ones.
    EXPECT_EQ(game().Peds().size(), peds);
    game().SetEntityObserver(nullptr);
}

TEST_F(WorldTest, TheSameSeedMakesTheSameWorld) {
    // Builds a world from the seed and writes down what happened. The collector is a local of this
    // function, so it lets go of the world at the end of each run. The cars' final coordinates are
    // added uncut, so that drift in their driving shows as well.
    auto run = [&](uint32_t seed) {
        game().Reset(seed);
        WorldEvents world;
        world.Listen();
        game().SetPopulation(true);
        RunFor(20000);
        game().SetPedPosition(game().PlayerPed(), {0, 0, 13});
        RunFor(3000);
        std::string trace = PopulationTrace(world.events);
        for (int car : game().Vehicles()) {
            const Vec3 at = game().VehiclePosition(car);
            trace += "car " + std::to_string(at.x) + "," + std::to_string(at.y) + " ";
        }
        return trace;
    };
    const std::string first = run(11);
    EXPECT_EQ(run(11), first);
    // Without this check, a world that paid no heed to its seed would also pass the comparison
    // above.
    EXPECT_NE(run(12), first);
}

}  // namespace

TEST_F(WorldTest, APedAttachedToACarRidesAtItsOffsetUntilDetached) {
    const int car = WanderingCar({2502.5f, -1680, 13}, 0.0f, 10.0f);
    const int suspect = CreatePed(80, {2510, -1680, 13});
    Run(Bytes(0x05D3).Int(suspect).Float(2530).Float(-1680).Float(13).Int(4).Int(-1));  // walking off
    // Ped, car and the place on the car to the right, forward and up, then three further
    // arguments. The ped was walking when this was sent, and fixing him has to end the walk, or he
    // would pull away from the car.
    EXPECT_EQ(Run(Bytes(0x0464).Int(suspect).Int(car).Float(0.5f).Float(-2.0f).Float(0.8f).Int(0).Float(0).Int(0)), 0);
    for (int second = 0; second < 5; ++second) {
        RunFor(1000);
        // The expected place comes from the command that turns an offset into world coordinates,
        // asked with the same offset. The test therefore holds for any heading the car takes on
        // the way.
        const Vec3 expected = [&] {
            float x = 0, y = 0, z = 0;
            EXPECT_EQ(Run(Bytes(0x0407).Int(car).Float(0.5f).Float(-2.0f).Float(0.8f).Result(0).Result(1).Result(2)),
                      0);
            x = LocalFloat(0), y = LocalFloat(1), z = LocalFloat(2);
            return Vec3{x, y, z};
        }();
        const Vec3 at = game().PedPosition(suspect);
        EXPECT_NEAR(at.x, expected.x, 0.01f);
        EXPECT_NEAR(at.y, expected.y, 0.01f);
        EXPECT_NEAR(at.z, expected.z, 0.01f);
        EXPECT_FLOAT_EQ(game().PedHeading(suspect), game().VehicleHeading(car));
    }
    // The car reaches 10 m/s after 2.5 s and 12.5 m, so five seconds bring it some 37 m from its
    // start at -1680.
    EXPECT_GT(game().VehiclePosition(car).y, -1660.0f) << "the car drove on with its rider";
    emu::game::PedState state;
    ASSERT_TRUE(game().GetPedState(suspect, state));
    EXPECT_EQ(state.attachedTo, car);
    EXPECT_EQ(state.vehicle, 0) << "riding on a car is not sitting in it";
    EXPECT_EQ(state.task, "none") << "the walk ended when he was fixed";

    EXPECT_EQ(Run(Bytes(0x0465).Int(suspect)), 0);
    const Vec3 left = game().PedPosition(suspect);
    RunFor(2000);
    EXPECT_FLOAT_EQ(game().PedPosition(suspect).y, left.y) << "detached, he stays where he was let go";
    ASSERT_TRUE(game().GetPedState(suspect, state));
    EXPECT_EQ(state.attachedTo, 0);

    // A car that goes away lets its rider go; stale handles are refused.
    Run(Bytes(0x0464).Int(suspect).Int(car).Float(0).Float(-2.0f).Float(0).Int(0).Float(0).Int(0));
    Run(Bytes(0x00A6).Int(car));
    RunFor(100);
    ASSERT_TRUE(game().GetPedState(suspect, state));
    EXPECT_EQ(state.attachedTo, 0);
    EXPECT_EQ(Run(Bytes(0x0464).Int(suspect).Int(car).Float(0).Float(0).Float(0).Int(0).Float(0).Int(0)), -1);
    EXPECT_EQ(game().ProtocolErrors().back().reason, "no such vehicle");
    EXPECT_EQ(Run(Bytes(0x0465).Int(35000)), -1);
    EXPECT_EQ(game().ProtocolErrors().back().reason, "no such ped");
}

// The towed car starts off to the side and is fixed 6 m behind the truck. From then on its place,
// heading and speed are the truck's doing, and it needs neither a driver nor an engine of its own.
TEST_F(WorldTest, ATowedCarFollowsItsTowTruckAndCannotTowItself) {
    const int truck = WanderingCar({2502.5f, -1680, 13}, 0.0f, 10.0f);
    const int towed = CreateCar(596, {2520, -1690, 13});
    EXPECT_EQ(Run(Bytes(0x0683).Int(towed).Int(truck).Float(0).Float(-6.0f).Float(0.3f).Float(0).Float(0).Float(0)), 0);
    for (int second = 0; second < 40; ++second) {  // long enough to turn at a crossing or two
        RunFor(1000);
        EXPECT_NEAR(Distance2D(game().VehiclePosition(towed), game().VehiclePosition(truck)), 6.0f, 0.01f);
        EXPECT_FLOAT_EQ(game().VehicleHeading(towed), game().VehicleHeading(truck));
        EXPECT_FLOAT_EQ(SpeedOf(towed), SpeedOf(truck));
    }
    emu::game::VehicleState state;
    ASSERT_TRUE(game().GetVehicleState(towed, state));
    EXPECT_EQ(state.attachedTo, truck);
    // Behind the truck, so it never counts as something in the truck's way.
    EXPECT_GT(SpeedOf(truck), 9.0f);

    EXPECT_EQ(Run(Bytes(0x0683).Int(truck).Int(truck).Float(0).Float(-6).Float(0).Float(0).Float(0).Float(0)), -1);
    // The truck already tows this car, so tying it to the car would close a ring in which each
    // takes its place from the other.
    EXPECT_EQ(Run(Bytes(0x0683).Int(truck).Int(towed).Float(0).Float(-6).Float(0).Float(0).Float(0).Float(0)), -1)
        << "a truck cannot be towed by what it tows";
    ASSERT_TRUE(game().GetVehicleState(truck, state));
    EXPECT_EQ(state.attachedTo, 0) << "a refused command changes nothing";
}

// Where the car starts, which way it faces and where it is sent. The cases cover a point straight
// ahead, one round a corner away, and one only a few metres off that lies behind the car.
struct DriveToCase {
    Vec3 start;
    float heading;
    Vec3 destination;
};

TEST_F(WorldTest, ACarSentToAPointDrivesThereAndStopsOnIt) {
    // Away from the player, who stands on the road at 2500, -1680.
    for (const DriveToCase& c : {DriveToCase{{2602.5f, -1680, 13}, 0.0f, {2602.5f, -1600, 13}},
                                 DriveToCase{{2602.5f, -1680, 13}, 0.0f, {2550, -1700, 13}},
                                 DriveToCase{{2600, -1650, 13}, 90.0f, {2603.5f, -1645, 13}}}) {
        SCOPED_TRACE(c.destination.x);
        game().Reset(7);
        const int car = CreateCar(596, c.start);
        game().SetVehicleHeading(car, c.heading);
        game().PutPedInVehicle(CreatePed(80, c.start), car, 0);
        Run(Bytes(0x00AD).Int(car).Float(10.0f));
        EXPECT_EQ(Run(Bytes(0x00A7).Int(car).Float(c.destination.x).Float(c.destination.y).Float(c.destination.z)), 0);
        RunFor(1000);
        EXPECT_GT(SpeedOf(car), 0.0f) << "starts its engine and sets off";
        RunFor(20000);
        EXPECT_LT(Distance2D(game().VehiclePosition(car), c.destination), 0.6f);
        EXPECT_FLOAT_EQ(SpeedOf(car), 0.0f);
        RunFor(3000);
        EXPECT_LT(Distance2D(game().VehiclePosition(car), c.destination), 0.6f) << "and waits there";
    }
    // A point off the road (40 m beside it) is not driven onto: the car stops in its lane beside it.
    game().Reset(7);
    const int keeper = CreateCar(596, {2602.5f, -1680, 13});
    game().PutPedInVehicle(CreatePed(80, {2602.5f, -1680, 13}), keeper, 0);
    Run(Bytes(0x00AD).Int(keeper).Float(10.0f));
    ASSERT_EQ(Run(Bytes(0x00A7).Int(keeper).Float(2640).Float(-1650).Float(13)), 0);
    RunFor(20000);
    EXPECT_LT(Distance2D(game().VehiclePosition(keeper), {2602.5f, -1650, 13}), 0.6f);
    EXPECT_FLOAT_EQ(SpeedOf(keeper), 0.0f);

    // Without a driver a car goes nowhere.
    game().Reset(7);
    const int empty = CreateCar(596, {2602.5f, -1680, 13});
    Run(Bytes(0x00A7).Int(empty).Float(2602.5f).Float(-1600).Float(13));
    RunFor(3000);
    EXPECT_FLOAT_EQ(game().VehiclePosition(empty).y, -1680.0f);
    EXPECT_EQ(Run(Bytes(0x00A7).Int(35000).Float(0).Float(0).Float(13)), -1);
}

// How far a point is from the nearest road's centre line.
float OffTheRoads(Vec3 point) {
    // Roads run along the multiples of 100 in both directions, and the smaller of the two
    // distances counts. A car at (2602.5, -1550) is 2.5 from one road and 50 from the other, so it
    // is 2.5 off the roads.
    const float x = std::fabs(point.x - std::round(point.x / 100.0f) * 100.0f);
    const float y = std::fabs(point.y - std::round(point.y / 100.0f) * 100.0f);
    return std::fmin(x, y);
}

TEST_F(WorldTest, ACarSentAcrossTheMapTakesTheRoadsAndSlowsForTheCorner) {
    const int car = CreateCar(596, {2602.5f, -1680, 13});
    game().PutPedInVehicle(CreatePed(80, {2602.5f, -1680, 13}), car, 0);
    Run(Bytes(0x00AD).Int(car).Float(15.0f));
    Run(Bytes(0x00A7).Int(car).Float(2550).Float(-1497.5f).Float(13));
    float fastestAtCorner = 0.0f;
    float farthestOff = 0.0f;
    // Each round is 40 ms of world time, so the 900 rounds make 36 s. The position is looked at in
    // each round, because a short cut across a corner could slip between checks a second apart.
    for (int frame = 0; frame < 900; ++frame) {
        RunFor(33);
        const Vec3 at = game().VehiclePosition(car);
        farthestOff = std::fmax(farthestOff, OffTheRoads(at));
        // The frame it reaches the corner.
        if (at.y > -1500.5f && fastestAtCorner == 0.0f) fastestAtCorner = SpeedOf(car);
    }
    EXPECT_LE(farthestOff, 2.5f + 0.01f) << "in its lane all the way";
    EXPECT_GT(fastestAtCorner, 0.0f) << "it went round the corner";
    // The corner has a limit of 8 m/s with a little room. As the car is set to 15, it must have
    // braked before it got there.
    EXPECT_LE(fastestAtCorner, 8.0f + 0.5f) << "down from 15";
    EXPECT_LT(Distance2D(game().VehiclePosition(car), {2550, -1497.5f, 13}), 0.6f);
    EXPECT_FLOAT_EQ(SpeedOf(car), 0.0f);
    emu::game::VehicleState state;
    ASSERT_TRUE(game().GetVehicleState(car, state));
    EXPECT_NEAR(state.heading, 90.0f, 0.5f) << "facing west, the way it came in";
}

// The leader goes north and then west round a corner. Driving straight at it would take the
// follower across the block, so the test watches how far the follower gets from the roads. It may
// reach 3 m, a little more than the 2.5 m of its lane.
TEST_F(WorldTest, AFollowingCarTakesTheCornersItsLeaderTook) {
    const int leader = CreateCar(596, {2602.5f, -1600, 13});
    game().PutPedInVehicle(CreatePed(80, {2602.5f, -1600, 13}), leader, 0);
    Run(Bytes(0x00AD).Int(leader).Float(8.0f));
    Run(Bytes(0x00A7).Int(leader).Float(2450).Float(-1497.5f).Float(13));
    const int car = CreateCar(596, {2602.5f, -1640, 13});
    game().PutPedInVehicle(CreatePed(80, {2602.5f, -1640, 13}), car, 0);
    Run(Bytes(0x00AD).Int(car).Float(20.0f));
    ASSERT_EQ(Run(Bytes(0x07F8).Int(car).Int(leader).Float(30.0f)), 0);
    float farthestOff = 0.0f;
    for (int frame = 0; frame < 1200; ++frame) {
        RunFor(33);
        farthestOff = std::fmax(farthestOff, OffTheRoads(game().VehiclePosition(car)));
    }
    EXPECT_LE(farthestOff, 3.0f) << "it never cut across the block";
    EXPECT_LT(game().VehiclePosition(car).x, 2590.0f) << "it turned after its leader";
    // The distance asked for was 30 m, and the follower must not have closed in further, although
    // its own speed limit is more than twice the leader's.
    EXPECT_GE(Distance2D(game().VehiclePosition(leader), game().VehiclePosition(car)), 30.0f - 0.01f);
}

// Freezing stops the player from moving but not from being turned, so the heading set meanwhile is
// kept through three seconds of frames. The walk order sent while he is frozen must not carry him
// anywhere.
TEST_F(WorldTest, AFrozenPlayerStaysWhereHeIsAndTakesHisHeading) {
    const int player = game().PlayerPed();
    const Vec3 start = game().PedPosition(player);
    EXPECT_EQ(Run(Bytes(0x04D7).Int(player).Int(1)), 0);
    Run(Bytes(0x05D3).Int(player).Float(start.x + 20).Float(start.y).Float(start.z).Int(4).Int(-1));
    Run(Bytes(0x0173).Int(player).Float(135.0f));
    RunFor(3000);
    EXPECT_FLOAT_EQ(game().PedPosition(player).x, start.x);
    EXPECT_FLOAT_EQ(game().PedHeading(player), 135.0f);
    EXPECT_EQ(Run(Bytes(0x0172).Int(player).Result(0)), 0);
    EXPECT_FLOAT_EQ(LocalFloat(0), 135.0f);
    emu::game::PedState state;
    ASSERT_TRUE(game().GetPedState(player, state));
    EXPECT_TRUE(state.frozen);
    Run(Bytes(0x04D7).Int(player).Int(0));
    Run(Bytes(0x05D3).Int(player).Float(start.x + 20).Float(start.y).Float(start.z).Int(4).Int(-1));
    RunFor(3000);
    EXPECT_GT(game().PedPosition(player).x, start.x + 1.0f) << "released, he walks";
}

TEST_F(WorldTest, AFollowerWalksAfterItsLeaderAndKeepsCloseBehind) {
    const int leader = CreatePed(80, {0, 0, 13});
    const int follower = CreatePed(80, {0, -3, 13});
    ASSERT_EQ(Run(Bytes(0x0850).Int(follower).Int(leader)), 0);
    emu::game::PedState state;
    ASSERT_TRUE(game().GetPedState(follower, state));
    EXPECT_EQ(state.task, "follow footsteps");
    RunFor(1000);
    // From -3 to -1.6. Only 0.1 m is then left to the distance of 1.5 m at which a follower stops,
    // so one more second brings it to -1.5 and no closer.
    EXPECT_NEAR(game().PedPosition(follower).y, -1.6f, 0.05f) << "walks 1.4 m in a second";
    RunFor(1000);
    EXPECT_NEAR(game().PedPosition(follower).y, -1.5f, 0.01f) << "and stops 1.5 m behind";
    // The leader walks off north: the follower keeps up at the leader's distance.
    Run(Bytes(0x05D3).Int(leader).Float(0).Float(40).Float(13).Int(4).Int(-1));
    RunFor(10000);
    const float gap = Distance2D(game().PedPosition(leader), game().PedPosition(follower));
    EXPECT_GT(game().PedPosition(follower).y, 10.0f);
    EXPECT_GE(gap, 1.5f - 0.01f);
    EXPECT_LT(gap, 2.0f);
    // Far behind, it runs to catch up: 20 m at 4 m/s.
    Run(Bytes(0x0687).Int(leader));
    game().SetPedPosition(leader, {20, game().PedPosition(follower).y, 13});
    const float startX = game().PedPosition(follower).x;
    RunFor(1000);
    // The follower is some 20 m behind and runs at 4 m/s instead of walking. Once near it must
    // settle at the same 1.5 m as before, without running into its leader.
    EXPECT_NEAR(game().PedPosition(follower).x, startX + 4.0f, 0.1f);
    RunFor(10000);
    EXPECT_NEAR(Distance2D(game().PedPosition(leader), game().PedPosition(follower)), 1.5f, 0.01f);
    ASSERT_TRUE(game().GetPedState(follower, state));
    EXPECT_EQ(state.task, "follow footsteps") << "until given something else";
    // Another task replaces it; a leader that is gone ends it; nobody follows a ped that is not there.
    Run(Bytes(0x0687).Int(follower));
    game().SetPedPosition(leader, {60, 0, 13});
    RunFor(1000);
    // The follower had stopped 1.5 m short of a leader at x = 20, so it still stands at 18.5. The
    // leader has moved on to 60, which shows that clearing the tasks really ended the following.
    EXPECT_NEAR(game().PedPosition(follower).x, 18.5f, 0.01f) << "cleared, it stays";
    Run(Bytes(0x0850).Int(follower).Int(leader));
    Run(Bytes(0x009B).Int(leader));
    RunFor(100);
    ASSERT_TRUE(game().GetPedState(follower, state));
    EXPECT_EQ(state.task, "none");
    EXPECT_EQ(Run(Bytes(0x0850).Int(follower).Int(leader)), -1);
    const Vec3 alone = game().PedPosition(follower);
    // Following itself is accepted rather than refused, and the distance to the leader is then
    // zero, so the ped has no reason to move.
    EXPECT_EQ(Run(Bytes(0x0850).Int(follower).Int(follower)), 0);
    RunFor(1000);
    EXPECT_FLOAT_EQ(game().PedPosition(follower).x, alone.x) << "following itself, it stands";
}

TEST_F(WorldTest, AFollowingCarKeepsItsDistanceMatchesSpeedAndStopsWithItsLeader) {
    // Away from the player, who stands on the road at 2500, -1680.
    const int leader = CreateCar(596, {2602.5f, -1660, 13});
    game().PutPedInVehicle(CreatePed(80, {2602.5f, -1660, 13}), leader, 0);
    Run(Bytes(0x00AD).Int(leader).Float(8.0f));
    Run(Bytes(0x00A7).Int(leader).Float(2602.5f).Float(-1400).Float(13));
    const int car = CreateCar(596, {2602.5f, -1700, 13});
    game().PutPedInVehicle(CreatePed(80, {2602.5f, -1700, 13}), car, 0);
    Run(Bytes(0x00AD).Int(car).Float(20.0f));
    // The follower starts 40 m behind and is asked to keep 10. Its own limit of 20 m/s lets it
    // catch up with a leader doing 8, after which it has to come down to the leader's speed.
    ASSERT_EQ(Run(Bytes(0x07F8).Int(car).Int(leader).Float(10.0f)), 0);
    RunFor(15000);
    const float gap = Distance2D(game().VehiclePosition(leader), game().VehiclePosition(car));
    EXPECT_NEAR(gap, 10.0f, 0.5f);
    EXPECT_NEAR(SpeedOf(car), SpeedOf(leader), 0.3f);
    EXPECT_GT(SpeedOf(car), 7.0f);
    // The leader stops at its point: the follower stops behind it, never closer than the distance.
    RunFor(30000);
    EXPECT_FLOAT_EQ(SpeedOf(leader), 0.0f);
    EXPECT_FLOAT_EQ(SpeedOf(car), 0.0f);
    const float stoppedGap = Distance2D(game().VehiclePosition(leader), game().VehiclePosition(car));
    EXPECT_GE(stoppedGap, 10.0f - 0.01f);
    EXPECT_LT(stoppedGap, 10.5f);
    // Without a living driver the follower stays where it is.
    game().SetVehiclePosition(leader, {2602.5f, -1400, 13});  // where it was going: it stays
    game().SetPedHealth(DriverOf(car), 0);
    const Vec3 before = game().VehiclePosition(car);
    RunFor(5000);
    // The leader was moved far ahead just before, so a follower that could still drive would have
    // set off during these five seconds.
    EXPECT_FLOAT_EQ(game().VehiclePosition(car).y, before.y);
    EXPECT_EQ(Run(Bytes(0x07F8).Int(leader).Int(leader).Float(10.0f)), 0);
    RunFor(2000);
    EXPECT_FLOAT_EQ(game().VehiclePosition(leader).y, -1400.0f) << "following itself, it stays";
    // A negative distance and a leader that does not exist are refused, unlike the car following
    // itself just above, which is accepted and simply stands.
    EXPECT_EQ(Run(Bytes(0x07F8).Int(car).Int(leader).Float(-1.0f)), -1);
    EXPECT_EQ(Run(Bytes(0x07F8).Int(car).Int(35000).Float(10.0f)), -1);
}

TEST_F(WorldTest, AnAimingPedFacesItsTargetHoldsStillAndStopsAfterTheTime) {
    const int target = CreatePed(80, {10, 0, 13});
    const int aimer = CreatePed(80, {0, 0, 13});
    game().GivePedWeapon(aimer, 22, 10);
    Run(Bytes(0x05D3).Int(aimer).Float(0).Float(30).Float(13).Int(4).Int(-1));
    // The ped was on its way to a point 30 m north when it was told to aim, so this also shows
    // that a new task takes the place of the old one.
    ASSERT_EQ(Run(Bytes(0x0635).Int(aimer).Int(target).Int(2000)), 0);
    RunFor(500);
    EXPECT_NEAR(game().PedHeading(aimer), 270.0f, 0.5f) << "faces east, where the target stands";
    EXPECT_FLOAT_EQ(game().PedPosition(aimer).y, 0.0f) << "the walk is replaced; it holds still";
    game().SetPedPosition(target, {0, 10, 13});
    RunFor(500);
    EXPECT_NEAR(game().PedHeading(aimer), 0.0f, 0.5f) << "and turns as the target moves";
    emu::game::PedState state;
    ASSERT_TRUE(game().GetPedState(aimer, state));
    EXPECT_EQ(state.task, "aim");
    EXPECT_EQ(game().PedHealth(target), 100) << "aiming is not shooting";
    // With the two half seconds before, this makes 2.1 s, just past the two seconds that were
    // ordered.
    RunFor(1100);
    ASSERT_TRUE(game().GetPedState(aimer, state));
    EXPECT_EQ(state.task, "none") << "two seconds are up";
    EXPECT_EQ(Run(Bytes(0x0635).Int(aimer).Int(target + 1).Int(1000)), -1);
}

TEST_F(WorldTest, AHelicopterFliesOnlyWithItsBladesTurningFollowsAPedAndLandsWhereItIsSent) {
    const Vec3 start{1000.0f, 1000.0f, 120.0f};
    const int helicopter = CreateCar(497, start);
    const int pilot = CreatePed(280, start);
    game().PutPedInVehicle(pilot, helicopter, 0);
    const int suspect = CreatePed(80, {1200.0f, 1000.0f, 10.0f});
    Run(Bytes(0x0918).Int(helicopter).Int(1));

    // Ordered to follow before its blades turn: it stays put.
    ASSERT_EQ(Run(Bytes(0x0726).Int(helicopter).Int(suspect).Int(-1).Float(16.0f)), 0);
    RunFor(2000);
    EXPECT_FLOAT_EQ(game().VehiclePosition(helicopter).x, start.x);

    ASSERT_EQ(Run(Bytes(0x0825).Int(helicopter)), 0);
    emu::game::VehicleState state;
    ASSERT_TRUE(game().GetVehicleState(helicopter, state));
    EXPECT_TRUE(state.rotorTurning);
    EXPECT_EQ(state.followedPed, suspect);
    RunFor(20000);
    const Vec3 above = game().VehiclePosition(helicopter);
    EXPECT_NEAR(Distance2D(above, game().PedPosition(suspect)), 16.0f, 0.5f) << "it keeps to the radius";
    EXPECT_NEAR(above.z, 10.0f + emu::game::kPedBodyHeight + 30.0f, 0.5f) << "above the one it follows";

    ASSERT_EQ(Run(Bytes(0x0743).Int(helicopter).Float(900).Float(1000).Float(5).Float(60).Float(80)), 0);
    RunFor(4000);
    EXPECT_GE(game().VehiclePosition(helicopter).z, 60.0f - 0.01f) << "it flies between the heights on the way";
    RunFor(30000);
    const Vec3 landed = game().VehiclePosition(helicopter);
    EXPECT_NEAR(landed.x, 900.0f, 0.5f);
    EXPECT_NEAR(landed.z, 13.0f, 0.5f) << "and lands on the ground at the point";
    RunFor(10000);
    EXPECT_NEAR(game().VehiclePosition(helicopter).z, 13.0f, 0.5f) << "and stays there";

    // 0x04A2 flies to the point and hovers over it, within the two heights.
    ASSERT_EQ(Run(Bytes(0x04A2).Int(helicopter).Float(950).Float(1000).Float(70).Float(60).Float(80)), 0);
    ASSERT_TRUE(game().GetVehicleState(helicopter, state));
    EXPECT_TRUE(state.flyingToPoint);
    EXPECT_FALSE(state.landsAtPoint);
    RunFor(20000);
    Vec3 hovering = game().VehiclePosition(helicopter);
    EXPECT_NEAR(hovering.x, 950.0f, 0.5f);
    EXPECT_NEAR(hovering.z, 70.0f, 0.5f) << "hovering at the point";
    ASSERT_EQ(Run(Bytes(0x04A2).Int(helicopter).Float(950).Float(1000).Float(5).Float(60).Float(80)), 0);
    RunFor(20000);
    EXPECT_NEAR(game().VehiclePosition(helicopter).z, 60.0f, 0.5f) << "never below the lowest height";
    EXPECT_EQ(Run(Bytes(0x04A2).Int(helicopter).Float(950).Float(1000).Float(std::nanf("")).Float(60).Float(80)), -1);
    ASSERT_EQ(Run(Bytes(0x0743).Int(helicopter).Float(900).Float(1000).Float(5).Float(60).Float(80)), 0);
    RunFor(30000);

    // Without a pilot it goes nowhere.
    game().RemovePedFromVehicle(pilot);
    ASSERT_EQ(Run(Bytes(0x0743).Int(helicopter).Float(1500).Float(1000).Float(5).Float(60).Float(80)), 0);
    RunFor(3000);
    EXPECT_NEAR(game().VehiclePosition(helicopter).x, 900.0f, 0.5f);
}

// A car is refused by each of the three helicopter commands. For the following command the
// helicopter also needs somebody to follow, so two -1 are refused, as are a negative radius and a
// ped that does not exist.
TEST_F(WorldTest, HelicopterCommandsRefuseCarsAndNonsense) {
    const int car = CreateCar(596, {1000.0f, 1000.0f, 10.0f});
    const int helicopter = CreateCar(497, {1010.0f, 1000.0f, 10.0f});
    const int ped = CreatePed(80, {1020.0f, 1000.0f, 10.0f});
    EXPECT_EQ(Run(Bytes(0x0825).Int(car)), -1);
    EXPECT_EQ(Run(Bytes(0x0726).Int(car).Int(ped).Int(-1).Float(16.0f)), -1);
    EXPECT_EQ(Run(Bytes(0x0743).Int(car).Float(0).Float(0).Float(0).Float(0).Float(0)), -1);
    EXPECT_EQ(Run(Bytes(0x0726).Int(helicopter).Int(-1).Int(-1).Float(16.0f)), -1);
    EXPECT_EQ(Run(Bytes(0x0726).Int(helicopter).Int(ped).Int(-1).Float(-1.0f)), -1);
    EXPECT_EQ(Run(Bytes(0x0726).Int(helicopter).Int(35000).Int(-1).Float(16.0f)), -1);
    EXPECT_EQ(Run(Bytes(0x0726).Int(helicopter).Int(-1).Int(car).Float(16.0f)), 0) << "a car may be followed";
}

// ---- the player's group ----

class GroupTest : public WorldTest {
protected:
    int PlayerGroup() { return RunForResult(Bytes(0x07AF).Int(0).Result(0)); }
    // Gives back the group and puts the task into the argument, so that one look at the state
    // serves both small helpers below.
    int TaskOf(int ped, std::string& task) {
        emu::game::PedState state;
        EXPECT_TRUE(game().GetPedState(ped, state));
        task = state.task;
        return state.group;
    }
    std::string Task(int ped) {
        std::string task;
        TaskOf(ped, task);
        return task;
    }
    int GroupOf(int ped) {
        std::string task;
        return TaskOf(ped, task);
    }
};

// Both group commands take the group first and the ped second, as the game's signatures have
// them; a ped's handle where the group belongs names no group and is refused.
TEST_F(GroupTest, TheGroupCommandsTakeTheGroupFirstAndRefuseWhatIsNoGroupOrPed) {
    const int group = PlayerGroup();
    EXPECT_EQ(group, emu::game::kPlayerGroup);
    const int player = game().PlayerPed();
    const Vec3 at = game().PedPosition(player);
    const int ped = CreatePed(280, {at.x + 3, at.y, at.z});
    const int stranger = CreatePed(280, {at.x + 3, at.y, at.z});
    for (uint16_t opcode : {0x0630, 0x0631}) {
        SCOPED_TRACE(opcode);
        EXPECT_EQ(Run(Bytes(opcode).Int(ped).Int(group)), -1) << "ped first";
        EXPECT_EQ(game().ProtocolErrors().back().reason, "no such group");
        EXPECT_EQ(GroupOf(ped), 0);
    }
    EXPECT_EQ(Run(Bytes(0x0631).Int(group).Int(ped)), 0);
    EXPECT_EQ(GroupOf(ped), group);
    EXPECT_TRUE(commands.back().hadEffect);

    EXPECT_EQ(Run(Bytes(0x0631).Int(group).Int(player)), -1) << "the player leads his group";
    EXPECT_EQ(Run(Bytes(0x0631).Int(group + 1).Int(stranger)), -1) << "no such group";
    EXPECT_EQ(Run(Bytes(0x0631).Int(stranger).Int(stranger)), -1) << "two peds";
    EXPECT_EQ(Run(Bytes(0x0630).Int(group).Int(stranger + 1)), -1) << "no such ped";
    EXPECT_EQ(Run(Bytes(0x07AF).Int(1).Result(0)), -1) << "no such player";
    EXPECT_EQ(GroupOf(stranger), 0);
}

// 0x0630 makes its ped the leader: a member named so leaves the members and leads, and the
// player is out of his own group, its members following the new leader.
TEST_F(GroupTest, NamingAnotherLeaderPutsThePlayerOutOfHisGroup) {
    const int group = PlayerGroup();
    const int player = game().PlayerPed();
    const Vec3 at = game().PedPosition(player);
    const int member = CreatePed(280, {at.x - 3, at.y, at.z});
    const int leader = CreatePed(285, {at.x + 30, at.y, at.z});
    ASSERT_EQ(Run(Bytes(0x0631).Int(group).Int(member)), 0);
    ASSERT_EQ(Run(Bytes(0x0631).Int(group).Int(leader)), 0);
    ASSERT_EQ(Run(Bytes(0x0630).Int(group).Int(leader)), 0);
    EXPECT_EQ(GroupOf(leader), 0) << "the leader is no member";
    EXPECT_EQ(Run(Bytes(0x0631).Int(group).Int(leader)), -1);
    EXPECT_EQ(Run(Bytes(0x0631).Int(group).Int(player)), 0) << "the player is a ped like any other now";
    EXPECT_EQ(GroupOf(player), group);
    RunFor(15000);
    EXPECT_EQ(Task(member), "follow footsteps");
    EXPECT_LT(Distance2D(game().PedPosition(member), game().PedPosition(leader)), 4.0f);
}

// A group holds its leader and seven members; an eighth stays out, and a free place takes it.
TEST_F(GroupTest, AGroupHoldsSevenMembersAtMost) {
    const int group = PlayerGroup();
    const Vec3 at = game().PedPosition(game().PlayerPed());
    std::vector<int> members;
    for (int i = 0; i < emu::game::kMaxGroupMembers + 1; ++i) {
        members.push_back(CreatePed(280, {at.x + 3.0f + static_cast<float>(i), at.y, at.z}));
        EXPECT_EQ(Run(Bytes(0x0631).Int(group).Int(members.back())), 0) << "the game does not refuse it";
    }
    for (int i = 0; i < emu::game::kMaxGroupMembers; ++i) EXPECT_EQ(GroupOf(members[i]), group) << i;
    EXPECT_EQ(GroupOf(members.back()), 0) << "the eighth stays out";
    EXPECT_EQ(Run(Bytes(0x0631).Int(group).Int(members[0])), 0) << "a member joining again takes no place";
    game().DeletePed(members[0]);
    EXPECT_EQ(Run(Bytes(0x0631).Int(group).Int(members.back())), 0);
    EXPECT_EQ(GroupOf(members.back()), group);
}

// Members walk after the player, get into the free passenger seats of the car he sits in and out
// again once he is out; a taken seat is left to its passenger.
TEST_F(GroupTest, MembersFollowThePlayerOnFootAndIntoAndOutOfHisCar) {
    const int group = PlayerGroup();
    const int player = game().PlayerPed();
    const Vec3 at = game().PedPosition(player);
    const int car = CreateCar(596, {at.x + 15, at.y, at.z});
    const int sitting = CreatePed(80, {at.x + 15, at.y, at.z});
    // Seat 1 is given to an outsider beforehand, which leaves seats 2 and 3 for the two members.
    game().PutPedInVehicle(sitting, car, 1);
    int members[2];
    for (int i = 0; i < 2; ++i) {
        members[i] = CreatePed(285, {at.x - 3.0f - static_cast<float>(i), at.y, at.z});
        ASSERT_EQ(Run(Bytes(0x0631).Int(group).Int(members[i])), 0);
    }
    game().PedGoTo(player, {at.x, at.y + 20, at.z}, false);
    RunFor(20000);
    for (int member : members) {
        EXPECT_EQ(Task(member), "follow footsteps");
        EXPECT_LT(std::hypot(game().PedPosition(member).x - at.x, game().PedPosition(member).y - (at.y + 20)), 4.0f);
    }

    game().PutPedInVehicle(player, car, 0);
    RunFor(15000);
    std::vector<int> seats;
    for (int member : members) {
        EXPECT_EQ(game().VehicleOfPed(member), car);
        seats.push_back(game().SeatOfPed(member));
    }
    // Which member reaches which seat depends on their walk, so the seats are sorted and compared
    // as a set.
    std::sort(seats.begin(), seats.end());
    EXPECT_EQ(seats, (std::vector<int>{2, 3})) << "seat 1 was taken";
    EXPECT_EQ(game().SeatOfPed(sitting), 1);

    game().RemovePedFromVehicle(player);
    // Getting out takes 1.5 s, so two seconds are enough for the members to notice that the player
    // has left and to stand outside.
    RunFor(2000);
    for (int member : members) EXPECT_EQ(game().VehicleOfPed(member), 0);
    EXPECT_EQ(game().VehicleOfPed(sitting), car) << "not a member";

    // A script's task comes first; the group takes over again when it is done.
    const Vec3 away{at.x + 40, at.y + 20, at.z};
    ASSERT_EQ(Run(Bytes(0x05D3).Int(members[0]).Float(away.x).Float(away.y).Float(away.z).Int(4).Int(-1)), 0);
    // The way is some 30 m and takes over 20 s at walking pace. After 5 s the ped is still on it,
    // and after 35 s it has long arrived and the group has taken it back.
    RunFor(5000);
    EXPECT_EQ(Task(members[0]), "go to");
    RunFor(30000);
    EXPECT_EQ(Task(members[0]), "follow footsteps");
}

TEST_F(GroupTest, MembersFightWhoeverAttacksThePlayerOrAnotherMemberNearby) {
    const int group = PlayerGroup();
    const int player = game().PlayerPed();
    const Vec3 at = game().PedPosition(player);
    const int member = CreatePed(285, {at.x + 2, at.y, at.z});
    game().GivePedWeapon(member, 31, 10000);
    ASSERT_EQ(Run(Bytes(0x0631).Int(group).Int(member)), 0);
    const int bystander = CreatePed(80, {at.x - 5, at.y, at.z});
    const int farAttacker = CreatePed(80, {at.x + 200, at.y, at.z});
    const int farVictim = CreatePed(80, {at.x + 205, at.y, at.z});
    // Strangers fight each other 200 m away. The member must not care, neither for the fight nor
    // for the ped who stands near the player and does nothing.
    ASSERT_EQ(Run(Bytes(0x05E2).Int(farAttacker).Int(farVictim)), 0);
    RunFor(1000);
    EXPECT_EQ(Task(member), "follow footsteps") << "a fight between strangers is none of its business";

    const int attacker = CreatePed(80, {at.x + 10, at.y, at.z});
    ASSERT_EQ(Run(Bytes(0x05E2).Int(attacker).Int(player)), 0);
    // The member has to turn on the attacker within 200 ms, so it reacts to the attack on the
    // player itself and does not wait for him to be badly hurt.
    RunFor(200);
    EXPECT_EQ(Task(member), "kill");
    RunFor(15000);
    EXPECT_TRUE(game().IsPedDead(attacker));
    EXPECT_FALSE(game().IsPedDead(bystander));
    // The group needs a few frames to notice that the fight is over before it gives the member its
    // usual task again.
    RunFor(200);
    EXPECT_EQ(Task(member), "follow footsteps") << "back to the player once the attacker is down";
}
