#include "callouts/callout_files.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <utility>
#include <vector>

#include "callouts/callouts.h"
#include "host/logger.h"
#include "settings/ini_reader_writer.h"
#include "settings/load_report.h"
#include "settings/mod_data.h"
#include "support/partners.h"

namespace {

namespace fs = std::filesystem;

const char* const kFolder = "callouts";
const char* const kSuspectSection = "suspect_";
const char* const kPointKey = "point_";
const int kMaxSuspectsPerSection = 10;
const int kMaxSuspects = 20;
const int kMaxPassengers = 3;
const int kMaxPoints = 100;
const double kMaxCoordinate = 100000.0;
const int kMaxTextMs = 60000;

const std::set<std::string> kCalloutKeys = {"text", "text_pt-BR", "text_en", "clip", "clip_folder"};
const std::set<std::string> kMessageKeys = {"text", "text_pt-BR", "text_en", "time_ms"};
const std::set<std::string> kPlaceKeys = {"at", "nearest", "road_within", "arrival_radius", "explosion"};
const std::set<std::string> kSuspectKeys = {
    "count",    "model", "ped_type",         "at",           "spawn_radius", "weapon",         "ammo",   "health",
    "criminal", "blip",  "surrender_chance", "fight_chance", "items_flag",   "release_within", "attacks"};
const std::set<std::string> kVehicleKeys = {"model", "stolen", "blip", "drives_off"};

// A whole number after the prefix, or 0: "suspect_2" gives 2.
int NumberAfter(const std::string& text, const std::string& prefix) {
    if (text.compare(0, prefix.size(), prefix) != 0 || text.size() == prefix.size() || text.size() > prefix.size() + 3)
        return 0;
    int number = 0;
    for (size_t i = prefix.size(); i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return 0;
        number = number * 10 + (text[i] - '0');
    }
    return number;
}

bool IsPointKey(const std::string& key) {
    for (const char* axis : {"_x", "_y", "_z"}) {
        const size_t length = key.size();
        if (length > 2 && key.compare(length - 2, 2, axis) == 0 &&
            NumberAfter(key.substr(0, length - 2), kPointKey) > 0)
            return true;
    }
    return false;
}

class CalloutFileReader {
public:
    CalloutFileReader(const std::string& fileName, const IniReaderWriter& ini, LoadReport& report)
        : m_ini(ini), m_report(report) {
        m_call.fileName = fileName;
    }

    std::optional<CalloutDefinition> Read() {
        ReportUnknownKeys();
        ReadAnnouncement();
        ReadPlace();
        m_call.onAccept = ReadMessage("accept", 3000);
        m_call.onArrival = ReadMessage("arrival", 4000);
        ReadVehicle();
        ReadSuspects();
        CheckSeats();
        CheckFights();
        return Usable() ? std::optional<CalloutDefinition>(std::move(m_call)) : std::nullopt;
    }

private:
    bool Has(const std::string& section, const std::string& key) const { return m_ini.HasKey(section, key); }
    std::string Text(const std::string& section, const std::string& key) const { return m_ini.Get(section, key, ""); }

    void ReportUnknownKeys() {
        std::vector<std::string> names;
        for (const auto& section : m_ini.Sections()) names.push_back(section.first);
        // The map has no order of its own; the report has one.
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            const std::set<std::string>* known = KnownKeys(name);
            if (known == nullptr) {
                m_report.AddFormat("[%s] is not a section of a call, ignored", name.c_str());
                continue;
            }
            for (const auto& pair : m_ini.Sections().at(name)) {
                if (known->count(pair.first) == 0 && !(name == "place" && IsPointKey(pair.first)))
                    m_report.AddFormat("%s in [%s] is not a key of a call, ignored", pair.first.c_str(), name.c_str());
            }
        }
    }

    static const std::set<std::string>* KnownKeys(const std::string& section) {
        if (section == "callout") return &kCalloutKeys;
        if (section == "accept" || section == "arrival") return &kMessageKeys;
        if (section == "place") return &kPlaceKeys;
        if (section == "vehicle") return &kVehicleKeys;
        if (NumberAfter(section, kSuspectSection) > 0) return &kSuspectKeys;
        return nullptr;
    }

    CalloutText ReadText(const std::string& section) const {
        CalloutText text;
        text.key = Text(section, "text");
        text.portuguese = Text(section, "text_pt-BR");
        text.english = Text(section, "text_en");
        return text;
    }

    // A path inside the assets folder: nothing absolute and no way up out of it.
    std::string ReadAssetPath(const std::string& key) {
        const std::string path = Text("callout", key);
        if (path.empty()) return path;
        const fs::path relative(path);
        const bool climbs =
            std::any_of(relative.begin(), relative.end(), [](const fs::path& part) { return part == ".."; });
        if (relative.is_absolute() || climbs) {
            m_report.AddFormat("%s = \"%s\" is not a path inside the assets folder, no clips from it", key.c_str(),
                               path.c_str());
            return std::string();
        }
        return path;
    }

    void ReadAnnouncement() {
        m_call.announcement = ReadText("callout");
        m_call.clip = ReadAssetPath("clip");
        m_call.clipFolder = ReadAssetPath("clip_folder");
    }

    CalloutText ReadMessage(const std::string& section, int defaultMs) {
        CalloutText text = ReadText(section);
        text.timeMs = m_report.ReadInt(m_ini, section, "time_ms", defaultMs, 0, kMaxTextMs);
        return text;
    }

    void ReadPlace() {
        const std::string at = Has("place", "at") ? Text("place", "at") : "road";
        if (at == "atm") {
            m_call.place = CalloutPlace::ATMs;
        } else if (at == "drug_spot") {
            m_call.place = CalloutPlace::DrugSpots;
        } else if (at == "road") {
            m_call.place = CalloutPlace::Road;
        } else if (at == "points") {
            m_call.place = CalloutPlace::Points;
        } else {
            m_report.AddFormat("at = \"%s\" in [place] is none of atm, drug_spot, road, points", at.c_str());
            m_placeUnknown = true;
        }
        m_call.nearest = m_report.ReadInt(m_ini, "place", "nearest", 3, 1, kMaxPoints);
        m_call.roadWithin = m_report.ReadInt(m_ini, "place", "road_within", 800, 0, 3000);
        m_call.arrivalRadius =
            static_cast<float>(m_report.ReadDouble(m_ini, "place", "arrival_radius", 150.0, 1.0, 3000.0));
        m_call.explosion = m_report.ReadBool(m_ini, "place", "explosion", false);
        ReadPoints();
    }

    void ReadPoints() {
        for (int n = 1; n <= kMaxPoints; ++n) {
            const std::string key = kPointKey + std::to_string(n);
            const bool any = Has("place", key + "_x") || Has("place", key + "_y") || Has("place", key + "_z");
            if (!any) break;
            if (!(Has("place", key + "_x") && Has("place", key + "_y") && Has("place", key + "_z"))) {
                m_report.AddFormat("%s_x, _y or _z missing in [place], the point is left out", key.c_str());
                continue;
            }
            m_call.points.emplace_back(static_cast<float>(Coordinate(key + "_x")),
                                       static_cast<float>(Coordinate(key + "_y")),
                                       static_cast<float>(Coordinate(key + "_z")));
        }
        if (m_call.place != CalloutPlace::Points && !m_call.points.empty())
            m_report.Add("the points in [place] are used only with at = points");
    }

    double Coordinate(const std::string& key) {
        return m_report.ReadDouble(m_ini, "place", key, 0.0, -kMaxCoordinate, kMaxCoordinate);
    }

    // A model number, or the word that draws it from one of the mod's lists.
    int ReadModel(const std::string& section, const char* listWord, int listValue) {
        if (!Has(section, "model")) return listValue;
        const std::string text = Text(section, "model");
        if (text == listWord) return listValue;
        int32_t model = 0;
        if (!IniReaderWriter::ParseInt(text, model)) {
            m_report.AddFormat("model = \"%s\" in [%s] is neither a model number nor %s, %s used", text.c_str(),
                               section.c_str(), listWord, listWord);
            return listValue;
        }
        return m_report.ReadInt(m_ini, section, "model", listValue, 0, 20000);
    }

    void ReadVehicle() {
        if (m_ini.Sections().count("vehicle") == 0) return;
        CalloutVehicle& vehicle = m_call.vehicle;
        vehicle.present = true;
        vehicle.model = ReadModel("vehicle", "stolen_vehicles", CalloutVehicle::kStolenVehicles);
        vehicle.stolen = m_report.ReadBool(m_ini, "vehicle", "stolen", true);
        vehicle.blip = m_report.ReadBool(m_ini, "vehicle", "blip", true);
        vehicle.drivesOff = m_report.ReadBool(m_ini, "vehicle", "drives_off", true);
    }

    SuspectPlacement ReadPlacement(const std::string& section) {
        const std::string at = Has(section, "at") ? Text(section, "at") : "pavement";
        if (at == "place") return SuspectPlacement::AtPlace;
        if (at == "driver") return SuspectPlacement::Driver;
        if (at == "passenger") return SuspectPlacement::Passenger;
        if (at != "pavement")
            m_report.AddFormat("at = \"%s\" in [%s] is none of pavement, place, driver, passenger; pavement used",
                               at.c_str(), section.c_str());
        return SuspectPlacement::Pavement;
    }

    void ReadWeapon(const std::string& section, CalloutSuspect& suspect) {
        suspect.weapon = m_report.ReadInt(m_ini, section, "weapon", 0, 0, 46);
        suspect.ammo = m_report.ReadInt(m_ini, section, "ammo", 100, 1, 99999);
        if (suspect.weapon == 0) return;
        const auto known = std::find_if(g_weaponList.begin(), g_weaponList.end(),
                                        [&suspect](const PartnerWeapon& w) { return w.weaponId == suspect.weapon; });
        if (known == g_weaponList.end()) {
            m_report.AddFormat("weapon = %d in [%s] is not a firearm the mod knows (22 to 38), no weapon",
                               suspect.weapon, section.c_str());
            suspect.weapon = 0;
            return;
        }
        suspect.weaponModel = known->modelId;
    }

    CalloutSuspect ReadSuspect(const std::string& section) {
        CalloutSuspect suspect;
        suspect.count = m_report.ReadInt(m_ini, section, "count", 1, 1, kMaxSuspectsPerSection);
        suspect.model = ReadModel(section, "criminal_skins", CalloutSuspect::kCriminalSkins);
        suspect.pedType = m_report.ReadInt(m_ini, section, "ped_type", 4, 0, 31);
        suspect.placement = ReadPlacement(section);
        suspect.spawnRadius = static_cast<float>(m_report.ReadDouble(m_ini, section, "spawn_radius", 10.0, 0.0, 200.0));
        ReadWeapon(section, suspect);
        suspect.health = m_report.ReadInt(m_ini, section, "health", CalloutSuspect::kUnchanged, 1, 100000);
        suspect.surrenderChance = m_report.ReadDouble(m_ini, section, "surrender_chance", -1.0, 0.0, 1.0);
        suspect.fightChance = m_report.ReadDouble(m_ini, section, "fight_chance", -1.0, 0.0, 1.0);
        suspect.onCriminalsList = m_report.ReadBool(m_ini, section, "criminal", true);
        suspect.blip = m_report.ReadBool(m_ini, section, "blip", true);
        suspect.itemsFlag = Text(section, "items_flag");
        suspect.releaseWithin =
            static_cast<float>(m_report.ReadDouble(m_ini, section, "release_within", 0.0, 0.0, 500.0));
        suspect.attacks = m_report.ReadInt(m_ini, section, "attacks", 0, 0, 999);
        return suspect;
    }

    void ReadSuspects() {
        std::vector<std::pair<int, std::string>> sections;
        for (const auto& section : m_ini.Sections()) {
            const int number = NumberAfter(section.first, kSuspectSection);
            if (number > 0) sections.emplace_back(number, section.first);
        }
        std::sort(sections.begin(), sections.end());
        int total = 0;
        for (const auto& [number, name] : sections) {
            CalloutSuspect suspect = ReadSuspect(name);
            if (total + suspect.count > kMaxSuspects) {
                m_report.AddFormat("[%s] makes more than %d suspects, left out", name.c_str(), kMaxSuspects);
                continue;
            }
            total += suspect.count;
            m_sectionNumbers.push_back(number);
            m_call.suspects.push_back(suspect);
        }
    }

    // Seats need the vehicle; one driver, and the passengers the seats can hold.
    void CheckSeats() {
        bool hasDriver = false;
        int passengers = 0;
        for (size_t i = 0; i < m_call.suspects.size(); ++i) {
            CalloutSuspect& suspect = m_call.suspects[i];
            const std::string section = kSuspectSection + std::to_string(m_sectionNumbers[i]);
            if (suspect.placement == SuspectPlacement::Pavement || suspect.placement == SuspectPlacement::AtPlace)
                continue;
            if (!m_call.vehicle.present) {
                m_report.AddFormat("at in [%s] needs a [vehicle], pavement used", section.c_str());
                suspect.placement = SuspectPlacement::Pavement;
            } else if (suspect.placement == SuspectPlacement::Driver && (hasDriver || suspect.count > 1)) {
                m_report.AddFormat("at = driver in [%s]: one driver only, pavement used", section.c_str());
                suspect.placement = SuspectPlacement::Pavement;
            } else if (suspect.placement == SuspectPlacement::Passenger &&
                       passengers + suspect.count > kMaxPassengers) {
                m_report.AddFormat("at = passenger in [%s]: %d passengers at most, pavement used", section.c_str(),
                                   kMaxPassengers);
                suspect.placement = SuspectPlacement::Pavement;
            } else if (suspect.placement == SuspectPlacement::Driver) {
                hasDriver = true;
            } else {
                passengers += suspect.count;
            }
        }
    }

    // "attacks" names a suspect section by its number; kept as its place in the list.
    void CheckFights() {
        for (size_t i = 0; i < m_call.suspects.size(); ++i) {
            CalloutSuspect& suspect = m_call.suspects[i];
            if (suspect.attacks == 0) continue;
            const auto target = std::find(m_sectionNumbers.begin(), m_sectionNumbers.end(), suspect.attacks);
            if (target == m_sectionNumbers.end() || static_cast<size_t>(target - m_sectionNumbers.begin()) == i) {
                m_report.AddFormat("attacks = %d in [suspect_%d] names no other suspect section, ignored",
                                   suspect.attacks, m_sectionNumbers[i]);
                suspect.attacks = 0;
                continue;
            }
            suspect.attacks = static_cast<int>(target - m_sectionNumbers.begin()) + 1;
        }
    }

    bool Usable() {
        std::vector<std::string> missing;
        if (m_call.announcement.IsEmpty()) missing.push_back("no text in [callout]");
        if (m_placeUnknown) missing.push_back("no place");
        if (m_call.place == CalloutPlace::Points && m_call.points.empty() && !m_placeUnknown)
            missing.push_back("at = points without a point_1");
        if (m_call.suspects.empty() && !m_call.vehicle.present) missing.push_back("no [suspect_1] and no [vehicle]");
        if (missing.empty()) return true;
        std::string line;
        for (const std::string& reason : missing) line += (line.empty() ? "" : ", ") + reason;
        m_report.Add(line + ": skipped, no call from this file");
        return false;
    }

    const IniReaderWriter& m_ini;
    LoadReport& m_report;
    CalloutDefinition m_call;
    std::vector<int> m_sectionNumbers;
    bool m_placeUnknown = false;
};

std::optional<CalloutDefinition> ReadDocument(const std::string& fileName, const IniReaderWriter& ini,
                                              LoadReport& report) {
    report.AddReaderProblems(ini);
    std::optional<CalloutDefinition> call = CalloutFileReader(fileName, ini, report).Read();
    report.Log();
    return call;
}

}  // namespace

std::optional<CalloutDefinition> CalloutFiles::ReadText(const std::string& fileName, const std::string& text) {
    LoadReport report(fileName);
    IniReaderWriter ini;
    ini.LoadFromString(text);
    return ReadDocument(report.FileName(), ini, report);
}

std::optional<CalloutDefinition> CalloutFiles::ReadFile(const std::string& path) {
    LoadReport report(path);
    IniReaderWriter ini;
    if (!ini.LoadFromFile(path)) {
        report.Add("could not be read, no call from it");
        report.Log();
        return std::nullopt;
    }
    return ReadDocument(report.FileName(), ini, report);
}

void CalloutFiles::RegisterAll() {
    if (modData == nullptr) return;
    const fs::path folder = modData->GetFile(kFolder);
    std::error_code error;
    fs::directory_iterator it(folder, error);
    // A mod folder without calls of its own is the usual case.
    if (error) return;
    std::vector<fs::path> files;
    for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
        std::error_code typeError;
        if (it->is_regular_file(typeError) && it->path().extension() == ".ini") files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        std::optional<CalloutDefinition> call = ReadFile(file.string());
        if (!call) continue;
        logger->Info("Callouts: call type %d from %s", static_cast<int>(CalloutRegistry::m_callouts.size()),
                     call->fileName.c_str());
        CalloutRegistry::Register(new DataCallout(std::move(*call)));
    }
}
