// Runs one game script command at a time on a private script record: the command is encoded into
// a small buffer in the game's bytecode, the game executes it, and its results and condition flag
// are read back. Game thread only; not re-entrant (one shared record and buffer).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "bridge/game_functions.h"

// The game's script record, as far as the mod touches it. Every other byte stays zero.
struct ScriptRecord {
    uint8_t listLinks[16];
    char name[8];
    uint8_t unused24[8];
    const uint8_t* instructionPointer;
    uint8_t unused40[68];
    int32_t localVariables[18];
    uint8_t unused180[97];
    uint8_t conditionResult;
    uint8_t unused278[3];
    uint8_t presetByte281;
    uint8_t unused282[9];
    uint8_t presetByte291;
    uint8_t unused292[12];
};
static_assert(sizeof(void*) == 8, "the script record is the 64-bit game's layout");
static_assert(sizeof(ScriptRecord) == 304, "the game's script record is 304 bytes");
static_assert(offsetof(ScriptRecord, name) == 16, "script name offset");
static_assert(offsetof(ScriptRecord, instructionPointer) == 32, "instruction pointer offset");
static_assert(offsetof(ScriptRecord, localVariables) == 108, "local variables offset");
static_assert(offsetof(ScriptRecord, conditionResult) == 277, "condition result offset");
static_assert(offsetof(ScriptRecord, presetByte281) == 281, "preset byte 281");
static_assert(offsetof(ScriptRecord, presetByte291) == 291, "preset byte 291");

// When true every command is logged after it ran. Nothing in the mod switches it on.
extern bool g_debugOpcodes;

class OpcodeCaller {
public:
    static const uint16_t BUFFER_SIZE = 512;
    static const uint16_t MAX_RESULTS = 18;
    static const uint16_t MAX_TEXT_LENGTH = 255;

    static ScriptRecord g_Script;
    static uint8_t g_ScriptBuffer[BUFFER_SIZE];
    static uint16_t g_nBufferPos;
    static uint16_t g_nVarsCount;
    static uint32_t* g_ScriptVarPointers[MAX_RESULTS];

    // Zeroes the record and sets the bytes the game expects; done once at load.
    static void PrepareScript();

    // Resets the per-command state and writes the opcode.
    static void BeginCommand(uint16_t opcode);
    // Runs the encoded command and copies the results back; returns the condition flag.
    // A command the encoder had to refuse is not run: an error is logged and false returned.
    static bool RunCommand();

    // Many commands run every frame: the encoder is inline, a check and a few stores each.
    static void PushInt(int32_t value);
    static void PushFloat(float value);
    static void PushText(const char* text);
    static void PushResult(uint32_t* variable);

    // Why the current command cannot be sent; null while it is fine.
    static const char* RefusalReason() { return s_refusalReason; }

private:
    static const uint8_t TYPE_INT = 0x01;
    static const uint8_t TYPE_RESULT = 0x03;
    static const uint8_t TYPE_FLOAT = 0x06;
    static const uint8_t TYPE_TEXT = 0x0E;

    static bool Reserve(uint16_t byteCount);
    static void Refuse(const char* reason);
    // The rare ends of RunCommand, out of line: a refused command, the debug line.
    static bool ReportRefusal();
    static void LogCommand(int8_t status);
    static void StoreByte(uint8_t value);
    static void StoreUint16(uint16_t value);
    static void StoreUint32(uint32_t value);

    static uint16_t s_opcode;
    static const char* s_refusalReason;
};

inline void OpcodeCaller::BeginCommand(uint16_t opcode) {
    g_nVarsCount = 0;
    std::memset(g_Script.localVariables, 0, sizeof(g_Script.localVariables));
    s_opcode = opcode;
    s_refusalReason = nullptr;
    g_nBufferPos = 0;
    StoreUint16(opcode);
}

inline bool OpcodeCaller::RunCommand() {
    if (s_refusalReason != nullptr || CRunningScript::FuncProxy_ProcessOneCommand == nullptr) return ReportRefusal();
    g_Script.instructionPointer = g_ScriptBuffer;
    const int8_t status = CRunningScript::FuncProxy_ProcessOneCommand(&g_Script);
    if (g_debugOpcodes) LogCommand(status);
    for (uint16_t i = 0; i < g_nVarsCount; ++i) {
        std::memcpy(g_ScriptVarPointers[i], &g_Script.localVariables[i], sizeof(uint32_t));
    }
    return g_Script.conditionResult != 0;
}

// Checks that byteCount more bytes fit; once a command is refused nothing more is written.
inline bool OpcodeCaller::Reserve(uint16_t byteCount) {
    if (s_refusalReason != nullptr) return false;
    if (byteCount > BUFFER_SIZE - g_nBufferPos) {
        Refuse("the encoded command is longer than the 512-byte buffer");
        return false;
    }
    return true;
}

// Multi-byte values are stored byte by byte, little-endian, whatever the host.
inline void OpcodeCaller::StoreByte(uint8_t value) { g_ScriptBuffer[g_nBufferPos++] = value; }

inline void OpcodeCaller::StoreUint16(uint16_t value) {
    uint8_t* at = g_ScriptBuffer + g_nBufferPos;
    at[0] = static_cast<uint8_t>(value & 0xFF);
    at[1] = static_cast<uint8_t>(value >> 8);
    g_nBufferPos = static_cast<uint16_t>(g_nBufferPos + 2);
}

inline void OpcodeCaller::StoreUint32(uint32_t value) {
    uint8_t* at = g_ScriptBuffer + g_nBufferPos;
    at[0] = static_cast<uint8_t>(value & 0xFF);
    at[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
    at[2] = static_cast<uint8_t>((value >> 16) & 0xFF);
    at[3] = static_cast<uint8_t>(value >> 24);
    g_nBufferPos = static_cast<uint16_t>(g_nBufferPos + 4);
}

inline void OpcodeCaller::PushInt(int32_t value) {
    if (!Reserve(5)) return;
    StoreByte(TYPE_INT);
    StoreUint32(static_cast<uint32_t>(value));
}

inline void OpcodeCaller::PushFloat(float value) {
    if (!Reserve(5)) return;
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    StoreByte(TYPE_FLOAT);
    StoreUint32(bits);
}

// Inline, so that the length of a literal is known where the command is encoded.
inline void OpcodeCaller::PushText(const char* text) {
    const std::size_t length = text != nullptr ? std::strlen(text) : 0;
    if (length > MAX_TEXT_LENGTH) {
        Refuse("a text argument is longer than 255 bytes");
        return;
    }
    if (!Reserve(static_cast<uint16_t>(2 + length))) return;
    StoreByte(TYPE_TEXT);
    StoreByte(static_cast<uint8_t>(length));
    if (length > 0) std::memcpy(g_ScriptBuffer + g_nBufferPos, text, length);
    g_nBufferPos = static_cast<uint16_t>(g_nBufferPos + length);
}

inline void OpcodeCaller::PushResult(uint32_t* variable) {
    if (g_nVarsCount >= MAX_RESULTS) {
        Refuse("more than 18 result arguments");
        return;
    }
    if (variable == nullptr) {
        Refuse("a result argument points nowhere");
        return;
    }
    if (!Reserve(3)) return;
    const uint16_t index = g_nVarsCount;
    StoreByte(TYPE_RESULT);
    StoreUint16(index);
    g_ScriptVarPointers[index] = variable;
    std::memcpy(&g_Script.localVariables[index], variable, sizeof(uint32_t));
    g_nVarsCount = static_cast<uint16_t>(index + 1);
}

namespace OpcodeCallerDetail {

template <typename T>
struct AlwaysFalse : std::false_type {};

template <typename T>
void PushArgument(T value) {
    using Pointee = std::remove_cv_t<std::remove_pointer_t<T>>;
    if constexpr (std::is_same_v<T, bool>) {
        OpcodeCaller::PushInt(value ? 1 : 0);
    } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
        OpcodeCaller::PushInt(static_cast<int32_t>(value));
    } else if constexpr (std::is_floating_point_v<T>) {
        OpcodeCaller::PushFloat(static_cast<float>(value));
    } else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>) {
        OpcodeCaller::PushText(value);
    } else if constexpr (std::is_pointer_v<T> && !std::is_const_v<std::remove_pointer_t<T>> &&
                         std::is_arithmetic_v<Pointee> && sizeof(Pointee) == 4) {
        // A result: the variable's current value goes in, the command's value comes back.
        OpcodeCaller::PushResult(reinterpret_cast<uint32_t*>(value));
    } else {
        static_assert(AlwaysFalse<T>::value,
                      "script command arguments are integers, booleans, floats, texts or "
                      "pointers to 32-bit result variables");
    }
}

template <typename T>
constexpr bool IsText() {
    return std::is_same_v<T, const char*> || std::is_same_v<T, char*>;
}

template <typename T>
constexpr bool IsResult() {
    using Pointee = std::remove_cv_t<std::remove_pointer_t<T>>;
    return std::is_pointer_v<T> && !std::is_const_v<std::remove_pointer_t<T>> && !IsText<T>() &&
           std::is_arithmetic_v<Pointee> && sizeof(Pointee) == 4;
}

// Integers, reals and results only, few enough that no check of the buffer or of the result count
// can fail: such a command is encoded straight through a local cursor.
template <typename... Args>
constexpr bool EncodesWithoutChecks() {
    constexpr std::size_t results = (std::size_t{0} + ... + (IsResult<Args>() ? 1 : 0));
    constexpr std::size_t bytes = (std::size_t{2} + ... + (IsResult<Args>() ? 3 : 5));
    return !(false || ... || IsText<Args>()) && results <= OpcodeCaller::MAX_RESULTS &&
           bytes <= OpcodeCaller::BUFFER_SIZE;
}

inline uint8_t* PutTyped(uint8_t* at, uint8_t typeCode, uint32_t value) {
    at[0] = typeCode;
    at[1] = static_cast<uint8_t>(value & 0xFF);
    at[2] = static_cast<uint8_t>((value >> 8) & 0xFF);
    at[3] = static_cast<uint8_t>((value >> 16) & 0xFF);
    at[4] = static_cast<uint8_t>(value >> 24);
    return at + 5;
}

template <typename T>
uint8_t* PutArgument(uint8_t* at, T value) {
    if constexpr (std::is_same_v<T, bool>) {
        return PutTyped(at, 0x01, value ? 1u : 0u);
    } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
        return PutTyped(at, 0x01, static_cast<uint32_t>(static_cast<int32_t>(value)));
    } else if constexpr (std::is_floating_point_v<T>) {
        const float real = static_cast<float>(value);
        uint32_t bits;
        std::memcpy(&bits, &real, sizeof(bits));
        return PutTyped(at, 0x06, bits);
    } else {
        static_assert(IsResult<T>(), "only integers, reals and results are put without checks");
        // The same as PushResult, through the local cursor.
        if (value == nullptr) {
            OpcodeCaller::PushResult(nullptr);
            return at + 3;
        }
        const uint16_t index = OpcodeCaller::g_nVarsCount;
        at[0] = 0x03;
        at[1] = static_cast<uint8_t>(index & 0xFF);
        at[2] = static_cast<uint8_t>(index >> 8);
        uint32_t* variable = reinterpret_cast<uint32_t*>(value);
        OpcodeCaller::g_ScriptVarPointers[index] = variable;
        std::memcpy(&OpcodeCaller::g_Script.localVariables[index], variable, sizeof(uint32_t));
        OpcodeCaller::g_nVarsCount = static_cast<uint16_t>(index + 1);
        return at + 3;
    }
}

}  // namespace OpcodeCallerDetail

// Appends the arguments, in order, at the write cursor.
inline void PushVars() {}

template <typename First, typename... Rest>
void PushVars(First first, Rest... rest) {
    OpcodeCallerDetail::PushArgument(first);
    PushVars(rest...);
}

// Encodes and runs one command; returns its condition result.
template <typename... Args>
bool CommandByID(uint16_t opcode, Args... args) {
    OpcodeCaller::BeginCommand(opcode);
    if constexpr (OpcodeCallerDetail::EncodesWithoutChecks<Args...>()) {
        uint8_t* at = OpcodeCaller::g_ScriptBuffer + OpcodeCaller::g_nBufferPos;
        ((at = OpcodeCallerDetail::PutArgument(at, args)), ...);
        OpcodeCaller::g_nBufferPos = static_cast<uint16_t>(at - OpcodeCaller::g_ScriptBuffer);
    } else {
        PushVars(args...);
    }
    return OpcodeCaller::RunCommand();
}
