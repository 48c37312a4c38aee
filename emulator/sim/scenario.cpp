#include "scenario.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "condition_table.h"
#include "scenario_reader.h"
#include "text_util.h"

namespace emu::sim {

namespace {

// Cuts the condition out of the raw line instead of rebuilding it from tokens, so reports show it
// as it was typed. With "until", the line "wait until X within 10s" gives "X within 10s". The cut
// is made after the first occurrence of the keyword; a line without it comes back whole, trimmed.
std::string ConditionSource(const std::string& line, const char* keyword) {
    std::string rest = Trim(line);
    size_t start = rest.find(keyword);
    if (start != std::string::npos) rest = Trim(rest.substr(start + std::string(keyword).size()));
    return rest;
}

// ... as NAME: names the ped or vehicle a finder found, for the lines after it.
void ParseBinding(LineReader& reader, Step& step, Declared& declared) {
    // The binding is optional. Any other word is left unread, and RequireEnd in ParseLine then
    // rejects it.
    if (!reader.TakeWord("as")) return;
    // Reads condition.row, so ParseCondition must have filled the condition before this runs. A
    // negated condition holds when nothing is found, which leaves nothing to name.
    if (!step.condition.row->finds || step.condition.negated)
        throw std::runtime_error(
            "only a condition that finds a ped or vehicle (ped ..., vehicle ...) can name what it found");
    step.bindAs = NewName(reader, "a name for what was found");
    if (declared.Knows(step.bindAs)) throw std::runtime_error(step.bindAs + " names something already");
    step.condition.filter.unnamedOnly = true;
    const std::string binding = " as " + step.bindAs;
    std::string& source = step.condition.source;
    // After "expect" the source still ends in the binding: "X as thief" is cut by the 9 characters
    // of " as thief" to "X". After "wait until" the binding follows the time-out and was already
    // cut off with it, so the comparison fails and the source stays as it is. The size test keeps
    // the subtraction from wrapping around and the result from being empty.
    if (source.size() > binding.size() && source.compare(source.size() - binding.size(), binding.size(), binding) == 0)
        source.resize(source.size() - binding.size());
    (step.condition.filter.vehicles ? declared.vehicles : declared.peds).insert(step.bindAs);
}

// Tells three forms apart by looking one word ahead: "until" with a condition and a time-out, a
// whole number followed by "frames" or "frame", and otherwise a plain duration. step.source must
// be set beforehand, since the condition's text is taken from it.
void ParseWait(LineReader& reader, Step& step, Declared& declared) {
    if (reader.TakeWord("until")) {
        step.kind = StepKind::WaitUntil;
        step.condition = ParseCondition(reader, declared);
        reader.RequireWord("within");
        step.durationMs = reader.Duration();
        std::string source = ConditionSource(step.source, "until");
        // Searches from the end because a condition can hold a "within" of its own for a distance.
        // "X within 3 within 10s" must become "X within 3", where a search from the front would
        // leave just "X".
        size_t within = source.rfind(" within ");
        step.condition.source = within == std::string::npos ? source : source.substr(0, within);
        ParseBinding(reader, step, declared);
        return;
    }
    if (reader.AtEnd()) throw std::runtime_error("expected a duration, \"N frames\" or \"until\" after \"wait\"");
    std::string amount = reader.Word("a duration");
    uint32_t frames = 0;
    // The second word is tried only if the first is an unsigned number. "30 frames" waits for
    // frames, while a number with no such word after it goes on to be read as a duration.
    if (ParseUnsigned(amount, frames) && (reader.TakeWord("frames") || reader.TakeWord("frame"))) {
        step.kind = StepKind::WaitFrames;
        step.frames = frames;
        return;
    }
    // The word has already been taken from the reader, so it is wrapped in a reader of its own.
    // That way this duration is read by the same Duration() as the time-out of "wait until".
    LineReader durationReader({Token{amount, false}});
    step.kind = StepKind::WaitTime;
    step.durationMs = durationReader.Duration();
}

constexpr int kPlayerDrivingSpeed = 15;         // metres per second
constexpr float kPlayerFollowDistance = 10.0f;  // metres, centre to centre

// Tries the verbs one after another, and each branch that matches returns. "enters" comes last, so
// its failed test is also where an unknown verb is reported. A new verb needs its branch above
// that test and its name in the message. This parser declares no names, hence the const.
void ParsePlayerStep(LineReader& reader, Step& step, const Declared& declared) {
    if (reader.TakeWord("at")) {
        step.kind = StepKind::PlayerAt;
        step.x = reader.Float("the x coordinate");
        step.y = reader.Float("the y coordinate");
        step.z = reader.Float("the z coordinate");
        if (reader.TakeWord("heading")) step.heading = reader.Float("the heading");
        return;
    }
    // Peeking leaves the verb unread, so the TakeWord below can both consume "runs" and set the
    // flag. If it was not "runs", RequireWord consumes "walks".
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
        // Checked after the optional override, so one test covers both the default of 15 and a
        // written speed; 0 is refused too.
        if (step.amount <= 0) throw std::runtime_error("the speed is a positive number of metres per second");
        return;
    }
    if (reader.TakeWord("follows")) {
        step.kind = StepKind::PlayerFollows;
        step.text = reader.Word("a vehicle name");
        RequireVehicle(declared, step.text);
        step.x = kPlayerFollowDistance;
        if (reader.TakeWord("at")) step.x = reader.Float("the distance in metres");
        // Written as a negated comparison so that NaN is refused along with zero and negative
        // distances; "x <= 0" would let NaN through.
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
        // Shares its kind with "aims at" and differs from it in the empty text alone, so text must
        // stay unset here.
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
    if (reader.TakeWord("shoots")) {
        step.kind = StepKind::PlayerShoots;
        step.text = reader.Word("a ped or vehicle name");
        RequireEntity(declared, step.text);
        if (step.text == "player") throw std::runtime_error("the player cannot shoot himself");
        step.amount = 1;
        // Without a count there is one shot. Anything after the name has to be a number followed
        // by "times", as in "shoots NAME 3 times".
        if (!reader.AtEnd()) {
            step.amount = reader.Int("the number of shots");
            reader.RequireWord("times");
            if (step.amount < 1) throw std::runtime_error("the player shoots at least once");
        }
        return;
    }
    if (reader.TakeWord("leaves")) {
        reader.RequireWord("vehicle");
        step.kind = StepKind::PlayerLeavesVehicle;
        return;
    }
    if (!reader.TakeWord("enters"))
        throw std::runtime_error(
            "expected \"at\", \"walks to\", \"walks behind\", \"runs to\", \"drives to\", \"follows\", \"aims at\", "
            "\"stops aiming\", \"gets weapon\","
            " \"shoots\", \"leaves vehicle\" or \"enters\" after \"player\"" +
            reader.Found());
    // With no "seat" the number keeps its default of 0, which is the driver's seat.
    step.kind = StepKind::PlayerIntoVehicle;
    step.text = reader.Word("a vehicle name");
    if (reader.TakeWord("seat")) {
        step.number = reader.Int("the seat");
        if (step.number < 0) throw std::runtime_error("the seat is 0 (driver) or a passenger seat from 1");
    }
}

// Keeps the order in which the ids are written, because ParseSpawn numbers the passengers by
// position: "7,19" makes 7 passenger 1 and 19 passenger 2.
std::vector<int> ParseModelList(const std::string& text) {
    std::vector<int> models;
    size_t start = 0;
    // The bound includes the size itself, so that empty text, or text ending in a comma, still
    // hands an empty part to ParseInt instead of ending the loop quietly. substr allows a start
    // equal to the size and returns an empty string.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        int model = 0;
        if (!ParseInt(part, model))
            throw std::runtime_error("passengers are model ids separated by commas, got \"" + text + "\"");
        models.push_back(model);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return models;
}

// The optional parts are read in one fixed order: heading, driver, passengers, name. Without "as"
// the name is "pedestrian" or "vehicle", so a second unnamed spawn of the same kind gets the same
// name as the first.
void ParseSpawn(LineReader& reader, Step& step, Declared& declared) {
    const bool ped = reader.TakeWord("ped");
    if (!ped && !reader.TakeWord("vehicle"))
        throw std::runtime_error("expected \"ped\" or \"vehicle\" after \"spawn\"" + reader.Found());
    step.kind = ped ? StepKind::SpawnPed : StepKind::SpawnVehicle;
    step.number = reader.Int(ped ? "the ped model id" : "the vehicle model id");
    reader.RequireWord("at");
    ParsePosition(reader, step.x, step.y, step.z);
    if (reader.TakeWord("heading")) step.heading = reader.Float("the heading");
    // For a ped this word stays unread, so "spawn ped ... driver 7" ends in an error rather than
    // having the driver ignored.
    if (!ped && reader.TakeWord("driver")) step.driverModel = reader.Int("the driver's model id");
    if (!ped && reader.TakeWord("passengers"))
        step.passengerModels = ParseModelList(reader.Word("the passengers' model ids"));
    step.text = ped ? "pedestrian" : "vehicle";
    if (reader.TakeWord("as")) step.text = NewName(reader, ped ? "a name for the ped" : "a name for the vehicle");
    if (ped) {
        declared.peds.insert(step.text);
        return;
    }
    declared.vehicles.insert(step.text);
    // The people inside a vehicle are declared under names derived from its own, so later lines
    // can refer to them. A vehicle "car" with a driver and two passengers declares car.driver,
    // car.passenger1 and car.passenger2. Passengers count from 1 because seat 0 is the driver's.
    if (step.driverModel) declared.peds.insert(step.text + ".driver");
    for (size_t seat = 1; seat <= step.passengerModels.size(); ++seat)
        declared.peds.insert(step.text + ".passenger" + std::to_string(seat));
}

// Says which output ParseLine filled. ParseScenario uses it to keep set-up ahead of steps, and
// ParseStepLine to refuse set-up.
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
    if (keyword == "language") {
        scenario.language = reader.Word("a language code");
        if (scenario.language != "pt-BR" && scenario.language != "en")
            throw std::runtime_error("the language is pt-BR or en, got \"" + scenario.language + "\"");
        reader.RequireEnd();
        return LineKind::Setup;
    }
    if (keyword == "clock") {
        const std::string date = reader.Word("a date such as 2026-03-15");
        const std::string time = reader.AtEnd() ? "12:00" : reader.Word("a time such as 08:30");
        int64_t seconds = 0;
        if (!ParseClock(date, time, seconds))
            throw std::runtime_error("the clock is a date and an optional time of day, like 2026-03-15 08:30, got \"" +
                                     date + " " + time + "\"");
        scenario.clock = seconds;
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
        // `never`: requests never arrive (on = false); `model M`: of that model alone (number).
        step.on = !reader.TakeWord("never");
        if (step.on) step.frames = reader.Unsigned("the number of frames or never");
        if (reader.TakeWord("model")) {
            step.number = static_cast<int>(reader.Unsigned("a model id"));
        } else if (!step.on) {
            throw std::runtime_error("model-latency never needs the model that never arrives: model M");
        }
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
    } else if ((keyword == "accept" || keyword == "reject") && reader.TakeWord("callout")) {
        step.kind = StepKind::AnswerCallout;
        step.text = keyword == "accept" ? "accept" : "cancel";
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
    } else if (keyword == "choose") {
        step.kind = StepKind::ChooseOption;
        step.option = reader.QuotedText("the option's label");
        reader.RequireWord("in");
        step.text = reader.QuotedText("the selector's label");
    } else if (keyword == "click") {
        reader.RequireWord("element");
        step.kind = StepKind::ClickElement;
        step.text = reader.Word("an element name");
    } else if (keyword == "expect") {
        step.kind = StepKind::Expect;
        step.condition = ParseCondition(reader, declared);
        step.condition.source = ConditionSource(step.source, "expect");
        ParseBinding(reader, step, declared);
    } else if (keyword == "remove" || keyword == "release") {
        step.kind = keyword == "remove" ? StepKind::Remove : StepKind::Release;
        step.text = reader.Word("a ped or vehicle name");
        RequireEntity(declared, step.text);
        if (step.text == "player") throw std::runtime_error("the player cannot be " + keyword + "d");
    } else if (keyword == "damage") {
        step.kind = StepKind::Damage;
        step.text = reader.Word("a ped or vehicle name");
        RequireEntity(declared, step.text);
        reader.RequireWord("by");
        step.amount = reader.Int("the health it loses");
        if (step.amount < 1) throw std::runtime_error("the damage is a positive amount of health");
    } else if (keyword == "random") {
        reader.RequireWord("seed");
        step.kind = StepKind::RandomSeed;
        uint32_t seed = reader.Unsigned("the seed");
        step.number = static_cast<int>(seed);
    } else if (keyword == "keep") {
        step.kind = StepKind::Keep;
        step.condition.value = ParseValue(reader, declared);
        reader.RequireWord("as");
        step.text = reader.Word("a name for the value");
        declared.kept.insert(step.text);
    } else if (keyword == "note") {
        step.kind = StepKind::Note;
        step.text = reader.QuotedText("the note");
    } else {
        throw std::runtime_error("unknown step \"" + keyword + "\"");
    }
    reader.RequireEnd();
    return LineKind::Step;
}

// An act starts with the set-up written before the first act line, which every act shares.
Scenario NewAct(const Scenario& shared, std::string title) {
    // Copies field by field and leaves the steps out. A new set-up field has to be added here too,
    // or acts would lose the shared value. An act's own lines then replace its copy of the seed,
    // language or clock, while its settings are appended after the shared ones.
    Scenario act;
    act.name = shared.name;
    act.actTitle = std::move(title);
    act.seed = shared.seed;
    act.noMenu = shared.noMenu;
    act.language = shared.language;
    act.clock = shared.clock;
    act.settings = shared.settings;
    return act;
}

// A scenario that plays nothing would pass without having checked anything.
void RequireSteps(ParseResult& result) {
    // Stays quiet when there are errors already: the step that seems to be missing may be the line
    // that failed to parse.
    if (!result.errors.empty()) return;
    const std::vector<Scenario>& acts = result.acts;
    if (acts.size() == 1 && acts.front().steps.empty()) {
        result.errors.push_back(acts.front().name + ": the scenario has no step");
        return;
    }
    for (size_t index = 0; acts.size() > 1 && index < acts.size(); ++index)
        if (acts[index].steps.empty())
            result.errors.push_back(acts[index].name + ": act " + std::to_string(index + 1) + " \"" +
                                    acts[index].actTitle + "\" has no step");
}

}  // namespace

namespace {

// Reads a field of fixed width and accepts digits alone, so signs and spaces fail. On failure
// value may hold a partial number and must not be used. There is no overflow check; the callers
// here ask for at most four digits.
bool ParseDigits(const std::string& text, size_t from, size_t count, int& value) {
    if (from + count > text.size()) return false;
    value = 0;
    for (size_t i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int year, int month, int day) {
    // Counts years from March, which puts the leap day at the very end of a year. January and
    // February therefore belong to the year before.
    year -= month <= 2 ? 1 : 0;
    // Integer division truncates toward zero, so negative years are shifted first to round down to
    // the right 400-year block.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    // With March as month 0, (153 * m + 2) / 5 is the number of days before month m: April is m =
    // 1 and gives 155 / 5 = 31.
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // A block of 400 years has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    // For 1970-01-01 itself the year becomes 1969, era 4, yearOfEra 369 and dayOfYear 306, so
    // dayOfEra is 135080 and 584388 + 135080 - 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}

}  // namespace

// "2026-03-15" and "08:30" as seconds since 1970 (UTC); false for a date or time that does not exist.
bool ParseClock(const std::string& date, const std::string& time, int64_t& seconds) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    // The length is tested first, which makes the fixed positions below valid to index. It also
    // demands leading zeros: "8:30" has four characters and fails the matching test on the time.
    if (date.size() != 10 || date[4] != '-' || date[7] != '-' || !ParseDigits(date, 0, 4, year) ||
        !ParseDigits(date, 5, 2, month) || !ParseDigits(date, 8, 2, day))
        return false;
    if (time.size() != 5 || time[2] != ':' || !ParseDigits(time, 0, 2, hour) || !ParseDigits(time, 3, 2, minute))
        return false;
    // February has 29 here, and the leap year test below takes that day away again where needed:
    // 2100 divides by 100 but not by 400, so 2100-02-29 is refused.
    static const int kDaysInMonth[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The month's range must be tested before it is used as an index into the table; the
    // short-circuit order guarantees that.
    if (year < 1970 || month < 1 || month > 12 || day < 1 || day > kDaysInMonth[month - 1] ||
        (month == 2 && day == 29 && !leap))
        return false;
    if (hour > 23 || minute > 59) return false;
    // DaysFromCivil returns 64 bits, so the product does not overflow for late dates. 2026-03-15
    // 08:30 is day 20527, giving 20527 * 86400 + 30600 = 1773563400. seconds is written on success
    // alone.
    seconds = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60;
    return true;
}

// Collects errors rather than stopping at the first one. The acts are returned even when there are
// errors, without the steps that failed, so a caller has to look at errors before playing
// anything.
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
        // Counted before blank lines and comments are skipped, so the number matches the line in
        // the file.
        ++lineNumber;
        std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == '#') continue;
        try {
            LineReader reader(Tokenize(trimmed));
            if (reader.TakeWord("act")) {
                std::string title = reader.QuotedText("the act's title");
                reader.RequireEnd();
                // Recorded rather than thrown, so the act is still opened and the lines below are
                // parsed in it. NewAct does not carry the early steps over.
                if (acts.empty() && !shared.steps.empty())
                    result.errors.push_back(
                        name + ":" + std::to_string(lineNumber) +
                        ": a scenario with acts keeps its steps in them: put an act line before the first step");
                acts.push_back(NewAct(shared, title));
                // Lets the new act begin with set-up lines of its own.
                stepsStarted = false;
                declared = Declared{};  // every act plays in a fresh game
                continue;
            }
            // Looked up afresh for each line, because adding an act can move the vector's elements
            // and leave an older reference dangling.
            Scenario& current = acts.empty() ? shared : acts.back();
            Step step;
            step.line = lineNumber;
            step.source = trimmed;
            LineKind kind = ParseLine(reader, current, step, lineNumber, declared);
            // The kind is known only after parsing, so the set-up has already been written to the
            // act by now; it is the recorded error that marks the script as bad.
            if (kind == LineKind::Setup && stepsStarted)
                throw std::runtime_error(
                    "seed, setting, no-menu, language and clock set the run up and must come before the first step");
            if (kind == LineKind::Step) {
                stepsStarted = true;
                current.steps.push_back(step);
            }
        } catch (const std::exception& error) {
            result.errors.push_back(name + ":" + std::to_string(lineNumber) + ": " + error.what());
        }
    }
    // Without any act line the shared scenario itself becomes the single act. This keeps acts from
    // being empty, which RequireSteps and the callers of ParseScenario rely on.
    if (acts.empty()) acts.push_back(std::move(shared));
    RequireSteps(result);
    return result;
}

// The scratch scenario exists to receive a set-up value and is thrown away with it. The step keeps
// line number 0, as it belongs to no file.
Step ParseStepLine(const std::string& line, Declared& declared) {
    Scenario scratch;
    Step step;
    step.source = Trim(line);
    LineReader reader(Tokenize(step.source));
    // "act" is peeked at first because ParseLine does not know that word and would report an
    // unknown step instead of a set-up line.
    if (reader.PeekWord("act") || ParseLine(reader, scratch, step, 0, declared) == LineKind::Setup)
        throw std::runtime_error("\"" + step.source + "\" sets a run up; only steps can be played one by one");
    return step;
}

ParseResult LoadScenarioFile(const std::string& path) {
    // Builds a result that still holds one act, empty and named after the path, so the rule of at
    // least one act also holds for a file that was not parsed.
    auto cannotRun = [&](const std::string& why) {
        ParseResult result;
        result.acts.push_back(Scenario{});
        result.acts.back().name = path;
        result.errors.push_back(path + ": " + why);
        return result;
    };
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    // On some platforms a folder can be opened as a stream and would read as empty text, so it is
    // turned away here with a clearer message. A missing path passes this test and is reported
    // when opening fails. The error_code form of status keeps filesystem errors from being thrown.
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        return cannotRun("is not a scenario file (a scenario is a text file; a folder runs every .scn file in it)");
    std::ifstream file(path, std::ios::binary);
    if (!file) return cannotRun("cannot be read");
    std::ostringstream text;
    text << file.rdbuf();
    return ParseScenario(FileName(path), text.str());
}

}  // namespace emu::sim
