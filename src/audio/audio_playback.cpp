#include "audio/audio_playback.h"

#include <algorithm>

#include "host/menu_trell.h"

std::vector<IAudio*> AudioPlayback::s_started;

void AudioPlayback::Play(IAudio* audio) {
    if (audio == nullptr) return;
    audio->Play();
    if (std::find(s_started.begin(), s_started.end(), audio) == s_started.end()) s_started.push_back(audio);
}

void AudioPlayback::Stop(IAudio* audio) {
    if (audio == nullptr) return;
    audio->Stop();
    s_started.erase(std::remove(s_started.begin(), s_started.end(), audio), s_started.end());
}

bool AudioPlayback::IsPlaying(IAudio* audio) {
    if (audio == nullptr || audio->HasFinished()) return false;
    return std::find(s_started.begin(), s_started.end(), audio) != s_started.end();
}
