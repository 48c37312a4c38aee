// One decoded command as a handler sees it: its input arguments in order, the results it writes,
// its condition result, and whether it could run.
#pragma once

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
    const char* text = nullptr;   // points into the command bytes; not terminated
    uint8_t textLength = 0;
    uint16_t local = 0;
};

class CommandCall {
public:
    // Inputs, counted without the result arguments.
    int32_t Int(int input) const { return m_inputs[input]->intValue; }
    float Float(int input) const { return m_inputs[input]->floatValue; }
    const char* Text(int input) const { return m_inputs[input]->text; }
    uint8_t TextLength(int input) const { return m_inputs[input]->textLength; }

    void SetInt(int result, int32_t value) { m_results[result] = value; }
    void SetFloat(int result, float value) { std::memcpy(&m_results[result], &value, sizeof value); }
    void SetCondition(bool value) { m_condition = value; }
    // Refuses the command: nothing it would have done may have happened yet.
    void Fail(const char* reason) { m_failure = reason; }
    // The command ran but the world it acts on is not emulated.
    void NoEffect() { m_hadEffect = false; }

    // For the script machine.
    void AddInput(const Argument* argument) { m_inputs[m_inputCount++] = argument; }
    int InputCount() const { return m_inputCount; }
    int32_t Result(int result) const { return m_results[result]; }
    bool Condition() const { return m_condition; }
    const char* Failure() const { return m_failure; }
    bool HadEffect() const { return m_hadEffect; }

private:
    const Argument* m_inputs[kMaxArguments] = {};
    int m_inputCount = 0;
    int32_t m_results[kMaxResults] = {};
    bool m_condition = false;
    const char* m_failure = nullptr;
    bool m_hadEffect = true;
};

}  // namespace emu::game
