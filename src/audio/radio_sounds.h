// The police radio as a sound source: background chatter while the player wears a police uniform,
// the announcements and the dispatcher's answers. Radio clips sound from the player's last car.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class IAudio;

struct PoliceSkin {
    int modelId;
    const char* name;
};

// The ten uniforms the radio and the partner menu know, in menu order.
extern const std::vector<PoliceSkin> g_policeSkins;

// The chatter clips of "audios/radio/", in the order the folder listed them.
extern std::vector<IAudio*> g_radioAudios;
// Indices into g_radioAudios already played in the current round.
extern std::vector<int32_t> g_playedIndices;
// The clip the radio is playing or last played; at most one radio clip is current.
extern IAudio* g_currentAudio;
// Milliseconds of pause left before the next chatter clip.
extern int32_t g_nextPlayDelay;

// Beyond this distance from his car the player no longer hears the radio.
constexpr double RADIO_MAX_DISTANCE = 200.0;

class RadioSounds {
public:
    static void Initialize();
    static void Update();
    // Starts a random chatter clip that has not played in this round.
    static void PlayNext();
    // Places the current clip on the player's last car, or silences it when the car is gone or
    // too far away.
    static void AttachAudio();
    // Stops the current radio clip and plays this one from the player's last car.
    static void PlayAudioNow(IAudio* audio);
    // Stops the current radio clip and plays this one at full volume, not placed on any car, so
    // the player hears the answer even away from the patrol car.
    static void PlayAudioNowDontAttach(IAudio* audio);

    static bool IsPoliceSkin(int model);
};
