#include "options.h"

#include "scenario.h"
#include "text_util.h"

namespace emu::sim {

namespace {

// Options that take a value; the value is the next argument or follows '='.
bool TakesValue(const std::string& name) {
    return name == "--seed" || name == "--mod" || name == "--data" || name == "--command-log" || name == "--trace" ||
           name == "--heap-log" || name == "--frame-ms" || name == "--language" || name == "--log" ||
           name == "--listen" || name == "--clock";
}

}  // namespace

std::string ApplyClock(Options& options, const std::string& value, const std::string& source) {
    // "2031-06-15", "2031-06-15 08:30" or "2031-06-15T08:30"; the time of day defaults to noon.
    const size_t separator = value.find_first_of(" T");
    const std::string date = value.substr(0, separator);
    const std::string time = separator == std::string::npos ? "12:00" : value.substr(separator + 1);
    int64_t seconds = 0;
    if (!ParseClock(date, time, seconds))
        return source + " is a date from 1970 on and an optional time of day, like 2031-06-15 08:30, got \"" + value +
               "\"";
    options.clock = seconds;
    return "";
}

namespace {

std::string ApplyValue(Options& options, const std::string& name, const std::string& value) {
    if (name == "--seed") {
        uint32_t seed = 0;
        if (!ParseUnsigned(value, seed)) return "--seed needs a whole number, got \"" + value + "\"";
        options.seed = seed;
    } else if (name == "--frame-ms") {
        uint32_t frameMs = 0;
        if (!ParseUnsigned(value, frameMs) || frameMs == 0 || frameMs > 1000)
            return "--frame-ms needs a whole number of milliseconds from 1 to 1000, got \"" + value + "\"";
        options.frameMs = frameMs;
    } else if (value.empty()) {
        return name + " needs a non-empty value";
    } else if (name == "--mod") {
        options.modPath = value;
    } else if (name == "--data") {
        options.dataRoot = value;
    } else if (name == "--command-log") {
        options.commandLogPath = value;
    } else if (name == "--trace") {
        options.tracePath = value;
    } else if (name == "--listen") {
        options.listenAddress = value;
    } else if (name == "--heap-log") {
        options.heapLogPath = value;
    } else if (name == "--log") {
        if (value == "all")
            options.logLines = LogLines::All;
        else if (value == "warnings")
            options.logLines = LogLines::Warnings;
        else if (value == "none")
            options.logLines = LogLines::None;
        else
            return "--log is all, warnings or none, got \"" + value + "\"";
    } else if (name == "--clock") {
        return ApplyClock(options, value, "--clock");
    } else if (name == "--language") {
        if (value != "pt-BR" && value != "en") return "--language is pt-BR or en, got \"" + value + "\"";
        options.language = value;
    }
    return "";
}

// Flags can only be switched on, so repeating one changes nothing and none can undo another. "-h"
// is the only short form; any other name that reaches the end is reported as unknown.
std::string ApplyFlag(Options& options, const std::string& name) {
    if (name == "--no-menu")
        options.noMenu = true;
    else if (name == "--quiet")
        options.quiet = true;
    else if (name == "--echo-log")
        options.echoLog = true;
    else if (name == "--keep-data")
        options.keepData = true;
    else if (name == "--demo")
        options.demo = true;
    else if (name == "--help" || name == "-h")
        options.help = true;
    else if (name == "--print-demo")
        options.printDemo = true;
    else if (name == "--list-conditions")
        options.listConditions = true;
    else
        return "unknown option " + name;
    return "";
}

}  // namespace

ParsedOptions ParseOptions(const std::vector<std::string>& arguments) {
    ParsedOptions parsed;
    Options& options = parsed.options;
    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string argument = arguments[i];
        // A lone "-" has fewer than two characters and is therefore taken as a scenario path, not
        // as an option. A path may stand before, between or after the options.
        if (argument.size() < 2 || argument[0] != '-') {
            if (!options.scenarioPath.empty()) {
                parsed.error = "only one scenario file can be run at a time (got \"" + options.scenarioPath +
                               "\" and \"" + argument + "\")";
                return parsed;
            }
            options.scenarioPath = argument;
            continue;
        }
        // This is tested before the '=' is split off, so only the bare word matches.
        // "--serve=8080" goes on to the code below and is answered with "--serve takes no value".
        if (argument == "--serve") {
            // The port is optional: a number right after the option is taken as the port.
            options.serve = true;
            uint32_t port = 0;
            // With "--serve 8080 a.scn" the port is 8080 and a.scn becomes the scenario. With
            // "--serve a.scn" the number fails to parse, servePort is left alone and the next turn
            // of the loop reads a.scn as the scenario. A scenario file named only with digits
            // therefore must not directly follow this option.
            if (i + 1 < arguments.size() && ParseUnsigned(arguments[i + 1], port)) {
                // The range is checked while the number still has 32 bits; cut down to 16 bits,
                // 70000 would turn into port 4464.
                if (port > 65535) {
                    parsed.error = "--serve needs a port from 0 to 65535, got \"" + arguments[i + 1] + "\"";
                    return parsed;
                }
                options.servePort = static_cast<uint16_t>(port);
                // Steps over the port, which would otherwise be read again as a scenario path.
                ++i;
            }
            continue;
        }
        std::string value;
        bool hasInlineValue = false;
        size_t equals = argument.find('=');
        // Only the first '=' separates, so "--data=a=b" gives the name "--data" and the value
        // "a=b". Arguments with a single dash are not split: "-h=1" stays whole and is unknown.
        if (argument.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = argument.substr(equals + 1);
            argument = argument.substr(0, equals);
            // Kept apart from the value itself, because "--mod=" has an inline value that is empty
            // and must not take the next argument instead.
            hasInlineValue = true;
        }
        if (TakesValue(argument)) {
            if (!hasInlineValue) {
                if (i + 1 >= arguments.size()) {
                    parsed.error = argument + " needs a value";
                    return parsed;
                }
                // The next argument is taken whatever it starts with, and the index moves past it
                // so that it is not read a second time.
                value = arguments[++i];
            }
            parsed.error = ApplyValue(options, argument, value);
        } else if (hasInlineValue) {
            parsed.error = argument + " takes no value";
        } else {
            parsed.error = ApplyFlag(options, argument);
        }
        // Options set before the mistake stay in the result next to the error. When an option that
        // takes a value is given twice without a mistake, the later one wins: "--seed 1 --seed 2"
        // leaves 2.
        if (!parsed.error.empty()) return parsed;
    }
    return parsed;
}

// The raw string is printed exactly as it stands, line breaks and indentation included. The
// defaults it names, such as the 33 ms frame step, are written out by hand, so they have to be
// changed together with the initialisers in Options.
std::string UsageText() {
    return R"(Usage: corvane-sim [SCENARIO.scn | FOLDER] [options]

Boots the stand-in platform (loader, game, menu library, log), loads the mod library and plays it
frame by frame. Without a scenario file it plays the bundled demo, four acts each in a fresh game:
a patrol with a traffic stop to the station, a driver who flees, backup joining a chase, and a
dispatch call to an ATM robbery. A folder plays every .scn file directly in it, each in a fresh
process, and prints one result line per file (with the failures of those that did not pass).

Options:
  --seed N             seed of the emulated world (the streets' people and traffic) and of the
                       C library's rand(), which the mod draws from (default: the scenario's, else
                       1); a scenario's "random seed" step sets rand() again where its story needs
                       fixed draws: the bundled demo does so before each stop, so any seed changes
                       its patrol but not how its stops end
  --mod PATH           the mod library to load (default: libCorvaneTrell_64.so next to corvane-sim)
  --data DIR           use DIR as the game's data root as it is (default: a fresh temporary root
                       holding a copy of the repository's mod folder)
  --command-log FILE   write one line per script command the game executed:
                       frame, opcode, name, decoded arguments, command bytes in hex
  --trace FILE         write the timeline events as JSON lines (with --serve: replay that trace)
  --heap-log FILE      write a line once a minute of game time and at the end: game seconds, the
                       mod's live heap (bytes, blocks; what it allocated in its calls and did not
                       free), the simulator's resident kB, tracked and existing peds and vehicles
  --frame-ms N         frame step in milliseconds (default 33)
  --clock DATE[ TIME]  the device's clock at the start of a scenario that sets none with its own
                       "clock" line, e.g. 2031-06-15 or "1999-12-31 23:30" (default: the real
                       clock; the environment variable CORVANE_SIM_CLOCK does the same, the option
                       wins)
  --language CODE      language of the menu library's texts: pt-BR (default) or en; wins over a
                       scenario's "language" line
  --log WHICH          the mod's log lines the timeline prints: warnings (default: warnings and
                       errors, with a count of all in the summary), all or none; the trace and
                       the scenario's log checks always have every line
  --no-menu            run without the menu library
  --quiet              print only failures and the summary
  --echo-log           also echo every raw log line to stderr
  --keep-data          keep the temporary data root after the run
  --print-demo         print the bundled demo's scenario with the line numbers its reports use
  --list-conditions    print how every condition of the scenario language is written
  --serve [PORT]       play in the browser view: serves a page on 127.0.0.1:PORT (default: a
                       free port, printed at start) showing the phone screen, the map and the
                       timeline, with controls; without a scenario file the officer is on free
                       patrol and the page's clicks drive him
  --demo               play the bundled demo (what runs without a scenario file, except with --serve)
  --listen ADDRESS     the address the view listens on (default 127.0.0.1, this machine only;
                       whoever reaches another address can drive the run)
  --help               show this text

Exit status: 0 when the run completed and every expectation held; 1 when an expectation failed or
the game or menu library reported a protocol or diagnostic error; 2 for a bad command line, a path
that is no scenario file, a scenario with a mistake or without a step, or a mod that cannot be
loaded; 3 when the mod crashed. A folder's run exits with the worst status of its files.
)";
}

}  // namespace emu::sim
