// A list of clips played one after another; every sequence registers itself and is destroyed by
// ProcessAudios once it has finished.
#pragma once

#include <cstdint>
#include <vector>

class IAudio;
class AudioSequence;

extern std::vector<AudioSequence*>& g_audioSequences;

class AudioSequence {
public:
    std::vector<IAudio*> audios;
    int32_t index = -1;  // -1 until Play
    bool finished = false;

    AudioSequence();
    explicit AudioSequence(std::vector<IAudio*> clips);
    AudioSequence(const AudioSequence&) = delete;
    AudioSequence& operator=(const AudioSequence&) = delete;

    void Play();
    void PlayNext();
    bool Finished() const;

    static void ProcessAudios();
};
