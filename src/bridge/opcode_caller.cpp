/*
 * Holds the single script record, buffer and result table that the inline encoder in the header
 * fills, along with the setup and the rarely taken paths of running a command.
 */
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

// The copy of 8 bytes takes the 7 letters and the closing zero, filling the name field exactly.
void OpcodeCaller::PrepareScript() {
    std::memset(&g_Script, 0, sizeof(g_Script));
    std::memcpy(g_Script.name, "amlpsdk", 8);
    g_Script.presetByte281 = 0xFF;
    g_Script.presetByte291 = 1;
}

// The first reason wins, and it stays until BeginCommand clears it.
void OpcodeCaller::Refuse(const char* reason) {
    if (s_refusalReason == nullptr) s_refusalReason = reason;
}

bool OpcodeCaller::ReportRefusal() {
    Refuse("the game's command processor is not bound");  // kept only when nothing came first
    logger->Error("OpcodeCaller: command 0x%04X refused: %s", s_opcode, s_refusalReason);
    return false;
}

// Shows the raw 32 bits as unsigned, so a float result of 1.0 appears as 1065353216.
void OpcodeCaller::LogCommand(int8_t status) {
    uint32_t local0;
    std::memcpy(&local0, &g_Script.localVariables[0], sizeof(local0));
    logger->Info("opcode=0x%04X process=%d cond=%d varCount=%d local0=%u", s_opcode, static_cast<int>(status),
                 static_cast<int>(g_Script.conditionResult), static_cast<int>(g_nVarsCount),
                 static_cast<unsigned>(local0));
}
