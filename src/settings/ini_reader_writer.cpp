#include "settings/ini_reader_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <locale>
#include <sstream>
#include <system_error>

#include "host/logger.h"

namespace {

// The range from '\t' to '\r' covers tab, LF, vertical tab, form feed and CR.
bool IsIniWhitespace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void StripOneQuotePair(std::string& value) {
    // The two sides are handled separately, so an unmatched quote goes too. One quote per side is
    // removed: ""a"" becomes "a". A lone quote leaves nothing, hence the second empty test.
    if (!value.empty() && value.front() == '"') value.erase(0, 1);
    if (!value.empty() && value.back() == '"') value.pop_back();
}

// Length of the longest prefix that reads as a decimal floating-point number:
// [sign] digits [. digits] [e [sign] digits], with at least one mantissa digit.
size_t FloatingPrefixLength(const std::string& text) {
    // For example "1.5e3abc" gives 5, ".5" gives 2, and "-." gives 0 because it has no digit.
    size_t pos = 0;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    size_t mantissaDigits = 0;
    while (pos < text.size() && IsDigit(text[pos])) ++pos, ++mantissaDigits;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        while (pos < text.size() && IsDigit(text[pos])) ++pos, ++mantissaDigits;
    }
    if (mantissaDigits == 0) return 0;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        size_t exponentPos = pos + 1;
        if (exponentPos < text.size() && (text[exponentPos] == '+' || text[exponentPos] == '-')) {
            ++exponentPos;
        }
        // The exponent counts only when it has a digit; otherwise pos stays before the 'e', and
        // "2e+" reads as 2.
        if (exponentPos < text.size() && IsDigit(text[exponentPos])) {
            while (exponentPos < text.size() && IsDigit(text[exponentPos])) ++exponentPos;
            pos = exponentPos;
        }
    }
    return pos;
}

#if defined(__cpp_lib_to_chars) || (defined(_GLIBCXX_RELEASE) && _GLIBCXX_RELEASE >= 11)
// from_chars never looks at the locale; it does not take a leading '+'.
bool ConvertDecimal(const std::string& number, double& result) {
    const char* first = number.data();
    const char* last = number.data() + number.size();
    if (*first == '+') ++first;
    double value = 0.0;
    const auto outcome = std::from_chars(first, last, value, std::chars_format::general);
    // The whole prefix must be used up and the value must be in range. "1e999" fails here and
    // leaves the result untouched.
    if (outcome.ec != std::errc() || outcome.ptr != last) return false;
    result = value;
    return true;
}
#else
// Streams imbued with the classic locale read '.' as the decimal point whatever the device uses.
bool ConvertDecimal(const std::string& number, double& result) {
    std::istringstream stream(number);
    stream.imbue(std::locale::classic());
    double value = 0.0;
    stream >> value;
    // A value out of range also sets the fail state, so the result stays untouched as in the other
    // variant.
    if (stream.fail()) return false;
    result = value;
    return true;
}
#endif

// "%.6f" with '.' as the decimal point whatever the C locale says.
std::string FormatFixedSix(float value) {
    // Large enough for any finite float: sign, 39 digits, point and six decimals make 47
    // characters.
    char text[64];
    std::snprintf(text, sizeof(text), "%.6f", static_cast<double>(value));
    std::string formatted(text);
    const std::lconv* conventions = std::localeconv();
    const std::string point =
        conventions != nullptr && conventions->decimal_point != nullptr ? conventions->decimal_point : ".";
    // Where the locale has a decimal comma, 1.5 arrives as "1,500000" and leaves as "1.500000".
    // The point is replaced as a string because it may be longer than one byte.
    if (!point.empty() && point != ".") {
        const size_t at = formatted.find(point);
        if (at != std::string::npos) formatted.replace(at, point.size(), ".");
    }
    return formatted;
}

}  // namespace

void IniReaderWriter::Trim(std::string& text) {
    size_t begin = 0;
    while (begin < text.size() && IsIniWhitespace(text[begin])) ++begin;
    // For text of whitespace only, begin has reached the end, so the second loop stops at once and
    // the result is empty.
    size_t end = text.size();
    while (end > begin && IsIniWhitespace(text[end - 1])) --end;
    text = text.substr(begin, end - begin);
}

// Decides whether ToText writes a value bare or in quotes. One leading sign, at most one point and
// at least one digit are accepted: "-3." and ".5" pass, while "1e5", "1.2.3" and "+" do not. A
// quoted number still reads back, since loading strips the quotes.
bool IniReaderWriter::IsNumberOrBool(const std::string& text) {
    if (text.empty()) return false;
    if (text == "0" || text == "1" || text == "true" || text == "false") return true;
    const char first = text[0];
    if (!(first == '+' || first == '-' || first == '.' || IsDigit(first))) return false;
    bool seenPoint = first == '.';
    bool seenDigit = IsDigit(first);
    for (size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (IsDigit(c)) {
            seenDigit = true;
        } else if (c == '.') {
            if (seenPoint) return false;
            seenPoint = true;
        } else {
            return false;
        }
    }
    return seenDigit;
}

bool IniReaderWriter::LoadFromFile(const std::string& path) {
    std::ifstream file(path, std::ios::in | std::ios::binary);
    // A file that cannot be opened leaves the sections and problems from an earlier load in place.
    if (!file.is_open()) return false;
    std::ostringstream contents;
    // An empty file sets the fail state on contents, but str() still gives an empty text, which
    // loads as no sections.
    contents << file.rdbuf();
    file.close();
    return LoadFromString(contents.str());
}

namespace {

const char UTF8_BYTE_ORDER_MARK[] = "\xEF\xBB\xBF";

// NUL and the control characters other than tab, CR and LF do not occur in a text file.
bool HoldsBinaryBytes(const std::string& text) {
    // Read as unsigned so that UTF-8 bytes from 0x80 up are not negative and do not count as
    // control characters.
    for (unsigned char c : text) {
        if (c < 0x20 && c != '\t' && c != '\r' && c != '\n') return true;
        if (c == 0x7F) return true;
    }
    return false;
}

// "line 4" or "3 lines (first: line 4)".
std::string LinesText(size_t count, size_t firstLine) {
    if (count == 1) return "line " + std::to_string(firstLine);
    return std::to_string(count) + " lines (first: line " + std::to_string(firstLine) + ")";
}

}  // namespace

bool IniReaderWriter::LoadFromString(const std::string& text) {
    m_sections.clear();
    m_problems.clear();
    // This is a note only; the text is parsed all the same.
    if (HoldsBinaryBytes(text)) m_problems.push_back("holds bytes that are not text");
    // With the mark left in, the first line would start with its bytes, and a [section] there
    // would not be recognised.
    const size_t start = text.compare(0, 3, UTF8_BYTE_ORDER_MARK) == 0 ? 3 : 0;

    // Keys that come before the first header are stored under the empty section name.
    std::string section;
    size_t lineStart = start;
    size_t lineNumber = 0;
    size_t unreadLines = 0, firstUnreadLine = 0;
    std::vector<std::string> repeatedKeys;
    // The last line needs no newline: for "a=1" lineEnd becomes 3 and lineStart 4, which ends the
    // loop. Text that ends in a newline gives one more empty line, which is skipped.
    while (lineStart <= text.size()) {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos) lineEnd = text.size();
        std::string line = text.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        ++lineNumber;

        // This also removes the CR of files with CRLF line ends.
        Trim(line);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
            section = line.substr(1, line.size() - 2);
            Trim(section);
            continue;
        }
        // Splitting at the first '=' lets the value contain more of them: "k = a=b" gives k and
        // "a=b".
        const size_t equals = line.find('=');
        if (equals == std::string::npos) {
            if (unreadLines++ == 0) firstUnreadLine = lineNumber;
            continue;
        }
        std::string key = line.substr(0, equals);
        std::string value = line.substr(equals + 1);
        Trim(key);
        Trim(value);
        // Quotes go after trimming, so blanks inside them survive.
        StripOneQuotePair(value);
        // Must be asked before Set, which would make the key exist.
        if (HasKey(section, key)) repeatedKeys.push_back("[" + section + "] " + key);
        Set(section, key, value);
    }
    if (unreadLines > 0) {
        m_problems.push_back(LinesText(unreadLines, firstUnreadLine) + " not read: neither [section] nor key = value");
    }
    if (!repeatedKeys.empty()) {
        std::string keys;
        for (const std::string& key : repeatedKeys) keys += (keys.empty() ? "" : ", ") + key;
        m_problems.push_back("given twice, the later value used: " + keys);
    }
    // The result does not depend on what the text holds; callers learn of odd input from
    // m_problems.
    return true;
}

std::string IniReaderWriter::ToText() const {
    std::ostringstream text;
    for (const auto& [name, pairs] : m_sections) {
        text << "[" << name << "]\n";
        for (const auto& [key, value] : pairs) {
            text << key << " = ";
            if (IsNumberOrBool(value)) {
                text << value;
            } else {
                text << '"' << value << '"';
            }
            text << "\n";
        }
        text << "\n";
    }
    return text.str();
}

namespace {

// Writes the whole text, however the system splits the writes.
bool WriteAll(int descriptor, const std::string& text) {
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = ::write(descriptor, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        written += static_cast<size_t>(count);
    }
    return true;
}

// A rename reaches the storage with its folder: flushed too, so that the saved file stays saved.
void SyncFolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    ::fsync(descriptor);
    ::close(descriptor);
}

// Fills the freshly made temporary file: the old file's permissions first, so that the text is never
// readable by more than it was, then the text, flushed to the storage before it takes the old file's
// place, so that a power cut leaves the old file or the new one whole. False with errno set.
bool Fill(int descriptor, const std::string& text, const struct stat* old) {
    if (old != nullptr && ::fchmod(descriptor, old->st_mode & 07777) != 0) return false;
    return WriteAll(descriptor, text) && ::fsync(descriptor) == 0;
}

}  // namespace

// Written beside the file first and moved over it only once complete, so that a full storage or
// a failed write never leaves the old file cut short.
bool IniReaderWriter::SaveToFile(const std::string& path) const {
    const std::string temporary = path + ".tmp";
    struct stat old {};
    const bool replacing = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);

    // A save killed half way leaves its temporary file behind, perhaps read-only; whatever stands
    // under that name goes, and the file is made anew (never written through a link).
    if (::unlink(temporary.c_str()) != 0 && errno != ENOENT) {
        logger->Error("IniReaderWriter: cannot write %s: %s is in the way: %s", path.c_str(), temporary.c_str(),
                      std::strerror(errno));
        return false;
    }
    const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        logger->Error("IniReaderWriter: cannot write %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    bool written = Fill(descriptor, ToText(), replacing ? &old : nullptr);
    int writeError = errno;
    if (::close(descriptor) != 0 && written) {
        written = false;
        writeError = errno;
    }
    if (!written) {
        logger->Error("IniReaderWriter: writing %s failed, the file is left as it was: %s", path.c_str(),
                      std::strerror(writeError));
        ::unlink(temporary.c_str());
        return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        logger->Error("IniReaderWriter: cannot replace %s: %s", path.c_str(), std::strerror(errno));
        ::unlink(temporary.c_str());
        return false;
    }
    SyncFolderOf(path);
    return true;
}

bool IniReaderWriter::HasKey(const std::string& section, const std::string& key) const {
    const auto found = m_sections.find(section);
    if (found == m_sections.end()) return false;
    for (const auto& pair : found->second) {
        if (pair.first == key) return true;
    }
    return false;
}

std::string IniReaderWriter::Get(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
    const auto found = m_sections.find(section);
    if (found == m_sections.end()) return defaultValue;
    for (const auto& [storedKey, value] : found->second) {
        // A key stored with an empty value returns that empty text, not the default.
        if (storedKey == key) return value;
    }
    return defaultValue;
}

bool IniReaderWriter::ParseInt(const std::string& text, int32_t& result) {
    size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // At least one digit must follow the sign, but text after the digits is ignored: "42abc" gives
    // 42 and "12.9" gives 12.
    if (pos >= text.size() || !IsDigit(text[pos])) return false;
    // Accumulate the magnitude in 64 bits and stop as soon as it can no longer fit.
    const int64_t limit = negative ? -static_cast<int64_t>(std::numeric_limits<int32_t>::min())
                                   : static_cast<int64_t>(std::numeric_limits<int32_t>::max());
    int64_t magnitude = 0;
    for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
        // Checking after each digit keeps the magnitude below about 21.5 billion, so 64 bits
        // cannot overflow however long the text is. "2147483648" exceeds its limit at the last
        // digit and fails, while "-2147483648" has a limit one higher and passes.
        magnitude = magnitude * 10 + (text[pos] - '0');
        if (magnitude > limit) return false;
    }
    result = static_cast<int32_t>(negative ? -magnitude : magnitude);
    return true;
}

bool IniReaderWriter::ParseDouble(const std::string& text, double& result) {
    // Cutting to the numeric prefix first gives both converters the same clean input, so "3.5 m"
    // reads as 3.5. Length 0 is refused here, which means ConvertDecimal is not given an empty
    // text.
    const size_t length = FloatingPrefixLength(text);
    if (length == 0) return false;
    return ConvertDecimal(text.substr(0, length), result);
}

bool IniReaderWriter::ParseBool(const std::string& text, bool& result) {
    // Case is folded on a copy, for ASCII letters only. The whole text must match, and on failure
    // the result is left untouched.
    std::string lower = text;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (lower == "true" || lower == "1") {
        result = true;
        return true;
    }
    if (lower == "false" || lower == "0") {
        result = false;
        return true;
    }
    return false;
}

int32_t IniReaderWriter::GetInt(const std::string& section, const std::string& key, int32_t defaultValue) const {
    int32_t value = 0;
    // A missing key comes back as empty text, which ParseInt refuses. Missing, unreadable and
    // out-of-range values therefore all end in the default.
    return ParseInt(Get(section, key, ""), value) ? value : defaultValue;
}

bool IniReaderWriter::GetBool(const std::string& section, const std::string& key, bool defaultValue) const {
    std::string text = Get(section, key, "");
    // The default stands in for a missing or empty value only.
    if (text.empty()) return defaultValue;
    bool value = false;
    // Any other text reads as false, as it always has.
    return ParseBool(text, value) && value;
}

double IniReaderWriter::GetDouble(const std::string& section, const std::string& key, double defaultValue) const {
    double value = 0.0;
    return ParseDouble(Get(section, key, ""), value) ? value : defaultValue;
}

CVector IniReaderWriter::GetCVector(const std::string& section, const std::string& key,
                                    const CVector& defaultValue) const {
    // The axes are looked up separately: for key "home", a missing "home_y" takes just y from the
    // default.
    return CVector(static_cast<float>(GetDouble(section, key + "_x", defaultValue.x)),
                   static_cast<float>(GetDouble(section, key + "_y", defaultValue.y)),
                   static_cast<float>(GetDouble(section, key + "_z", defaultValue.z)));
}

void IniReaderWriter::Set(const std::string& section, const std::string& key, const std::string& value) {
    // The section is created on first use. An existing key is overwritten in place, which keeps
    // keys unique and in the order they were first set.
    Section& pairs = m_sections[section];
    for (auto& pair : pairs) {
        if (pair.first == key) {
            pair.second = value;
            return;
        }
    }
    pairs.emplace_back(key, value);
}

void IniReaderWriter::SetCVector(const std::string& section, const std::string& key, const CVector& value) {
    // The same suffixes as in GetCVector. Values are rounded to six decimals, so 0.5 is stored as
    // "0.500000", which ToText writes without quotes.
    Set(section, key + "_x", FormatFixedSix(value.x));
    Set(section, key + "_y", FormatFixedSix(value.y));
    Set(section, key + "_z", FormatFixedSix(value.z));
}
