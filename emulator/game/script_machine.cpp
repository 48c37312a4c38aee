#include "emulator/game/script_machine.h"

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string_view>

#include "emulator/game/script_record.h"
#include "emulator/game/world.h"

namespace emu::game {
namespace {

constexpr uint8_t kTypeInt = 0x01;
constexpr uint8_t kTypeResult = 0x03;
constexpr uint8_t kTypeFloat = 0x06;
constexpr uint8_t kTypeText = 0x0E;
constexpr uint16_t kNegateCondition = 0x8000;
constexpr std::size_t kOpcodeSize = 2;

// These codes stand before each argument in the command bytes. The 0 at the end is none of them,
// so it matches no valid argument.
uint8_t TypeCode(ArgumentKind kind) {
    switch (kind) {
        case ArgumentKind::Int: return kTypeInt;
        case ArgumentKind::Float: return kTypeFloat;
        case ArgumentKind::Text: return kTypeText;
        case ArgumentKind::Result: return kTypeResult;
    }
    return 0;
}

const char* KindName(ArgumentKind kind) {
    switch (kind) {
        case ArgumentKind::Int: return "integer";
        case ArgumentKind::Float: return "real";
        case ArgumentKind::Text: return "text";
        case ArgumentKind::Result: return "result";
    }
    return "?";
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    // Longer text is cut to 255 characters, so script texts of unknown length are appended
    // directly instead of passing through here.
    char buffer[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    return buffer;
}

// Appends the value as printf's "%.2f" writes it, without printf, which would be most of the cost
// of a long run's command log. Exact: a float times 100 is exact in a double, and the tie rounds
// to even as printf's does.
void AppendTwoDecimals(std::string& text, float value) {
    const double hundredths = std::nearbyint(std::fabs(double(value)) * 100.0);
    if (!std::isfinite(value) || hundredths >= 1e15) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.2f", double(value));
        text += buffer;
        return;
    }
    uint64_t whole = static_cast<uint64_t>(hundredths);
    char digits[24];  // written from the end
    char* start = std::end(digits);
    for (int place = 0; place < 3 || whole != 0; ++place) {
        if (place == 2) *--start = '.';
        *--start = static_cast<char>('0' + whole % 10);
        whole /= 10;
    }
    if (std::signbit(value)) *--start = '-';
    text.append(start, std::end(digits));
}

void AppendInteger(std::string& text, int32_t value) {
    char digits[16];
    const std::to_chars_result written = std::to_chars(std::begin(digits), std::end(digits), value);
    text.append(std::begin(digits), written.ptr);
}

// Positions count from the instruction pointer, and an argument may end exactly at the buffer's
// end. In a buffer of N bytes, 4 bytes fit at N - 4 but not at N - 3.
bool Fits(std::size_t position, std::size_t size) { return position + size <= kCommandBufferSize; }

// Copied rather than read through a cast pointer, because arguments are not aligned: the first
// value starts at offset 3, after the opcode and a type code.
int32_t ReadInt32(const uint8_t* bytes) {
    int32_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// The argument names of a definition, one token at a time; "->" is skipped.
class NameCursor {
public:
    explicit NameCursor(const char* names) : m_next(names) {}
    // The next name (without a ":f" mark); returns whether the mark was there.
    bool Next(std::string_view& name) {
        while (true) {
            while (*m_next == ' ') ++m_next;
            const char* start = m_next;
            while (*m_next && *m_next != ' ') ++m_next;
            const std::string_view token(start, static_cast<std::size_t>(m_next - start));
            if (token == "->") continue;
            const std::size_t mark = token.find(":f");
            name = token.substr(0, mark);
            return mark != std::string_view::npos;
        }
    }

private:
    const char* m_next;
};

}  // namespace

namespace {

void AppendHexBytes(std::string& hex, const uint8_t* bytes, std::size_t length) {
    static const char kDigits[] = "0123456789ABCDEF";
    const std::size_t start = hex.size();
    hex.resize(start + length * 2);
    for (std::size_t i = 0; i < length; ++i) {
        hex[start + 2 * i] = kDigits[bytes[i] >> 4];
        hex[start + 2 * i + 1] = kDigits[bytes[i] & 0x0F];
    }
}

}  // namespace

std::string HexBytes(const uint8_t* bytes, std::size_t length) {
    std::string hex;
    hex.reserve(length * 2);
    AppendHexBytes(hex, bytes, length);
    return hex;
}

ScriptMachine::ScriptMachine() {
    const int size = CommandTable::Size();
    m_signatures.resize(static_cast<std::size_t>(size));
    m_withoutEffectCounts.assign(static_cast<std::size_t>(size), 0);
    for (int index = 0; index < size; ++index) {
        Signature& signature = m_signatures[static_cast<std::size_t>(index)];
        for (const char* c = CommandTable::Begin()[index].signature; *c; ++c) {
            ArgumentKind kind;
            switch (*c) {
                case 'i': kind = ArgumentKind::Int; break;
                case 'f': kind = ArgumentKind::Float; break;
                case 's': kind = ArgumentKind::Text; break;
                case 'r': kind = ArgumentKind::Result; break;
                default: continue;  // spaces and the arrow
            }
            signature.kinds[signature.count] = kind;
            signature.typeCodes[signature.count] = TypeCode(kind);
            ++signature.count;
        }
        NameCursor names(CommandTable::Begin()[index].argumentNames);
        for (int i = 0; i < signature.count; ++i) signature.realResults[i] = names.Next(signature.names[i]);
    }
}

// The counts are zeroed in place because their number must stay that of the table. Signatures,
// listener and filters are kept.
void ScriptMachine::Reset() {
    m_errors.clear();
    m_executed = 0;
    std::fill(m_withoutEffectCounts.begin(), m_withoutEffectCounts.end(), 0);
    m_withoutEffect.clear();
}

// Rebuilds the map from the counts at each call, so running a command only bumps a number. The
// reference is to a member, whose contents change with the next call or Reset.
const std::map<std::string, uint64_t>& ScriptMachine::WithoutEffect() const {
    m_withoutEffect.clear();
    for (std::size_t index = 0; index < m_withoutEffectCounts.size(); ++index) {
        if (m_withoutEffectCounts[index] > 0) {
            m_withoutEffect[CommandTable::Begin()[index].name] = m_withoutEffectCounts[index];
        }
    }
    return m_withoutEffect;
}

// On false, decoded may be half filled and its count and length are left from before, so Decode
// must run before they are used. Texts point into the command bytes and have no terminator.
bool ScriptMachine::DecodeMatching(const uint8_t* ip, const Signature& signature, Decoded& decoded) const {
    std::size_t position = kOpcodeSize;
    for (int index = 0; index < signature.count; ++index) {
        if (position >= kCommandBufferSize || ip[position] != signature.typeCodes[index]) return false;
        ++position;
        Argument& argument = decoded.arguments[index];
        argument.kind = signature.kinds[index];
        // The same Decoded serves command after command, so fields this kind does not use are
        // cleared of old values.
        argument.intValue = 0;
        argument.floatValue = 0.0f;
        argument.text = nullptr;
        argument.textLength = 0;
        argument.local = 0;
        switch (argument.kind) {
            case ArgumentKind::Int:
                if (!Fits(position, 4)) return false;
                argument.intValue = ReadInt32(ip + position);
                position += 4;
                break;
            case ArgumentKind::Float:
                if (!Fits(position, 4)) return false;
                std::memcpy(&argument.floatValue, ip + position, 4);
                position += 4;
                break;
            case ArgumentKind::Text:
                // The length byte must itself fit before it is read. A text of 3 characters takes
                // 4 bytes here.
                if (!Fits(position, 1) || !Fits(position, 1u + ip[position])) return false;
                argument.textLength = ip[position];
                argument.text = reinterpret_cast<const char*>(ip + position + 1);
                position += 1u + ip[position];
                break;
            case ArgumentKind::Result:
                if (!Fits(position, 2)) return false;
                argument.local = static_cast<uint16_t>(ip[position] | ip[position + 1] << 8);
                // The number is used to write into the script record later, so one past the locals
                // is refused here.
                if (argument.local >= kLocalCount) return false;
                position += 2;
                break;
        }
    }
    decoded.count = signature.count;
    decoded.length = position;
    return true;
}

// Must accept the same input as DecodeMatching: if it took a command the other refused, Process
// would record a refusal with an empty reason.
bool ScriptMachine::Decode(const uint8_t* ip, const Signature& signature, Decoded& decoded, std::string& reason) const {
    decoded.count = 0;
    std::size_t position = kOpcodeSize;
    int resultCount = 0;
    for (int index = 0; index < signature.count; ++index) {
        const ArgumentKind expected = signature.kinds[index];
        // Length is moved along before each check, so after a failure it covers the bytes up to
        // and including the one at fault.
        decoded.length = position;
        if (!Fits(position, 1)) {
            reason = Format("argument %d lies past the %zu-byte command buffer", index + 1, kCommandBufferSize);
            return false;
        }
        const uint8_t code = ip[position];
        decoded.length = position + 1;
        if (code != TypeCode(expected)) {
            if (expected == ArgumentKind::Result) {
                reason = Format("result %d missing: argument %d has type code 0x%02X, a result (0x03) was expected",
                                resultCount + 1, index + 1, code);
            } else if (code == kTypeResult) {
                reason = Format("unexpected result at argument %d: a %s (0x%02X) was expected", index + 1,
                                KindName(expected), TypeCode(expected));
            } else {
                reason = Format("argument %d has type code 0x%02X, a %s (0x%02X) was expected", index + 1, code,
                                KindName(expected), TypeCode(expected));
            }
            return false;
        }
        ++position;
        Argument& argument = decoded.arguments[index];
        argument = Argument{};
        argument.kind = expected;
        std::size_t size = 4;
        if (expected == ArgumentKind::Result) size = 2;
        // When even the length byte lies outside the buffer, a size of 1 makes the check below
        // fail without reading it.
        if (expected == ArgumentKind::Text) size = Fits(position, 1) ? 1u + ip[position] : 1u;
        if (!Fits(position, size)) {
            decoded.length = kCommandBufferSize;
            reason = Format("argument %d lies past the %zu-byte command buffer", index + 1, kCommandBufferSize);
            return false;
        }
        switch (expected) {
            case ArgumentKind::Int: argument.intValue = ReadInt32(ip + position); break;
            case ArgumentKind::Float: std::memcpy(&argument.floatValue, ip + position, 4); break;
            case ArgumentKind::Text:
                argument.textLength = ip[position];
                argument.text = reinterpret_cast<const char*>(ip + position + 1);
                break;
            case ArgumentKind::Result:
                argument.local = static_cast<uint16_t>(ip[position] | ip[position + 1] << 8);
                if (argument.local >= kLocalCount) {
                    decoded.length = position + size;
                    reason = Format("result %d names local %u; the record has %d", resultCount + 1,
                                    static_cast<unsigned>(argument.local), kLocalCount);
                    return false;
                }
                ++resultCount;
                break;
        }
        position += size;
        decoded.count = index + 1;
    }
    decoded.length = position;
    return true;
}

// Returns 0 when the command ran and -1 when it was refused. After a refusal the instruction
// pointer still stands at the same command.
int8_t ScriptMachine::Process(World& world, void* scriptRecord) {
    const uint32_t frame = world.Frame();
    if (!scriptRecord) {
        Refuse(frame, 0, "no script record", nullptr, 0);
        return -1;
    }
    ScriptRecord record(scriptRecord);
    const uint8_t* ip = record.InstructionPointer();
    if (!ip) {
        Refuse(frame, 0, "the script record has no instruction pointer", nullptr, 0);
        return -1;
    }

    // The low byte comes first. Bytes 34 92 give the word 0x9234: the top bit asks for a negated
    // condition and the lookup uses 0x1234.
    const uint16_t word = static_cast<uint16_t>(ip[0] | ip[1] << 8);
    const uint16_t opcode = word & ~kNegateCondition;
    const CommandDefinition* definition = CommandTable::Find(opcode);
    if (!definition) {
        // Without a definition the arguments' length is unknown, so only the two opcode bytes are
        // recorded.
        Refuse(frame, word, "unknown opcode", ip, kOpcodeSize);
        return -1;
    }
    const int index = CommandTable::IndexOf(definition);

    // The call below holds pointers into this shared member, so a handler must not run Process on
    // the same machine.
    Decoded& decoded = m_decoded;
    const Signature& signature = m_signatures[static_cast<std::size_t>(index)];
    if (!DecodeMatching(ip, signature, decoded)) {
        std::string reason;
        Decode(ip, signature, decoded, reason);
        Refuse(frame, word, std::move(reason), ip, decoded.length);
        return -1;
    }

    CommandCall call;
    for (int i = 0; i < decoded.count; ++i) {
        if (decoded.arguments[i].kind == ArgumentKind::Result) {
            call.AddResult();
        } else {
            call.AddInput(&decoded.arguments[i]);
        }
    }
    // A command in the table without a handler is still accepted: it is marked as without effect
    // and the script goes on.
    if (definition->handler) {
        definition->handler(world, call);
    } else {
        call.NoEffect();
    }
    // Checked before anything is written, so a failing handler leaves locals, condition and
    // pointer untouched.
    if (call.Failure()) {
        Refuse(frame, word, call.Failure(), ip, decoded.length);
        return -1;
    }

    // A command without effect leaves its results zeroed rather than pretending to answer.
    int result = 0;
    // Results are numbered apart from inputs: in "i r i r" the arguments at 1 and 3 are results 0
    // and 1.
    for (int i = 0; i < decoded.count; ++i) {
        if (decoded.arguments[i].kind != ArgumentKind::Result) continue;
        record.SetLocal(decoded.arguments[i].local, call.HadEffect() ? call.Result(result) : 0);
        ++result;
    }
    const bool condition = definition->condition && call.HadEffect() && call.Condition();
    // Negation comes last, so a negated command that has no condition or no effect sets the
    // condition to true.
    record.SetCondition((word & kNegateCondition) ? !condition : condition);
    record.SetInstructionPointer(ip + decoded.length);

    ++m_executed;
    if (!call.HadEffect()) ++m_withoutEffectCounts[static_cast<std::size_t>(index)];
    // An unset filter lets every command through. Testing it here spares the text building for
    // commands nobody listens to.
    if (m_listener && (!m_filter || m_filter(definition->opcode))) {
        Report(frame, *definition, decoded, call, record.Condition(), ip);
    }
    return 0;
}

// Without an instruction pointer the hex text stays empty. Errors pile up until Reset.
void ScriptMachine::Refuse(uint32_t frame, uint16_t opcode, std::string reason, const uint8_t* ip, std::size_t length) {
    ProtocolError error;
    error.frame = frame;
    error.opcode = opcode;
    error.reason = std::move(reason);
    error.bytesHex = ip ? HexBytes(ip, length) : std::string();
    m_errors.push_back(std::move(error));
}

void ScriptMachine::Report(uint32_t frame, const CommandDefinition& definition, const Decoded& decoded,
                           const CommandCall& call, bool condition, const uint8_t* ip) {
    CommandRecord& entry = m_report;
    entry.frame = frame;
    entry.opcode = definition.opcode;
    entry.hadEffect = call.HadEffect();
    entry.hasFirstInteger = decoded.count > 0 && decoded.arguments[0].kind == ArgumentKind::Int;
    entry.firstInteger = entry.hasFirstInteger ? decoded.arguments[0].intValue : 0;
    entry.name.clear();
    entry.arguments.clear();
    entry.bytesHex.clear();
    if (m_withTexts && !m_withTexts(definition.opcode)) {
        m_listener(entry);
        return;
    }
    entry.name = definition.name;
    AppendHexBytes(entry.bytesHex, ip, decoded.length);

    const Signature& signature = m_signatures[static_cast<std::size_t>(CommandTable::IndexOf(&definition))];
    std::string& text = entry.arguments;
    bool arrowWritten = false;
    int result = 0;
    for (int i = 0; i < decoded.count; ++i) {
        const Argument& argument = decoded.arguments[i];
        const std::string_view name = signature.names[i];
        const bool realResult = signature.realResults[i];
        if (!text.empty()) text += ' ';
        if (argument.kind == ArgumentKind::Result && !arrowWritten) {
            text += "-> ";
            arrowWritten = true;
        }
        text += name;
        text += '=';
        switch (argument.kind) {
            case ArgumentKind::Int: AppendInteger(text, argument.intValue); break;
            case ArgumentKind::Float: AppendTwoDecimals(text, argument.floatValue); break;
            case ArgumentKind::Text:
                text += '"';
                text.append(argument.text, argument.textLength);
                text += '"';
                break;
            case ArgumentKind::Result: {
                const int32_t bits = call.HadEffect() ? call.Result(result) : 0;
                if (realResult) {
                    float value = 0.0f;
                    std::memcpy(&value, &bits, sizeof value);
                    AppendTwoDecimals(text, value);
                } else {
                    AppendInteger(text, bits);
                }
                ++result;
                break;
            }
        }
    }
    if (definition.condition) {
        if (!text.empty()) text += ' ';
        text += condition ? "cond=1" : "cond=0";
    }
    m_listener(entry);
}

}  // namespace emu::game
