// The named groups of spoken lines, created at the first update, and playing them as the voice.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "audio/audio_variation_group.h"

class IAudio;

extern std::map<std::string, AudioVariationGroup*>& g_audioGroups;

extern AudioVariationGroup* audioPulloverCar;
extern AudioVariationGroup* audioPulloverPed;
extern AudioVariationGroup* audioFreePed;
extern AudioVariationGroup* audioAskRG;
extern AudioVariationGroup* audioAskCNH;
extern AudioVariationGroup* audioAskCRLV;
extern AudioVariationGroup* audioExitVehicleHandsUp;
extern AudioVariationGroup* audioPlateCheck;
extern AudioVariationGroup* audioRequestBackup;
extern AudioVariationGroup* audioRequestAmbulance;
extern AudioVariationGroup* audioCalloutATM;
extern AudioVariationGroup* audioCalloutStolenCar;
extern AudioVariationGroup* audioCalloutDrugDealer;
extern AudioVariationGroup* audioRequestTowTruck;
extern AudioVariationGroup* audioMoveVehicleToRight;
extern AudioVariationGroup* audioPutHandsBehind;
extern AudioVariationGroup* audioPutHandsHead;

// Runs the action once, in the first scheduler update in which the clip is no longer playing: it
// played to its end, or it was stopped or replaced before. Without a clip the action runs at once.
void WaitForAudioFinish(IAudio* audio, std::function<void()> action);

class AudioCollection {
public:
    static void Initialize();
    static AudioVariationGroup* CreateGroup(std::string name);
    static IAudio* PlayAsVoice(AudioVariationGroup* group);
    static IAudio* PlayAsVoice(AudioVariationGroup* group, std::function<void()> onFinished);
};
