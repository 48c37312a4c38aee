// A script command encoded by hand into its own script record, byte for byte what the bridge
// writes, and run by one direct call of the game's command processor: the floor the bridge is
// measured against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "bridge/game_functions.h"
#include "bridge/opcode_caller.h"

class HandEncoded {
public:
    explicit HandEncoded(uint16_t opcode) {
        std::memset(&m_record, 0, sizeof m_record);
        std::memcpy(m_record.name, "amlpsdk", 8);
        m_record.presetByte281 = 0xFF;
        m_record.presetByte291 = 1;
        Byte(uint8_t(opcode & 0xFF));
        Byte(uint8_t(opcode >> 8));
    }
    HandEncoded& Int(int32_t value) {
        Byte(0x01);
        Word(uint32_t(value));
        return *this;
    }
    HandEncoded& Float(float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        Byte(0x06);
        Word(bits);
        return *this;
    }
    HandEncoded& Text(const char* text) {
        const size_t length = std::strlen(text);
        Byte(0x0E);
        Byte(uint8_t(length));
        for (size_t i = 0; i < length; ++i) Byte(uint8_t(text[i]));
        return *this;
    }
    HandEncoded& Result(uint16_t local) {
        Byte(0x03);
        Byte(uint8_t(local & 0xFF));
        Byte(uint8_t(local >> 8));
        return *this;
    }

    // The one direct call; the condition flag as the game left it.
    bool Run() {
        m_record.instructionPointer = m_bytes;
        CRunningScript::FuncProxy_ProcessOneCommand(&m_record);
        return m_record.conditionResult != 0;
    }
    int32_t Local(int index) const { return m_record.localVariables[index]; }

private:
    void Byte(uint8_t value) { m_bytes[m_length++] = value; }
    void Word(uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) Byte(uint8_t(value >> shift));
    }

    ScriptRecord m_record;
    uint8_t m_bytes[OpcodeCaller::BUFFER_SIZE] = {};
    size_t m_length = 0;
};
