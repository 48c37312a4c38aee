// One decoded command as a handler sees it: its input arguments in order, the results it writes,
// its condition result, and whether it could run.
#pragma once

#include <cassert>
#include <cstdint>
#include <cstring>

namespace emu::game {

constexpr int kMaxArguments = 12;
constexpr int kMaxResults = 6;

enum class ArgumentKind : uint8_t { Int, Float, Text, Result };

struct Argument {
    ArgumentKind kind = ArgumentKind::Int;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    const char* text = nullptr;  // points into the command bytes; not terminated
    uint8_t textLength = 0;
    uint16_t local = 0;
};

// A handler that reads an input its command does not have, or reads it as another kind, or writes a
// result past the command's results, disagrees with its row of the command table; debug builds
// stop there.
class CommandCall {
public:
    // Inputs, counted without the result arguments.
    int32_t Int(int input) const { return Input(input, ArgumentKind::Int).intValue; }
    float Float(int input) const { return Input(input, ArgumentKind::Float).floatValue; }
    const char* Text(int input) const { return Input(input, ArgumentKind::Text).text; }
    uint8_t TextLength(int input) const { return Input(input, ArgumentKind::Text).textLength; }

    void SetInt(int result, int32_t value) { m_results[CheckedResult(result)] = value; }
    void SetFloat(int result, float value) { std::memcpy(&m_results[CheckedResult(result)], &value, sizeof value); }
    void SetCondition(bool value) { m_condition = value; }
    // Refuses the command: nothing it would have done may have happened yet.
    void Fail(const char* reason) { m_failure = reason; }
    // The command ran but the world it acts on is not emulated.
    void NoEffect() { m_hadEffect = false; }

    // For the script machine.
    void AddInput(const Argument* argument) {
        assert(m_inputCount < kMaxArguments && "more inputs than a command can have");
        m_inputs[m_inputCount++] = argument;
    }
    void AddResult() {
        assert(m_resultCount < kMaxResults && "more results than a command can have");
        ++m_resultCount;
    }
    int InputCount() const { return m_inputCount; }
    int ResultCount() const { return m_resultCount; }
    int32_t Result(int result) const { return m_results[CheckedResult(result)]; }
    bool Condition() const { return m_condition; }
    const char* Failure() const { return m_failure; }
    bool HadEffect() const { return m_hadEffect; }

private:
    const Argument& Input(int input, [[maybe_unused]] ArgumentKind kind) const {
        assert(input >= 0 && input < m_inputCount && "the command has no such input");
        assert(m_inputs[input]->kind == kind && "the input is of another kind");
        return *m_inputs[input];
    }
    int CheckedResult(int result) const {
        assert(result >= 0 && result < m_resultCount && "the command has no such result");
        return result;
    }

    const Argument* m_inputs[kMaxArguments] = {};
    int m_inputCount = 0;
    int m_resultCount = 0;
    int32_t m_results[kMaxResults] = {};
    bool m_condition = false;
    const char* m_failure = nullptr;
    bool m_hadEffect = true;
};

}  // namespace emu::game
