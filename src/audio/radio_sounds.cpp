#include "audio/radio_sounds.h"

#include "host/menu_trell.h"

IAudio* g_currentAudio = nullptr;

void RadioSounds::Initialize() {}

void RadioSounds::Update() {}

void RadioSounds::PlayAudioNowDontAttach(IAudio* audio) {
    if (g_currentAudio != nullptr) g_currentAudio->Stop();
    g_currentAudio = audio;
    if (audio == nullptr) return;
    audio->SetVolume(1.0f);
    audio->Play();
}

// Not built yet: the radio work places the clip on the player's car.
void RadioSounds::PlayAudioNow(IAudio* audio) { PlayAudioNowDontAttach(audio); }
