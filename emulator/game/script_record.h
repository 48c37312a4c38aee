// The parts of the game's script record that one command touches: the instruction pointer, the
// local variables that receive results, and the condition flag.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace emu::game {

constexpr std::size_t kScriptRecordSize = 304;
constexpr std::size_t kInstructionPointerOffset = 32;
constexpr std::size_t kLocalsOffset = 108;
constexpr int kLocalCount = 18;
constexpr std::size_t kConditionOffset = 277;
// The callers' command buffer; nothing of one command lies beyond it.
constexpr std::size_t kCommandBufferSize = 512;

class ScriptRecord {
public:
    explicit ScriptRecord(void* record) : m_bytes(static_cast<uint8_t*>(record)) {}

    const uint8_t* InstructionPointer() const {
        const uint8_t* ip = nullptr;
        std::memcpy(&ip, m_bytes + kInstructionPointerOffset, sizeof ip);
        return ip;
    }
    void SetInstructionPointer(const uint8_t* ip) { std::memcpy(m_bytes + kInstructionPointerOffset, &ip, sizeof ip); }
    void SetLocal(int index, int32_t value) {
        std::memcpy(m_bytes + kLocalsOffset + 4 * static_cast<std::size_t>(index), &value, sizeof value);
    }
    int32_t Local(int index) const {
        int32_t value = 0;
        std::memcpy(&value, m_bytes + kLocalsOffset + 4 * static_cast<std::size_t>(index), sizeof value);
        return value;
    }
    void SetCondition(bool value) { m_bytes[kConditionOffset] = value ? 1 : 0; }
    bool Condition() const { return m_bytes[kConditionOffset] != 0; }

private:
    uint8_t* m_bytes;
};

}  // namespace emu::game
