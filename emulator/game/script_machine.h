// Runs one script command from the bytes a script record's instruction pointer points at:
// decodes the opcode, walks the command's signature checking every type code, runs the handler,
// writes the results into the record's locals and sets its condition flag. A command that does
// not match its definition is refused as a protocol error and nothing of it runs.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/game/command_call.h"
#include "emulator/game/command_table.h"
#include "emulator/game/game.h"

namespace emu::game {

class World;

class ScriptMachine {
public:
    ScriptMachine();

    // 0 when the command ran, -1 when it was refused.
    int8_t Process(World& world, void* scriptRecord);
    void Reset();

    const std::vector<ProtocolError>& Errors() const { return m_errors; }
    uint64_t Executed() const { return m_executed; }
    const std::map<std::string, uint64_t>& WithoutEffect() const;
    void SetListener(std::function<void(const CommandRecord&)> listener, std::function<bool(uint16_t opcode)> filter,
                     std::function<bool(uint16_t opcode)> withTexts = nullptr) {
        m_listener = std::move(listener);
        m_filter = std::move(filter);
        m_withTexts = std::move(withTexts);
    }

private:
    struct Signature {
        ArgumentKind kinds[kMaxArguments];
        uint8_t typeCodes[kMaxArguments];
        // The arguments' names for the command's texts, and whether a result is a real number.
        std::string_view names[kMaxArguments];
        bool realResults[kMaxArguments] = {};
        int count = 0;
    };
    struct Decoded {
        Argument arguments[kMaxArguments];
        int count = 0;
        std::size_t length = 0;  // bytes of the whole command
    };

    // The common case: the bytes match the signature. Writes every field of each argument it
    // decodes and nothing else; false at the first thing that does not match.
    bool DecodeMatching(const uint8_t* ip, const Signature& signature, Decoded& decoded) const;
    // False with the reason when the bytes do not match the signature; `length` then tells how
    // many bytes were looked at.
    bool Decode(const uint8_t* ip, const Signature& signature, Decoded& decoded, std::string& reason) const;
    void Refuse(uint32_t frame, uint16_t opcode, std::string reason, const uint8_t* ip, std::size_t length);
    void Report(uint32_t frame, const CommandDefinition& definition, const Decoded& decoded, const CommandCall& call,
                bool condition, const uint8_t* ip);

    std::vector<Signature> m_signatures;  // by table index
    // Reused from command to command: decoding overwrites what it uses. Commands do not nest.
    Decoded m_decoded;
    // Reused too, so that reporting a command allocates nothing once its texts have had room.
    CommandRecord m_report;
    std::vector<uint64_t> m_withoutEffectCounts;  // by table index
    mutable std::map<std::string, uint64_t> m_withoutEffect;
    std::vector<ProtocolError> m_errors;
    uint64_t m_executed = 0;
    std::function<void(const CommandRecord&)> m_listener;
    std::function<bool(uint16_t opcode)> m_filter;
    std::function<bool(uint16_t opcode)> m_withTexts;
};

std::string HexBytes(const uint8_t* bytes, std::size_t length);

}  // namespace emu::game
