#include "audio/audio_variation_group.h"

#include <sys/stat.h>
#include <string>

#include "audio/audio_playback.h"
#include "bridge/random_draws.h"
#include "host/corvane_globals.h"
#include "host/logger.h"
#include "settings/load_report.h"

namespace {

bool FileExists(const std::string& path) {
    struct stat info;
    // A folder that happens to carry the name does not count, only a regular file.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string WithoutExtension(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    // A dot before the last slash belongs to a folder name: "a.b/line" stays whole, while
    // "a.b/line.wav" becomes "a.b/line".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
    return path.substr(0, dot);
}

}  // namespace

std::vector<std::string> GetSoundVariants(std::string basePath) {
    std::vector<std::string> variants;
    logger->Info("[Variants] Checking file: %s", basePath.c_str());
    if (!FileExists(basePath)) {
        logger->Error("[Variants] Base file NOT FOUND");
        return variants;
    }

    const std::string baseName = WithoutExtension(basePath);
    logger->Info("[Variants] Base name: %s", baseName.c_str());
    logger->Info("[Variants] Extension: %s", ".wav");
    logger->Info("[Variants] ✔ Loaded original");
    variants.push_back(basePath);

    // Numbering starts at 2 because the base file is the first take. With line.wav, line2.wav and
    // line4.wav on disk, the search stops at line3.wav and returns two paths.
    for (int n = 2;; ++n) {
        const std::string take = baseName + std::to_string(n) + ".wav";
        logger->Info("[Variants] Checking: %s", take.c_str());
        if (!FileExists(take)) {
            logger->Info("[Variants] Not found. Stopping.");
            break;
        }
        logger->Info("[Variants] ✔ Found variant");
        variants.push_back(take);
    }

    logger->Info("[Variants] Total loaded = %d", static_cast<int>(variants.size()));
    return variants;
}

void AudioVariationGroup::FindAndLoadAudioVariants(std::string basePath, bool asRadioClip) {
    const std::vector<std::string> variants = GetSoundVariants(basePath);
    // The search's own line does not say which file is missing.
    if (variants.empty()) {
        LoadReport report(basePath);
        report.Add("not found, this voice stays silent");
        report.Log();
    }
    for (const std::string& path : variants) LoadNewAudio(path, asRadioClip);
}

void AudioVariationGroup::LoadNewAudio(std::string path, bool asRadioClip) {
    IAudio* audio = nullptr;
    // Without the menu library audio stays null, and the path is reported below as failed.
    if (menuTrell) {
        audio = asRadioClip ? menuTrell->LoadRadioAudio(path.c_str()) : menuTrell->LoadAudio(path.c_str());
    }
    if (!audio) {
        logger->Error("[AudioVariationGroup] Error loading audio: %s", path.c_str());
        return;
    }
    audios.push_back(audio);
    logger->Info("[AudioVariationGroup] Registered audio: %s", path.c_str());
}

IAudio* AudioVariationGroup::GetRandomAudio() {
    if (audios.empty()) return nullptr;
    return audios[RandomBelow(static_cast<int>(audios.size()))];
}

IAudio* AudioVariationGroup::PlayRandom() {
    IAudio* audio = GetRandomAudio();
    AudioPlayback::Play(audio);
    return audio;
}
