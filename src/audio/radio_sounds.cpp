#include "audio/radio_sounds.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "audio/audio_playback.h"
#include "bridge/command_ids.h"
#include "bridge/opcode_caller.h"
#include "bridge/random_draws.h"
#include "bridge/script_commands.h"
#include "callouts/callouts.h"
#include "host/corvane_globals.h"
#include "host/logger.h"
#include "host/menu_trell.h"
#include "settings/load_report.h"
#include "settings/mod_data.h"

const std::vector<PoliceSkin> g_policeSkins = {
    {71, "Security Guard"},  {73, "Hippy"},          {280, "LS Officer"}, {281, "SF Officer"}, {282, "LV Officer"},
    {283, "County Sheriff"}, {284, "Motorbike Cop"}, {285, "SWAT"},       {286, "FBI"},        {287, "Army"},
};

std::vector<IAudio*> g_radioAudios;
std::vector<int32_t> g_playedIndices;
IAudio* g_currentAudio = nullptr;
int32_t g_nextPlayDelay = 0;

namespace {

constexpr int32_t PAUSE_MIN_MS = 3000;
constexpr int PAUSE_SPREAD_MS = 4000;  // the pause is 3000 plus 0..4000 ms

int PedModel(int ped) {
    int model = 0;
    CommandByID(Command::GET_CHAR_MODEL, ped, &model);
    return model;
}

bool WasPlayedThisRound(int32_t index) {
    return std::find(g_playedIndices.begin(), g_playedIndices.end(), index) != g_playedIndices.end();
}

// The player's last car, when it still exists, has a game object and is within hearing.
void* NearbyLastVehicleObject() {
    if (g_lastPlayerVehicle <= 0) return nullptr;
    if (!CommandByID(Command::DOES_VEHICLE_EXIST, g_lastPlayerVehicle)) return nullptr;
    // GetVehicleFromRef is itself a pointer that may be unset, so it is tested before the call.
    void* vehicleObject = GetVehicleFromRef != nullptr ? GetVehicleFromRef(g_lastPlayerVehicle) : nullptr;
    if (vehicleObject == nullptr) return nullptr;

    if (DistanceFromVehicle(g_lastPlayerVehicle, GetPlayerPosition()) > RADIO_MAX_DISTANCE) return nullptr;
    return vehicleObject;
}

void StopCurrentAndMakeCurrent(IAudio* audio) {
    if (g_currentAudio != nullptr && g_currentAudio != audio) AudioPlayback::Stop(g_currentAudio);
    g_currentAudio = audio;
}

}  // namespace

bool RadioSounds::IsPoliceSkin(int model) {
    return std::any_of(g_policeSkins.begin(), g_policeSkins.end(),
                       [model](const PoliceSkin& skin) { return skin.modelId == model; });
}

void RadioSounds::Initialize() {
    g_radioAudios.clear();
    g_playedIndices.clear();

    namespace fs = std::filesystem;
    const std::string folder = modData->GetFileFromAssets("audios/radio/");
    LoadReport report(folder);
    std::error_code error;
    fs::directory_iterator entry(folder, error);
    if (error) {
        report.AddFormat("%s, the radio plays no chatter",
                         error == std::errc::no_such_file_or_directory ? "no such folder" : error.message().c_str());
        report.Log(LogP_Warn);
        return;
    }
    int wavFiles = 0;
    for (const fs::directory_iterator end; entry != end; entry.increment(error)) {
        if (error) break;
        std::error_code typeError;
        if (!entry->is_regular_file(typeError) || entry->path().extension() != ".wav") continue;
        ++wavFiles;
        IAudio* audio = menuTrell->LoadRadioAudio(entry->path().string().c_str());
        if (audio != nullptr) g_radioAudios.push_back(audio);
    }
    logger->Info("RadioSounds: %d radio clips", static_cast<int>(g_radioAudios.size()));
    if (!g_radioAudios.empty()) return;
    // Without a word the player would only wonder why the radio stays quiet.
    if (wavFiles == 0) {
        report.Add("no .wav file in it, the radio plays no chatter");
    } else {
        report.AddFormat("none of its %d .wav files is a playable WAV, the radio plays no chatter", wavFiles);
    }
    report.Log(LogP_Warn);
}

void RadioSounds::Update() {
    if (!IsPoliceSkin(PedModel(GetPlayerPed()))) {
        // Off duty there is no chatter, but calls still come in.
        Callouts::TryBroadcastCallout();
        return;
    }

    if (g_nextPlayDelay > 0) {
        // The pause does not run down while a clip plays.
        if (g_currentAudio != nullptr && AudioPlayback::IsPlaying(g_currentAudio)) return;
        g_nextPlayDelay -= static_cast<int32_t>(g_deltaTime);
        return;
    }

    if (g_currentAudio != nullptr) {
        if (AudioPlayback::IsPlaying(g_currentAudio)) return;
        g_currentAudio = nullptr;
        g_nextPlayDelay = PAUSE_MIN_MS + RandomBelow(PAUSE_SPREAD_MS + 1);
        return;
    }

    // The radio is free: a call may be announced before any chatter.
    Callouts::TryBroadcastCallout();
    if (Callouts::IsBroacastingCallout() || Callouts::IsInCallout() || g_currentAudio != nullptr) return;
    PlayNext();
}

void RadioSounds::PlayNext() {
    if (g_radioAudios.empty()) return;
    const int32_t count = static_cast<int32_t>(g_radioAudios.size());
    if (static_cast<int32_t>(g_playedIndices.size()) >= count) g_playedIndices.clear();

    int32_t index = rand() % count;
    while (WasPlayedThisRound(index)) index = rand() % count;

    g_playedIndices.push_back(index);
    g_currentAudio = g_radioAudios[index];
    AttachAudio();
    AudioPlayback::Play(g_currentAudio);
}

void RadioSounds::AttachAudio() {
    if (g_currentAudio == nullptr) return;
    void* vehicleObject = NearbyLastVehicleObject();
    if (vehicleObject == nullptr) {
        // Played silently, so that its end still comes and the radio goes on.
        g_currentAudio->SetVolume(0.0f);
        return;
    }
    // The same clip may have been muted on an earlier play, so the volume has to be raised again.
    g_currentAudio->SetVolume(1.0f);
    g_currentAudio->AttachToEntity(vehicleObject);
}

void RadioSounds::PlayAudioNow(IAudio* audio) {
    StopCurrentAndMakeCurrent(audio);
    if (audio == nullptr) return;
    AttachAudio();
    AudioPlayback::Play(audio);
}

void RadioSounds::PlayAudioNowDontAttach(IAudio* audio) {
    StopCurrentAndMakeCurrent(audio);
    if (audio == nullptr) return;
    audio->SetVolume(1.0f);
    AudioPlayback::Play(audio);
}
