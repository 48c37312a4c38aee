/*
 * Strict text parsing and small formatting helpers built on standard strings, with no state kept
 * between calls. The parsers return false on bad input and write their output argument only on
 * success, so a caller's earlier value survives a failure. ParseInt strips the sign and lets
 * ParseUnsigned do the digit work, FileStem starts from FileName, and TextsMatch compares through
 * StripColourTokens. The formatters return new strings for display.
 */
#include "text_util.h"

#include <cstdio>
#include <limits>

namespace emu::sim {

bool ParseUnsigned(const std::string& text, uint32_t& value) {
    // The longest value, 4294967295, has ten digits. The cap also keeps the 64-bit sum from
    // overflowing before the range check below: the worst case is 9999999999. Leading zeros count
    // towards the ten.
    if (text.empty() || text.size() > 10) return false;
    uint64_t result = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        result = result * 10 + uint64_t(c - '0');
    }
    if (result > std::numeric_limits<uint32_t>::max()) return false;
    value = uint32_t(result);
    return true;
}

bool ParseInt(const std::string& text, int& value) {
    if (text.empty()) return false;
    bool negative = text[0] == '-';
    // Only one sign is removed. "+-5" leaves "-5" and a lone "-" leaves an empty string, and
    // ParseUnsigned refuses both.
    std::string digits = (negative || text[0] == '+') ? text.substr(1) : text;
    uint32_t magnitude = 0;
    if (!ParseUnsigned(digits, magnitude)) return false;
    if (!negative && magnitude > uint32_t(std::numeric_limits<int>::max())) return false;
    // The negative side reaches one further: "-2147483648" is accepted, "2147483648" is not. The
    // negation below runs in 64 bits because that magnitude does not fit an int.
    if (negative && magnitude > uint32_t(std::numeric_limits<int>::max()) + 1u) return false;
    value = negative ? int(-int64_t(magnitude)) : int(magnitude);
    return true;
}

bool ParseFloat(const std::string& text, float& value) {
    if (text.empty()) return false;
    // Only plain decimal notation: the scenario files are written by hand and read the same
    // whatever the machine's locale.
    size_t i = 0;
    bool negative = false;
    if (text[i] == '-' || text[i] == '+') negative = text[i++] == '-';
    double whole = 0.0;
    double scale = 1.0;
    bool seenDigit = false;
    bool seenPoint = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c == '.' && !seenPoint) {
            seenPoint = true;
        } else if (c >= '0' && c <= '9') {
            seenDigit = true;
            // "12.5" gives 1, then 12, then scale 0.1 adds 0.5. A second point falls through to
            // the rejecting branch.
            if (seenPoint) {
                scale /= 10.0;
                whole += (c - '0') * scale;
            } else {
                whole = whole * 10.0 + (c - '0');
            }
        } else {
            return false;
        }
    }
    // "5." and ".5" pass, "." and "-" do not. The magnitude is tested before the sign is applied,
    // so one comparison covers both ends.
    if (!seenDigit || whole > std::numeric_limits<float>::max()) return false;
    value = float(negative ? -whole : whole);
    return true;
}

std::string Trim(const std::string& text) {
    const char* whitespace = " \t\r\n\v\f";
    size_t first = text.find_first_not_of(whitespace);
    if (first == std::string::npos) return "";
    size_t last = text.find_last_not_of(whitespace);
    return text.substr(first, last - first + 1);
}

std::string FileName(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FileStem(const std::string& path) {
    std::string name = FileName(path);
    size_t dot = name.find_last_of('.');
    // A leading dot is part of the name: ".cfg" stays whole, while "a.tar.gz" becomes "a.tar".
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string StripColourTokens(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // The length test comes before text[i + 2] is read. "~1~" is kept because its middle is no
        // letter.
        bool isToken = text[i] == '~' && i + 2 < text.size() && text[i + 2] == '~' &&
                       ((text[i + 1] >= 'a' && text[i + 1] <= 'z') || (text[i + 1] >= 'A' && text[i + 1] <= 'Z'));
        if (isToken) {
            i += 2;
            continue;
        }
        result += text[i];
    }
    return result;
}

bool TextsMatch(const std::string& shown, const std::string& wanted) {
    return shown == wanted || StripColourTokens(shown) == StripColourTokens(wanted);
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string FormatTime(uint64_t ms) {
    char buffer[48];
    // 3300 ms splits into 0 minutes, 3 seconds and 300 ms: "00:03.300".
    std::snprintf(buffer, sizeof buffer, "%02llu:%02llu.%03llu", static_cast<unsigned long long>(ms / 60000),
                  static_cast<unsigned long long>(ms / 1000 % 60), static_cast<unsigned long long>(ms % 1000));
    return buffer;
}

std::string FormatNumber(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3f", value);
    std::string text = buffer;
    while (!text.empty() && text.back() == '0') text.pop_back();
    // The three decimals always supply a point that stops the zero trimming, so "450.000" becomes
    // "450." and then "450", not "45".
    if (!text.empty() && text.back() == '.') text.pop_back();
    // A tiny negative such as -0.0001 prints as "-0.000" and is trimmed to "-0".
    if (text == "-0") text = "0";
    return text;
}

}  // namespace emu::sim
