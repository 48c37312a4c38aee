// Small text helpers shared by the simulator's parser, checks and reports.
#pragma once

#include <cstdint>
#include <string>

namespace emu::sim {

bool ParseUnsigned(const std::string& text, uint32_t& value);
bool ParseInt(const std::string& text, int& value);
bool ParseFloat(const std::string& text, float& value);
std::string Trim(const std::string& text);

// "a/b/widget_vest.png" -> "widget_vest.png"
std::string FileName(const std::string& path);
// "a/b/ask_rg2.wav" -> "ask_rg2"
std::string FileStem(const std::string& path);
// Removes the colour tokens "~r~", "~y~", "~g~", "~w~" (and any other single-letter token).
std::string StripColourTokens(const std::string& text);
// A shown text matches when it is equal as it is or once colour tokens are taken out of both.
bool TextsMatch(const std::string& shown, const std::string& wanted);
bool Contains(const std::string& text, const std::string& part);

// Milliseconds as mm:ss.mmm (minutes keep growing past 99).
std::string FormatTime(uint64_t ms);
// A number the way a reader expects it: no trailing zeros ("450", "12.5").
std::string FormatNumber(double value);

}  // namespace emu::sim
