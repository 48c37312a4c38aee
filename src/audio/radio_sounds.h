// The police radio as a sound source. Only the dispatcher's answer is built: it plays at full
// volume wherever the player is. The chatter, the announcements and the clip placed on the
// player's car are not built yet.
#pragma once

class IAudio;

// The clip the radio is playing or last played; at most one radio clip is current.
extern IAudio* g_currentAudio;

class RadioSounds {
public:
    static void Initialize();
    static void Update();
    // Stops the current radio clip and plays this one at full volume, not placed on any car, so
    // the player hears the answer even away from the patrol car.
    static void PlayAudioNowDontAttach(IAudio* audio);
    // Stops the current radio clip and plays this one from the player's last car.
    static void PlayAudioNow(IAudio* audio);
};
