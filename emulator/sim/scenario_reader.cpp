/*
 * Turns a scenario line into words and checks names in them against what earlier lines declared.
 * Tokenize makes the token list that a LineReader walks from left to right; NewName and
 * ParsePosition take their words from that reader and so move it on. The Require functions look a
 * name up in Declared and change nothing, and NewName does not enter the name it returns, so its
 * caller has to. Mistakes are thrown as std::runtime_error with a message for the scenario's
 * writer.
 */
#include "scenario_reader.h"

namespace emu::sim {

// A line's words; a quoted text is one word and may hold \" and \\.
std::vector<Token> Tokenize(const std::string& line) {
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        Token token;
        // A quote opens a quoted text only as the first character of a word; in ab"c it is an
        // ordinary character.
        if (c == '"') {
            token.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                // Only these two pairs lose their backslash, so \n stays two characters. An
                // escaped quote is consumed here and does not end the text.
                if (d == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) d = line[i++];
                token.text += d;
            }
            if (!closed) throw std::runtime_error("a quoted text is not closed");
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') token.text += line[i++];
        }
        tokens.push_back(token);
    }
    return tokens;
}

namespace {

const char* const kReservedNames[] = {"player",  "no",     "bottom", "top",          "widget",  "log",      "commands",
                                      "command", "voice",  "window", "notification", "button",  "marker",   "tracked",
                                      "ambient", "ped",    "act",    "file",         "vehicle", "radar",    "blip",
                                      "clip",    "sound",  "text",   "value",        "card",    "language", "clock",
                                      "same",    "sprite", "keep",   "note"};

}  // namespace

void RequirePed(const Declared& declared, const std::string& name) {
    if (!declared.IsPed(name)) {
        if (declared.IsVehicle(name)) throw std::runtime_error(name + " is a vehicle, not a ped");
        throw std::runtime_error("no ped was named " + name + " before this line");
    }
}

void RequireVehicle(const Declared& declared, const std::string& name) {
    if (!declared.IsVehicle(name)) {
        if (declared.IsPed(name)) throw std::runtime_error(name + " is a ped, not a vehicle");
        throw std::runtime_error("no vehicle was named " + name + " before this line");
    }
}

void RequireEntity(const Declared& declared, const std::string& name) {
    if (!declared.Knows(name)) throw std::runtime_error("no ped or vehicle was named " + name + " before this line");
}

std::string NewName(LineReader& reader, const char* what) {
    std::string name = reader.Word(what);
    // Word drops the quoted flag, so a reserved word is refused with or without quotes around it.
    for (const char* reserved : kReservedNames)
        if (name == reserved)
            throw std::runtime_error("\"" + name +
                                     "\" is a word of the scenario language and cannot name a ped or vehicle");
    if (name.find('"') != std::string::npos) throw std::runtime_error("a name cannot hold quotes");
    return name;
}

void ParsePosition(LineReader& reader, float& x, float& y, float& z) {
    x = reader.Float("the x coordinate");
    y = reader.Float("the y coordinate");
    z = reader.Float("the z coordinate");
}

}  // namespace emu::sim
