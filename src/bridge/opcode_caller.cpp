#include "bridge/opcode_caller.h"

#include <cstring>

#include "bridge/game_functions.h"
#include "host/logger.h"

ScriptRecord OpcodeCaller::g_Script;
uint8_t OpcodeCaller::g_ScriptBuffer[OpcodeCaller::BUFFER_SIZE];
uint16_t OpcodeCaller::g_nBufferPos = 0;
uint16_t OpcodeCaller::g_nVarsCount = 0;
uint32_t* OpcodeCaller::g_ScriptVarPointers[OpcodeCaller::MAX_RESULTS];
uint16_t OpcodeCaller::s_opcode = 0;
const char* OpcodeCaller::s_refusalReason = nullptr;

bool g_debugOpcodes = false;

static const uint8_t TYPE_INT = 0x01;
static const uint8_t TYPE_RESULT = 0x03;
static const uint8_t TYPE_FLOAT = 0x06;
static const uint8_t TYPE_TEXT = 0x0E;

void OpcodeCaller::PrepareScript() {
    std::memset(&g_Script, 0, sizeof(g_Script));
    std::memcpy(g_Script.name, "amlpsdk", 8);
    g_Script.presetByte281 = 0xFF;
    g_Script.presetByte291 = 1;
}

void OpcodeCaller::BeginCommand(uint16_t opcode) {
    g_nVarsCount = 0;
    std::memset(g_Script.localVariables, 0, sizeof(g_Script.localVariables));
    s_opcode = opcode;
    s_refusalReason = nullptr;
    g_nBufferPos = 0;
    StoreUint16(opcode);
}

void OpcodeCaller::Refuse(const char* reason) {
    if (s_refusalReason == nullptr) s_refusalReason = reason;
}

// Checks that byteCount more bytes fit; once a command is refused nothing more is written.
bool OpcodeCaller::Reserve(uint16_t byteCount) {
    if (s_refusalReason != nullptr) return false;
    if (byteCount > BUFFER_SIZE - g_nBufferPos) {
        Refuse("the encoded command is longer than the 512-byte buffer");
        return false;
    }
    return true;
}

// Multi-byte values are stored byte by byte, little-endian, whatever the host.
void OpcodeCaller::StoreByte(uint8_t value) { g_ScriptBuffer[g_nBufferPos++] = value; }

void OpcodeCaller::StoreUint16(uint16_t value) {
    StoreByte(static_cast<uint8_t>(value & 0xFF));
    StoreByte(static_cast<uint8_t>(value >> 8));
}

void OpcodeCaller::StoreUint32(uint32_t value) {
    StoreByte(static_cast<uint8_t>(value & 0xFF));
    StoreByte(static_cast<uint8_t>((value >> 8) & 0xFF));
    StoreByte(static_cast<uint8_t>((value >> 16) & 0xFF));
    StoreByte(static_cast<uint8_t>(value >> 24));
}

void OpcodeCaller::PushInt(int32_t value) {
    if (!Reserve(5)) return;
    StoreByte(TYPE_INT);
    StoreUint32(static_cast<uint32_t>(value));
}

void OpcodeCaller::PushFloat(float value) {
    if (!Reserve(5)) return;
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    StoreByte(TYPE_FLOAT);
    StoreUint32(bits);
}

void OpcodeCaller::PushText(const char* text) {
    const size_t length = text != nullptr ? std::strlen(text) : 0;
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

void OpcodeCaller::PushResult(uint32_t* variable) {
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

bool OpcodeCaller::RunCommand() {
    if (s_refusalReason == nullptr && CRunningScript::FuncProxy_ProcessOneCommand == nullptr) {
        Refuse("the game's command processor is not bound");
    }
    if (s_refusalReason != nullptr) {
        logger->Error("OpcodeCaller: command 0x%04X refused: %s", s_opcode, s_refusalReason);
        return false;
    }

    g_Script.instructionPointer = g_ScriptBuffer;
    const int8_t status = CRunningScript::FuncProxy_ProcessOneCommand(&g_Script);

    if (g_debugOpcodes) {
        uint32_t local0;
        std::memcpy(&local0, &g_Script.localVariables[0], sizeof(local0));
        logger->Info("opcode=0x%04X process=%d cond=%d varCount=%d local0=%u", s_opcode,
                     static_cast<int>(status), static_cast<int>(g_Script.conditionResult),
                     static_cast<int>(g_nVarsCount), static_cast<unsigned>(local0));
    }

    for (uint16_t i = 0; i < g_nVarsCount; ++i) {
        std::memcpy(g_ScriptVarPointers[i], &g_Script.localVariables[i], sizeof(uint32_t));
    }
    return g_Script.conditionResult != 0;
}
