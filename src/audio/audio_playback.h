// Which clips are playing, as far as the mod is concerned. The menu library reports a clip as
// finished only once it has played to its end: a clip stopped before that, or replaced on the
// radio, never reports it. So every clip the mod plays or stops goes through here, and whatever
// waits for a clip asks IsPlaying rather than the clip's own finished state.
#pragma once

#include <vector>

class IAudio;

class AudioPlayback {
public:
    // Plays the clip from its start.
    static void Play(IAudio* audio);
    // Stops the clip; whatever waits for it goes on.
    static void Stop(IAudio* audio);
    // True from Play until the clip has played to its end or been stopped.
    static bool IsPlaying(IAudio* audio);

    // The clips started and not stopped since; one that played to its end stays listed (it reports
    // finished), so the list holds at most every clip the mod has.
    static std::vector<IAudio*> s_started;
};
