// Runs one game script command at a time on a private script record: the command is encoded into
// a small buffer in the game's bytecode, the game executes it, and its results and condition flag
// are read back. Game thread only; not re-entrant (one shared record and buffer).
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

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

    static void PushInt(int32_t value);
    static void PushFloat(float value);
    static void PushText(const char* text);
    static void PushResult(uint32_t* variable);

    // Why the current command cannot be sent; null while it is fine.
    static const char* RefusalReason() { return s_refusalReason; }

private:
    static bool Reserve(uint16_t byteCount);
    static void Refuse(const char* reason);
    static void StoreByte(uint8_t value);
    static void StoreUint16(uint16_t value);
    static void StoreUint32(uint32_t value);

    static uint16_t s_opcode;
    static const char* s_refusalReason;
};

// When true every command is logged after it ran. Nothing in the mod switches it on.
extern bool g_debugOpcodes;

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
    PushVars(args...);
    return OpcodeCaller::RunCommand();
}
