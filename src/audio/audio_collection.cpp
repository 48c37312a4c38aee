#include "audio/audio_collection.h"

#include <utility>

#include "audio/audio_playback.h"
#include "bridge/cleo_functions.h"
#include "host/corvane_globals.h"
#include "host/logger.h"
#include "settings/mod_data.h"

// The map is created with new and never deleted, so it can still be used while other static
// objects are being destroyed at exit.
std::map<std::string, AudioVariationGroup*>& g_audioGroups = *new std::map<std::string, AudioVariationGroup*>();

AudioVariationGroup* audioPulloverCar = nullptr;
AudioVariationGroup* audioPulloverPed = nullptr;
AudioVariationGroup* audioFreePed = nullptr;
AudioVariationGroup* audioAskRG = nullptr;
AudioVariationGroup* audioAskCNH = nullptr;
AudioVariationGroup* audioAskCRLV = nullptr;
AudioVariationGroup* audioExitVehicleHandsUp = nullptr;
AudioVariationGroup* audioPlateCheck = nullptr;
AudioVariationGroup* audioRequestBackup = nullptr;
AudioVariationGroup* audioRequestAmbulance = nullptr;
AudioVariationGroup* audioCalloutATM = nullptr;
AudioVariationGroup* audioCalloutStolenCar = nullptr;
AudioVariationGroup* audioCalloutDrugDealer = nullptr;
AudioVariationGroup* audioRequestTowTruck = nullptr;
AudioVariationGroup* audioMoveVehicleToRight = nullptr;
AudioVariationGroup* audioPutHandsBehind = nullptr;
AudioVariationGroup* audioPutHandsHead = nullptr;

namespace {

// Holds the address of the global pointer, not its value, so that the constant table can say where
// Initialize must store the group. The radio flag chooses between LoadRadioAudio and LoadAudio.
struct GroupDefinition {
    const char* name;
    const char* baseFile;
    AudioVariationGroup** global;
    bool radio;
};

const GroupDefinition kGroups[] = {
    {"pull_over_vehicle", "audios/officer/pull_over_vehicle.wav", &audioPulloverCar, false},
    {"pull_over_ped", "audios/officer/pull_over_ped.wav", &audioPulloverPed, false},
    {"free_ped", "audios/officer/all_clear.wav", &audioFreePed, false},
    {"ask_rg", "audios/officer/ask_rg.wav", &audioAskRG, false},
    {"ask_cnh", "audios/officer/ask_cnh.wav", &audioAskCNH, false},
    {"ask_crlv", "audios/officer/ask_crlv.wav", &audioAskCRLV, false},
    {"exit_vehicle_hands_up", "audios/officer/exit_vehicle_hands_up.wav", &audioExitVehicleHandsUp, false},
    {"plate_check", "audios/officer/license_plate_check.wav", &audioPlateCheck, false},
    {"request_backup", "audios/officer/request_backup.wav", &audioRequestBackup, false},
    {"request_ambulance", "audios/officer/request_ambulance.wav", &audioRequestAmbulance, false},
    {"callout_atm", "audios/callouts/atm.wav", &audioCalloutATM, true},
    {"callout_stolen_car", "audios/callouts/stolen_car.wav", &audioCalloutStolenCar, true},
    {"drug_dealer", "audios/callouts/drug_dealer.wav", &audioCalloutDrugDealer, true},
    {"request_tow_truck", "audios/officer/request_tow_truck.wav", &audioRequestTowTruck, false},
    {"ask_to_move_vehicle_to_his_right", "audios/officer/ask_to_move_vehicle_to_his_right.wav",
     &audioMoveVehicleToRight, false},
    {"put_hands_behind", "audios/officer/put_hands_behind.wav", &audioPutHandsBehind, false},
    {"put_hands_on_head", "audios/officer/put_hands_on_head.wav", &audioPutHandsHead, false},
};

}  // namespace

void WaitForAudioFinish(IAudio* audio, std::function<void()> action) {
    if (!audio) {
        // Waiting on nothing would keep the action pending for ever.
        logger->Error("WaitForAudioFinish: no audio clip, running the action now");
        if (action) action();
        return;
    }
    CleoFunctions::AddWaitForFunction(
        "wait_audio", [audio]() { return !AudioPlayback::IsPlaying(audio); }, std::move(action));
}

// A group whose files are missing is still registered and published. Its pointer is then not null,
// but playing it gives null, so callers have to check the clip and not just the group.
void AudioCollection::Initialize() {
    for (const GroupDefinition& definition : kGroups) {
        AudioVariationGroup* group = CreateGroup(definition.name);
        group->FindAndLoadAudioVariants(modData->GetFileFromAssets(definition.baseFile), definition.radio);
        *definition.global = group;
    }
}

AudioVariationGroup* AudioCollection::CreateGroup(std::string name) {
    // A group that is replaced stays alive: whoever took its pointer may still play it.
    auto* group = new AudioVariationGroup();
    group->name = name;
    g_audioGroups[name] = group;
    return group;
}

// Null means either no group or a group without takes.
IAudio* AudioCollection::PlayAsVoice(AudioVariationGroup* group) { return group ? group->PlayRandom() : nullptr; }

// When null is returned, onFinished has already run, so the caller must not run it again. This
// keeps a chain of steps going when a recording is missing.
IAudio* AudioCollection::PlayAsVoice(AudioVariationGroup* group, std::function<void()> onFinished) {
    IAudio* audio = PlayAsVoice(group);
    if (!audio) {
        logger->Error("AudioCollection: no take to play for group '%s'", group ? group->name.c_str() : "(none)");
        if (onFinished) onFinished();
        return nullptr;
    }
    WaitForAudioFinish(audio, std::move(onFinished));
    return audio;
}
