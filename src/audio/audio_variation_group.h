// The takes of one spoken line; one is picked at random each time the line is played.
#pragma once

#include <string>
#include <vector>

class IAudio;

// The base file followed by its numbered takes (name2.wav, name3.wav, ...) up to the first gap.
std::vector<std::string> GetSoundVariants(std::string basePath);

class AudioVariationGroup {
public:
    std::string name;  // the name it is registered under; empty for a group made elsewhere
    std::vector<IAudio*> audios;

    void FindAndLoadAudioVariants(std::string basePath, bool asRadioClip);
    void LoadNewAudio(std::string path, bool asRadioClip);
    IAudio* GetRandomAudio();
    IAudio* PlayRandom();
};
