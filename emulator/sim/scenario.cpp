#include "scenario.h"

#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "text_util.h"

namespace emu::sim {

namespace {

struct Token {
    std::string text;
    bool quoted = false;
};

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

// Reads one line's words from left to right; every mistake throws with a message for the writer.
class LineReader {
public:
    explicit LineReader(std::vector<Token> tokens) : m_tokens(std::move(tokens)) {}

    bool AtEnd() const { return m_next >= m_tokens.size(); }

    bool PeekWord(const char* word, size_t ahead = 0) const {
        const size_t at = m_next + ahead;
        return at < m_tokens.size() && !m_tokens[at].quoted && m_tokens[at].text == word;
    }

    // The next word as it is, without taking it; empty at the end.
    std::string PeekText() const { return AtEnd() || m_tokens[m_next].quoted ? std::string() : m_tokens[m_next].text; }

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
        if (!ParseFloat(text, value)) throw std::runtime_error(std::string(what) + " must be a number, got \"" + text + "\"");
        return value;
    }

    int Int(const char* what) {
        std::string text = Word(what);
        int value = 0;
        if (!ParseInt(text, value)) throw std::runtime_error(std::string(what) + " must be a whole number, got \"" + text + "\"");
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

// The peds and vehicles spawned by earlier lines, so that a line naming one can be checked at once.
struct Declared {
    std::set<std::string> peds;
    std::set<std::string> vehicles;
};

const char* const kReservedNames[] = {"player", "no",     "bottom",       "top",    "widget", "log",     "commands", "command",
                                      "voice",  "window", "notification", "button", "marker", "tracked", "ambient",  "ped",
                                      "act",    "file"};

// A path inside the mod folder, as written: relative, and never climbing out of it.
std::string ModFolderPath(const std::string& path) {
    if (path.empty() || path[0] == '/') throw std::runtime_error("a file is named by its path inside the mod folder");
    std::istringstream parts(path);
    std::string part;
    while (std::getline(parts, part, '/'))
        if (part == "..") throw std::runtime_error("a file's path may not leave the mod folder");
    return path;
}

std::string NewName(LineReader& reader, const char* what) {
    std::string name = reader.Word(what);
    for (const char* reserved : kReservedNames)
        if (name == reserved) throw std::runtime_error("\"" + name + "\" is a word of the scenario language and cannot name a ped or vehicle");
    if (name.find('"') != std::string::npos) throw std::runtime_error("a name cannot hold quotes");
    return name;
}

void RequirePed(const Declared& declared, const std::string& name) {
    if (name != "player" && !declared.peds.count(name))
        throw std::runtime_error("no ped was spawned as " + name + " before this line");
}

void RequireEntity(const Declared& declared, const std::string& name) {
    if (name != "player" && !declared.peds.count(name) && !declared.vehicles.count(name))
        throw std::runtime_error("no ped or vehicle was spawned as " + name + " before this line");
}

void ParsePosition(LineReader& reader, float& x, float& y, float& z) {
    x = reader.Float("the x coordinate");
    y = reader.Float("the y coordinate");
    z = reader.Float("the z coordinate");
}

int ParseOpcode(const std::string& text) {
    if (text.size() < 3 || text.size() > 6 || (text.compare(0, 2, "0x") != 0 && text.compare(0, 2, "0X") != 0)) return -1;
    int value = 0;
    for (size_t i = 2; i < text.size(); ++i) {
        char c = text[i];
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0) return -1;
        value = value * 16 + digit;
    }
    return value;
}

CommandPattern ParseCommandPattern(LineReader& reader) {
    CommandPattern pattern;
    pattern.text = reader.Word("a command name or 0xOPCODE");
    pattern.opcode = ParseOpcode(pattern.text);
    if (pattern.opcode < 0 && (pattern.text.rfind("0x", 0) == 0 || pattern.text.rfind("0X", 0) == 0))
        throw std::runtime_error("\"" + pattern.text + "\" is not an opcode (write it like 0x01B2)");
    if (reader.TakeWord("with")) pattern.argumentsPart = reader.QuotedText("the arguments");
    return pattern;
}

void ParseWidgetCondition(LineReader& reader, Condition& condition) {
    condition.text = reader.Word("a widget texture file name");
    if (reader.TakeWord("at")) {
        condition.kind = ConditionKind::WidgetAt;
        condition.x = reader.Float("the x position");
        condition.y = reader.Float("the y position");
        if (reader.TakeWord("size")) condition.size = reader.Float("the size");
        return;
    }
    condition.kind = ConditionKind::WidgetState;
    if (reader.TakeWord("visible")) condition.widgetState = WidgetState::Visible;
    else if (reader.TakeWord("hidden")) condition.widgetState = WidgetState::Hidden;
    else if (reader.TakeWord("absent")) condition.widgetState = WidgetState::Absent;
    else throw std::runtime_error("expected \"at X Y\", \"visible\", \"hidden\" or \"absent\" after the widget" + reader.Found());
}

// Conditions about one ped or vehicle, after its name.
void ParseEntityCondition(LineReader& reader, Condition& condition, const Declared& declared) {
    RequireEntity(declared, condition.name);
    if (reader.TakeWord("in")) {
        reader.RequireWord("seat");
        condition.kind = ConditionKind::InSeat;
        RequirePed(declared, condition.name);
        condition.number = reader.Int("the seat");
        if (condition.number < 0) throw std::runtime_error("the seat is 0 (driver) or a passenger seat from 1");
        reader.RequireWord("of");
        condition.otherName = reader.Word("a vehicle name");
        if (!declared.vehicles.count(condition.otherName))
            throw std::runtime_error("no vehicle was spawned as " + condition.otherName + " before this line");
    } else if (reader.TakeWord("dead") || reader.TakeWord("alive") || reader.TakeWord("gone")) {
        condition.kind = ConditionKind::EntityState;
        const std::string& word = reader.Previous();
        condition.entityState = word == "dead" ? EntityStateKind::Dead : word == "alive" ? EntityStateKind::Alive : EntityStateKind::Gone;
        if (condition.entityState != EntityStateKind::Gone) RequirePed(declared, condition.name);
    } else if (reader.TakeWord("at")) {
        condition.kind = ConditionKind::EntityAt;
        ParsePosition(reader, condition.x, condition.y, condition.z);
        if (reader.TakeWord("within")) condition.within = reader.Float("the distance");
    } else if (reader.TakeWord("playing")) {
        condition.kind = ConditionKind::EntityPlaying;
        RequirePed(declared, condition.name);
        condition.animation = reader.QuotedText("the animation's name");
    } else if (reader.TakeWord("tracked")) {
        condition.kind = ConditionKind::EntityTracked;
    } else if (reader.TakeWord("speed")) {
        condition.kind = ConditionKind::VehicleSpeed;
        if (!declared.vehicles.count(condition.name)) throw std::runtime_error(condition.name + " is no vehicle");
        condition.greater = reader.TakeWord(">");
        if (!condition.greater) reader.RequireWord("<");
        condition.x = reader.Float("the speed in metres per second");
    } else if (reader.TakeWord("health")) {
        condition.kind = ConditionKind::PedHealth;
        RequirePed(declared, condition.name);
        condition.greater = reader.TakeWord(">");
        if (!condition.greater) reader.RequireWord("<");
        condition.x = reader.Float("the health");
    } else if (reader.TakeWord("task")) {
        condition.kind = ConditionKind::PedTask;
        RequirePed(declared, condition.name);
        condition.text = reader.Word("a task name such as flee or follow_footsteps");
    } else if (reader.TakeWord("fleeing")) {
        condition.kind = ConditionKind::PedFleeing;
        RequirePed(declared, condition.name);
    } else if (reader.TakeWord("engine")) {
        condition.kind = ConditionKind::VehicleEngine;
        if (!declared.vehicles.count(condition.name)) throw std::runtime_error(condition.name + " is no vehicle");
        condition.greater = reader.TakeWord("on");
        if (!condition.greater) reader.RequireWord("off");
    } else if (reader.TakeWord("has")) {
        reader.RequireWord("weapon");
        condition.kind = ConditionKind::PedWeapon;
        RequirePed(declared, condition.name);
        condition.number = reader.Int("the weapon type");
    } else {
        throw std::runtime_error("expected \"in seat\", \"dead\", \"alive\", \"gone\", \"at\", \"playing\", \"tracked\","
                                 " \"speed\", \"engine\", \"health\", \"task\", \"fleeing\" or \"has weapon\" after " + condition.name + reader.Found());
    }
}

void ParseOverCondition(LineReader& reader, Condition& condition, const Declared& declared, ConditionKind kind) {
    reader.RequireWord("over");
    condition.kind = kind;
    condition.name = reader.Word("a ped or vehicle name");
    RequireEntity(declared, condition.name);
    if (kind != ConditionKind::ButtonOver) return;
    if (reader.TakeWord("visible")) condition.visible = true;
    else if (reader.TakeWord("hidden")) condition.visible = false;
}

void ParseCountCondition(LineReader& reader, Condition& condition, ConditionKind kind) {
    condition.kind = kind;
    if (reader.TakeWord("vehicles")) condition.vehicles = true;
    else reader.RequireWord("peds");
    reader.RequireWord(">=");
    condition.number = reader.Int("the number");
}

void ParsePedOfModel(LineReader& reader, Condition& condition) {
    condition.kind = ConditionKind::PedOfModelAt;
    condition.number = reader.Int("the ped model id");
    reader.RequireWord("at");
    ParsePosition(reader, condition.x, condition.y, condition.z);
    if (reader.TakeWord("within")) condition.within = reader.Float("the distance");
    if (reader.TakeWord("playing")) condition.animation = reader.QuotedText("the animation's name");
}

void ParsePlayerCondition(LineReader& reader, Condition& condition, const Declared& declared) {
    if (reader.TakeWord("has")) {
        reader.RequireWord("weapon");
        condition.kind = ConditionKind::PlayerWeapon;
        condition.number = reader.Int("the weapon type");
        if (reader.TakeWord("ammo")) condition.ammo = reader.Int("the ammunition");
    } else if (reader.TakeWord("model")) {
        condition.kind = ConditionKind::PlayerModel;
        condition.number = reader.Int("the model id");
    } else if (reader.PeekWord("in") && reader.PeekWord("vehicle", 1)) {
        reader.RequireWord("in");
        reader.RequireWord("vehicle");
        condition.kind = ConditionKind::PlayerInVehicle;
        if (!reader.AtEnd() && !reader.PeekWord("within")) condition.text = reader.Word("a vehicle name");
    } else if (reader.PeekWord("in") || reader.PeekWord("dead") || reader.PeekWord("alive") || reader.PeekWord("at") ||
               reader.PeekWord("playing") || reader.PeekWord("tracked") || reader.PeekWord("health") ||
               reader.PeekWord("task") || reader.PeekWord("fleeing")) {
        condition.name = "player";
        ParseEntityCondition(reader, condition, declared);
    } else {
        throw std::runtime_error("expected \"has weapon\", \"model\", \"in vehicle\", \"in seat\", \"at\", \"dead\", \"alive\", \"health\" or \"playing\" after \"player\"" + reader.Found());
    }
}

// The condition forms shared by expect and wait until.
Condition ParseCondition(LineReader& reader, const Declared& declared) {
    Condition condition;
    condition.negated = reader.TakeWord("no");
    if (reader.TakeWord("bottom")) {
        reader.RequireWord("line");
        condition.kind = ConditionKind::BottomLine;
        condition.text = reader.QuotedText("the line's text");
    } else if (reader.TakeWord("top")) {
        reader.RequireWord("line");
        condition.kind = ConditionKind::TopLine;
        condition.text = reader.QuotedText("the line's text");
    } else if (reader.TakeWord("widget")) {
        ParseWidgetCondition(reader, condition);
    } else if (reader.TakeWord("log")) {
        condition.kind = ConditionKind::Log;
        condition.errorsOnly = reader.TakeWord("error");
        condition.text = reader.QuotedText("the log text");
    } else if (reader.TakeWord("commands")) {
        condition.kind = ConditionKind::AnyCommand;
        if (reader.TakeWord("without")) {
            reader.RequireWord("effect");
            condition.kind = ConditionKind::CommandsWithoutEffect;
        }
    } else if (reader.TakeWord("command")) {
        condition.kind = ConditionKind::Command;
        condition.command = ParseCommandPattern(reader);
        if (reader.TakeWord("after")) {
            reader.TakeWord("command");
            condition.after = ParseCommandPattern(reader);
        }
    } else if (reader.TakeWord("player")) {
        ParsePlayerCondition(reader, condition, declared);
    } else if (reader.TakeWord("voice")) {
        condition.kind = ConditionKind::VoicePlayed;
        condition.text = reader.Word("the clip name");
        reader.RequireWord("played");
    } else if (reader.TakeWord("window")) {
        condition.kind = ConditionKind::WindowOpen;
        condition.text = reader.QuotedText("the window's title or name");
        if (reader.TakeWord("has")) {
            reader.RequireWord("button");
            condition.kind = ConditionKind::WindowButton;
            condition.animation = reader.QuotedText("the button's text or text key");
        } else if (reader.TakeWord("text")) {
            condition.kind = ConditionKind::WindowText;
            condition.animation = reader.QuotedText("the text line");
        } else {
            reader.RequireWord("open");
        }
    } else if (reader.TakeWord("file")) {
        condition.kind = ConditionKind::FileHas;
        condition.text = ModFolderPath(reader.QuotedText("the file's path inside the mod folder"));
        reader.RequireWord("has");
        condition.animation = reader.QuotedText("the text the file holds");
    } else if (reader.TakeWord("card")) {
        reader.RequireWord("shows");
        condition.kind = ConditionKind::CardShows;
        condition.text = reader.QuotedText("the text on the card");
    } else if (reader.TakeWord("notification")) {
        condition.kind = ConditionKind::Notification;
        condition.text = reader.QuotedText("the notification text");
    } else if (reader.TakeWord("button")) {
        ParseOverCondition(reader, condition, declared, ConditionKind::ButtonOver);
    } else if (reader.TakeWord("marker")) {
        ParseOverCondition(reader, condition, declared, ConditionKind::MarkerOver);
    } else if (reader.TakeWord("tracked")) {
        ParseCountCondition(reader, condition, ConditionKind::TrackedCount);
    } else if (reader.TakeWord("ambient")) {
        ParseCountCondition(reader, condition, ConditionKind::AmbientCount);
    } else if (reader.TakeWord("ped")) {
        ParsePedOfModel(reader, condition);
    } else if (!reader.AtEnd() && (declared.peds.count(reader.PeekText()) || declared.vehicles.count(reader.PeekText()))) {
        condition.name = reader.Word("a name");
        ParseEntityCondition(reader, condition, declared);
    } else {
        throw std::runtime_error("unknown condition" + reader.Found() +
                                 " (bottom line, top line, widget, log, command, commands, player, voice, window, notification,"
                                 " button over, marker over, tracked, ambient, ped, or the name of a spawned ped or vehicle)");
    }
    return condition;
}

std::string ConditionSource(const std::string& line, const char* keyword) {
    std::string rest = Trim(line);
    size_t start = rest.find(keyword);
    if (start != std::string::npos) rest = Trim(rest.substr(start + std::string(keyword).size()));
    return rest;
}

void ParseWait(LineReader& reader, Step& step, const Declared& declared) {
    if (reader.TakeWord("until")) {
        step.kind = StepKind::WaitUntil;
        step.condition = ParseCondition(reader, declared);
        reader.RequireWord("within");
        step.durationMs = reader.Duration();
        std::string source = ConditionSource(step.source, "until");
        size_t within = source.rfind(" within ");
        step.condition.source = within == std::string::npos ? source : source.substr(0, within);
        return;
    }
    if (reader.AtEnd()) throw std::runtime_error("expected a duration, \"N frames\" or \"until\" after \"wait\"");
    std::string amount = reader.Word("a duration");
    uint32_t frames = 0;
    if (ParseUnsigned(amount, frames) && (reader.TakeWord("frames") || reader.TakeWord("frame"))) {
        step.kind = StepKind::WaitFrames;
        step.frames = frames;
        return;
    }
    LineReader durationReader({Token{amount, false}});
    step.kind = StepKind::WaitTime;
    step.durationMs = durationReader.Duration();
}

constexpr int kPlayerDrivingSpeed = 15;   // metres per second
constexpr float kPlayerFollowDistance = 10.0f;   // metres, centre to centre

void ParsePlayerStep(LineReader& reader, Step& step, const Declared& declared) {
    if (reader.TakeWord("at")) {
        step.kind = StepKind::PlayerAt;
        step.x = reader.Float("the x coordinate");
        step.y = reader.Float("the y coordinate");
        step.z = reader.Float("the z coordinate");
        if (reader.TakeWord("heading")) step.heading = reader.Float("the heading");
        return;
    }
    if (reader.PeekWord("walks") || reader.PeekWord("runs")) {
        step.kind = StepKind::WalkTo;
        step.text = "player";
        step.run = reader.TakeWord("runs");
        if (!step.run) reader.RequireWord("walks");
        if (reader.TakeWord("behind")) {
            step.behind = reader.Word("a ped name");
            RequirePed(declared, step.behind);
            if (step.behind == "player") throw std::runtime_error("the player cannot walk behind himself");
            return;
        }
        reader.RequireWord("to");
        ParsePosition(reader, step.x, step.y, step.z);
        return;
    }
    if (reader.TakeWord("drives")) {
        reader.RequireWord("to");
        step.kind = StepKind::PlayerDrivesTo;
        ParsePosition(reader, step.x, step.y, step.z);
        step.amount = kPlayerDrivingSpeed;
        if (reader.TakeWord("speed")) step.amount = reader.Int("the speed in metres per second");
        if (step.amount <= 0) throw std::runtime_error("the speed is a positive number of metres per second");
        return;
    }
    if (reader.TakeWord("follows")) {
        step.kind = StepKind::PlayerFollows;
        step.text = reader.Word("a vehicle name");
        if (!declared.vehicles.count(step.text)) throw std::runtime_error(step.text + " is no vehicle");
        step.x = kPlayerFollowDistance;
        if (reader.TakeWord("at")) step.x = reader.Float("the distance in metres");
        if (!(step.x > 0.0f)) throw std::runtime_error("the distance is a positive number of metres");
        return;
    }
    if (reader.TakeWord("aims")) {
        reader.RequireWord("at");
        step.kind = StepKind::AimAt;
        step.text = reader.Word("a ped name");
        RequirePed(declared, step.text);
        if (step.text == "player") throw std::runtime_error("the player cannot aim at himself");
        return;
    }
    if (reader.TakeWord("stops")) {
        reader.RequireWord("aiming");
        step.kind = StepKind::AimAt;
        return;
    }
    if (reader.TakeWord("gets")) {
        reader.RequireWord("weapon");
        step.kind = StepKind::PlayerGetsWeapon;
        step.number = reader.Int("the weapon type");
        step.amount = 1;
        if (reader.TakeWord("ammo")) step.amount = reader.Int("the ammunition");
        return;
    }
    if (!reader.TakeWord("enters"))
        throw std::runtime_error("expected \"at\", \"walks to\", \"walks behind\", \"runs to\", \"drives to\", \"follows\", \"aims at\", \"stops aiming\", \"gets weapon\" or"
                                 " \"enters\" after \"player\"" + reader.Found());
    step.kind = StepKind::PlayerIntoVehicle;
    step.text = reader.Word("a vehicle name");
    if (reader.TakeWord("seat")) {
        step.number = reader.Int("the seat");
        if (step.number < 0) throw std::runtime_error("the seat is 0 (driver) or a passenger seat from 1");
    }
}

std::vector<int> ParseModelList(const std::string& text) {
    std::vector<int> models;
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        int model = 0;
        if (!ParseInt(part, model)) throw std::runtime_error("passengers are model ids separated by commas, got \"" + text + "\"");
        models.push_back(model);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return models;
}

void ParseSpawn(LineReader& reader, Step& step, Declared& declared) {
    const bool ped = reader.TakeWord("ped");
    if (!ped && !reader.TakeWord("vehicle")) throw std::runtime_error("expected \"ped\" or \"vehicle\" after \"spawn\"" + reader.Found());
    step.kind = ped ? StepKind::SpawnPed : StepKind::SpawnVehicle;
    step.number = reader.Int(ped ? "the ped model id" : "the vehicle model id");
    reader.RequireWord("at");
    ParsePosition(reader, step.x, step.y, step.z);
    if (reader.TakeWord("heading")) step.heading = reader.Float("the heading");
    if (!ped && reader.TakeWord("driver")) step.driverModel = reader.Int("the driver's model id");
    if (!ped && reader.TakeWord("passengers")) step.passengerModels = ParseModelList(reader.Word("the passengers' model ids"));
    step.text = ped ? "pedestrian" : "vehicle";
    if (reader.TakeWord("as")) step.text = NewName(reader, ped ? "a name for the ped" : "a name for the vehicle");
    if (ped) {
        declared.peds.insert(step.text);
        return;
    }
    declared.vehicles.insert(step.text);
    if (step.driverModel) declared.peds.insert(step.text + ".driver");
    for (size_t seat = 1; seat <= step.passengerModels.size(); ++seat)
        declared.peds.insert(step.text + ".passenger" + std::to_string(seat));
}

enum class LineKind { Setup, Step };

// Parses one meaningful line into either a set-up directive of the scenario or a step.
LineKind ParseLine(LineReader& reader, Scenario& scenario, Step& step, int lineNumber, Declared& declared) {
    std::string keyword = reader.Word("a keyword");
    if (keyword == "seed") {
        scenario.seed = reader.Unsigned("the seed");
        reader.RequireEnd();
        return LineKind::Setup;
    }
    if (keyword == "setting") {
        SettingOverride setting;
        setting.section = reader.Word("the section");
        setting.key = reader.Word("the key");
        setting.value = reader.Word("the value");
        setting.line = lineNumber;
        if (setting.section.find_first_of("[]") != std::string::npos || setting.key.find('=') != std::string::npos ||
            setting.value.find('\n') != std::string::npos)
            throw std::runtime_error("a setting's section may not hold brackets and its key no '='");
        scenario.settings.push_back(setting);
        reader.RequireEnd();
        return LineKind::Setup;
    }
    if (keyword == "no-menu") {
        scenario.noMenu = true;
        reader.RequireEnd();
        return LineKind::Setup;
    }
    if (keyword == "player") {
        ParsePlayerStep(reader, step, declared);
    } else if (keyword == "spawn") {
        ParseSpawn(reader, step, declared);
    } else if (keyword == "population") {
        step.kind = StepKind::Population;
        step.on = reader.TakeWord("on");
        if (!step.on && !reader.TakeWord("off"))
            throw std::runtime_error("expected \"on\" or \"off\" after \"population\"" + reader.Found());
    } else if (keyword == "kill") {
        step.kind = StepKind::Kill;
        step.text = reader.Word("a ped name");
        if (step.text == "player") throw std::runtime_error("the player cannot be killed by the scenario");
        RequirePed(declared, step.text);
    } else if (keyword == "stall") {
        step.kind = StepKind::Stall;
        step.text = reader.Word("a vehicle name");
        if (!declared.vehicles.count(step.text))
            throw std::runtime_error("no vehicle was spawned as " + step.text + " before this line");
    } else if (reader.PeekWord("walks") || reader.PeekWord("runs")) {
        step.kind = StepKind::WalkTo;
        step.text = keyword;
        RequirePed(declared, step.text);
        step.run = reader.TakeWord("runs");
        if (!step.run) reader.RequireWord("walks");
        reader.RequireWord("to");
        ParsePosition(reader, step.x, step.y, step.z);
    } else if (keyword == "model-latency") {
        step.kind = StepKind::ModelLatency;
        step.frames = reader.Unsigned("the number of frames");
    } else if (keyword == "wait") {
        ParseWait(reader, step, declared);
    } else if (keyword == "tap" && reader.TakeWord("button")) {
        reader.RequireWord("over");
        step.kind = StepKind::TapButtonOver;
        step.text = reader.Word("a ped or vehicle name");
        RequireEntity(declared, step.text);
    } else if (keyword == "tap") {
        reader.RequireWord("widget");
        step.kind = StepKind::TapWidget;
        step.text = reader.Word("a widget texture file name");
    } else if (keyword == "press") {
        step.kind = StepKind::Press;
        step.text = reader.QuotedText("the button's text or text key");
    } else if (keyword == "close") {
        reader.RequireWord("window");
        step.kind = StepKind::CloseWindow;
        if (!reader.AtEnd()) step.text = reader.QuotedText("the window's name");
    } else if (keyword == "set") {
        reader.RequireWord("field");
        step.kind = StepKind::SetField;
        step.text = reader.QuotedText("the number field's label");
        reader.RequireWord("to");
        step.x = reader.Float("the value");
    } else if (keyword == "click") {
        reader.RequireWord("element");
        step.kind = StepKind::ClickElement;
        step.text = reader.Word("an element name");
    } else if (keyword == "expect") {
        step.kind = StepKind::Expect;
        step.condition = ParseCondition(reader, declared);
        step.condition.source = ConditionSource(step.source, "expect");
    } else {
        throw std::runtime_error("unknown step \"" + keyword + "\"");
    }
    reader.RequireEnd();
    return LineKind::Step;
}

// An act starts with the set-up written before the first act line, which every act shares.
Scenario NewAct(const Scenario& shared, std::string title) {
    Scenario act;
    act.name = shared.name;
    act.actTitle = std::move(title);
    act.seed = shared.seed;
    act.noMenu = shared.noMenu;
    act.settings = shared.settings;
    return act;
}

}  // namespace

ParseResult ParseScenario(const std::string& name, const std::string& text) {
    ParseResult result;
    Scenario shared;
    shared.name = name;
    std::vector<Scenario>& acts = result.acts;
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    bool stepsStarted = false;
    Declared declared;
    while (std::getline(lines, line)) {
        ++lineNumber;
        std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == '#') continue;
        try {
            LineReader reader(Tokenize(trimmed));
            if (reader.TakeWord("act")) {
                std::string title = reader.QuotedText("the act's title");
                reader.RequireEnd();
                if (acts.empty() && !shared.steps.empty())
                    result.errors.push_back(name + ":" + std::to_string(lineNumber) +
                                            ": a scenario with acts keeps its steps in them: put an act line before the first step");
                acts.push_back(NewAct(shared, title));
                stepsStarted = false;
                declared = Declared{};   // every act plays in a fresh game
                continue;
            }
            Scenario& current = acts.empty() ? shared : acts.back();
            Step step;
            step.line = lineNumber;
            step.source = trimmed;
            LineKind kind = ParseLine(reader, current, step, lineNumber, declared);
            if (kind == LineKind::Setup && stepsStarted)
                throw std::runtime_error("seed, setting and no-menu set the run up and must come before the first step");
            if (kind == LineKind::Step) {
                stepsStarted = true;
                current.steps.push_back(step);
            }
        } catch (const std::exception& error) {
            result.errors.push_back(name + ":" + std::to_string(lineNumber) + ": " + error.what());
        }
    }
    if (acts.empty()) acts.push_back(std::move(shared));
    return result;
}

ParseResult LoadScenarioFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        ParseResult result;
        result.acts.push_back(Scenario{});
        result.acts.back().name = path;
        result.errors.push_back(path + ": cannot be read");
        return result;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return ParseScenario(FileName(path), text.str());
}

}  // namespace emu::sim
