/*
 * Prepares the directory a run uses as the game's data root and deletes it afterwards when it was
 * created here. A caller chooses a fresh temporary root or an existing directory first, and
 * applies settings after that, since the settings path is built from the chosen root. The
 * temporary flag records ownership: the destructor removes only a root made by CreateFresh, and
 * Keep() holds it back from that too.
 */
#include "data_root.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "settings_file.h"

namespace emu::sim {

namespace fs = std::filesystem;

namespace {
constexpr const char* kModFolderName = "corvaneTrell";
}

DataRoot::~DataRoot() {
    if (!m_temporary || m_keep || m_path.empty()) return;
    // The overload with an error code keeps a failed removal from throwing out of the destructor,
    // which would end the program.
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

bool DataRoot::CreateFresh(const std::string& modFolderSource, std::string& error) {
    std::error_code code;
    fs::path base = fs::temp_directory_path(code);
    if (code) base = "/tmp";
    // mkdtemp needs the six X at the end and replaces them in place, so after the call this string
    // holds the real path.
    std::string pattern = (base / "corvane-sim-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        error = "cannot create a temporary data root under " + base.string();
        return false;
    }
    // Path and ownership are recorded as soon as the directory exists. If creating or copying the
    // mod folder fails later, the destructor still removes what was made.
    m_path = pattern;
    m_temporary = true;
    fs::path modFolder = ModFolder();
    fs::create_directories(modFolder, code);
    if (code) {
        error = "cannot create " + modFolder.string() + ": " + code.message();
        return false;
    }
    // A missing source is not an error: the empty mod folder created above stays as it is.
    if (!fs::is_directory(modFolderSource)) return true;
    fs::copy(modFolderSource, modFolder, fs::copy_options::recursive | fs::copy_options::overwrite_existing, code);
    if (code) {
        error = "cannot copy the mod folder " + modFolderSource + " into " + modFolder.string() + ": " + code.message();
        return false;
    }
    return true;
}

bool DataRoot::UseExisting(const std::string& path, std::string& error) {
    std::error_code code;
    if (!fs::is_directory(path, code)) {
        error = "the data root " + path + " is not a directory";
        return false;
    }
    // The path is made absolute so that a later change of working directory does not affect it.
    // Normalising can leave a slash at the end, which the next line drops so that ModFolder() does
    // not build a double one.
    m_path = fs::absolute(path, code).lexically_normal().string();
    if (m_path.size() > 1 && m_path.back() == '/') m_path.pop_back();
    m_temporary = false;
    return true;
}

std::string DataRoot::ModFolder() const { return m_path + "/mods/data/" + kModFolderName; }

bool DataRoot::ApplySettings(const std::vector<SettingOverride>& settings, std::string& error) {
    // Returning early leaves an existing settings file untouched and creates none when there is
    // nothing to change.
    if (settings.empty()) return true;
    std::string path = ModFolder() + "/settings.ini";
    // Stays empty when the file cannot be opened, and the overrides are then applied to an empty
    // text.
    std::string text;
    {
        // The whole file is read and the stream closed at the end of this block, before the same
        // path is opened again with truncation.
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::ostringstream content;
            content << in.rdbuf();
            text = content.str();
        }
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << ApplySettingOverrides(text, settings);
    // Closing before the check writes out the buffered text, so a failure at that point shows in
    // the stream state too. The same check catches a file that could not be opened, for example
    // because an existing root has no mod folder.
    out.close();
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace emu::sim
