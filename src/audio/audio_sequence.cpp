#include "audio/audio_sequence.h"

#include <algorithm>
#include <utility>

#include "audio/audio_playback.h"

std::vector<AudioSequence*>& g_audioSequences = *new std::vector<AudioSequence*>();

AudioSequence::AudioSequence() { g_audioSequences.push_back(this); }

AudioSequence::AudioSequence(std::vector<IAudio*> clips) : audios(std::move(clips)) {
    g_audioSequences.push_back(this);
}

void AudioSequence::Play() {
    if (audios.empty()) return;
    index = 0;
    AudioPlayback::Play(audios[0]);
}

void AudioSequence::PlayNext() {
    ++index;
    if (index >= 0 && index < static_cast<int32_t>(audios.size())) {
        AudioPlayback::Play(audios[index]);
    } else {
        finished = true;
    }
}

bool AudioSequence::Finished() const {
    return finished || audios.empty() || index >= static_cast<int32_t>(audios.size());
}

void AudioSequence::ProcessAudios() {
    size_t i = 0;
    while (i < g_audioSequences.size()) {
        AudioSequence* sequence = g_audioSequences[i];
        if (sequence->Finished()) {
            g_audioSequences.erase(g_audioSequences.begin() + static_cast<std::ptrdiff_t>(i));
            delete sequence;
            continue;
        }
        // A clip stopped before its end moves the sequence on as well.
        if (sequence->index >= 0 && !AudioPlayback::IsPlaying(sequence->audios[sequence->index])) {
            sequence->PlayNext();
        }
        ++i;
    }
}
