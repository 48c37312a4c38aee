// Reading a scenario line word by word, and what the lines before it declared: shared by the
// parsers of the steps and of the conditions.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "text_util.h"

namespace emu::sim {

struct Token {
    std::string text;
    bool quoted = false;
};

std::vector<Token> Tokenize(const std::string& line);

// Reads one line's words from left to right; every mistake throws with a message for the writer.
class LineReader {
public:
    explicit LineReader(std::vector<Token> tokens) : m_tokens(std::move(tokens)) {}

    bool AtEnd() const { return m_next >= m_tokens.size(); }
    size_t Remaining() const { return AtEnd() ? 0 : m_tokens.size() - m_next; }

    bool PeekWord(const char* word, size_t ahead = 0) const {
        const size_t at = m_next + ahead;
        return at < m_tokens.size() && !m_tokens[at].quoted && m_tokens[at].text == word;
    }

    // The next word as it is, without taking it; empty at the end.
    std::string PeekText(size_t ahead = 0) const {
        const size_t at = m_next + ahead;
        return at >= m_tokens.size() || m_tokens[at].quoted ? std::string() : m_tokens[at].text;
    }
    // The next word is "within" and a plain number follows it (a distance, not a duration).
    bool PeekWithinDistance() const {
        float distance = 0.0f;
        return PeekWord("within") && ParseFloat(PeekText(1), distance);
    }

    // "within D" when the line holds it here (see PeekWithinDistance).
    std::optional<float> WithinDistance() {
        if (!PeekWithinDistance()) return std::nullopt;
        ++m_next;
        return Float("the distance");
    }

    // The word taken last.
    const std::string& Previous() const { return m_tokens[m_next - 1].text; }

    bool TakeWord(const char* word) {
        if (!PeekWord(word)) return false;
        ++m_next;
        return true;
    }

    void RequireWord(const char* word) {
        if (!TakeWord(word)) throw std::runtime_error(std::string("expected \"") + word + "\"" + Found());
    }

    std::string Word(const char* what) {
        if (AtEnd()) throw std::runtime_error(std::string("expected ") + what);
        return m_tokens[m_next++].text;
    }

    std::string QuotedText(const char* what) {
        if (AtEnd() || !m_tokens[m_next].quoted)
            throw std::runtime_error(std::string("expected ") + what + " in double quotes" + Found());
        return m_tokens[m_next++].text;
    }

    float Float(const char* what) {
        std::string text = Word(what);
        float value = 0.0f;
        if (!ParseFloat(text, value))
            throw std::runtime_error(std::string(what) + " must be a number, got \"" + text + "\"");
        return value;
    }

    int Int(const char* what) {
        std::string text = Word(what);
        int value = 0;
        if (!ParseInt(text, value))
            throw std::runtime_error(std::string(what) + " must be a whole number, got \"" + text + "\"");
        return value;
    }

    uint32_t Unsigned(const char* what) {
        std::string text = Word(what);
        uint32_t value = 0;
        if (!ParseUnsigned(text, value))
            throw std::runtime_error(std::string(what) + " must be a whole number of at least 0, got \"" + text + "\"");
        return value;
    }

    // "5s", "1.5s", "500ms"
    uint32_t Duration() {
        std::string text = Word("a duration such as 5s or 500ms");
        float amount = 0.0f;
        float scale = 0.0f;
        if (text.size() > 2 && text.compare(text.size() - 2, 2, "ms") == 0) {
            scale = 1.0f;
            text.resize(text.size() - 2);
        } else if (text.size() > 1 && text.back() == 's') {
            scale = 1000.0f;
            text.pop_back();
        }
        if (scale == 0.0f || !ParseFloat(text, amount) || amount < 0.0f || amount * scale > 86400000.0f)
            throw std::runtime_error("a duration is written like 5s, 1.5s or 500ms");
        return uint32_t(amount * scale + 0.5f);
    }

    void RequireEnd() {
        if (!AtEnd()) throw std::runtime_error("unexpected \"" + m_tokens[m_next].text + "\" at the end of the line");
    }

    std::string Found() const {
        return AtEnd() ? std::string(", found the end of the line") : ", found \"" + m_tokens[m_next].text + "\"";
    }

private:
    std::vector<Token> m_tokens;
    size_t m_next = 0;
};

// The peds and vehicles named by earlier lines (spawned, or found by a wait until ... as NAME), so
// that a line naming one can be checked at once.
struct Declared {
    std::set<std::string> peds;
    std::set<std::string> vehicles;
    std::set<std::string> kept;  // keep ... as NAME

    bool IsPed(const std::string& name) const { return name == "player" || peds.count(name) > 0; }
    bool IsVehicle(const std::string& name) const { return vehicles.count(name) > 0; }
    bool Knows(const std::string& name) const { return IsPed(name) || IsVehicle(name); }
};

// Each throws with a message for the writer when the name is not of that kind.
void RequirePed(const Declared& declared, const std::string& name);
void RequireVehicle(const Declared& declared, const std::string& name);
void RequireEntity(const Declared& declared, const std::string& name);
// A name for something new: not a word of the language, no quotes.
std::string NewName(LineReader& reader, const char* what);
void ParsePosition(LineReader& reader, float& x, float& y, float& z);

}  // namespace emu::sim
