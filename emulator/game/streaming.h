// Model streaming: a requested model becomes loaded a few frames later, or at once when the
// scripts ask for the requested models to be loaded now. Models outside the catalogue never load,
// and a model may be made slower than the rest or never arrive, as on a device short of memory.
#pragma once

#include <cstdint>
#include <vector>

namespace emu::game {

class Streaming {
public:
    static constexpr int kDefaultLoadFrames = 3;

    Streaming();

    int LoadFramesOf(int model) const;

    void Reset();  // nothing requested, nothing loaded, default latency
    static constexpr int kNeverLoads = -1;

    void SetLoadFrames(int frames);  // frames a request takes; 0 loads on request
    // Frames a request of this one model takes (kNeverLoads: it never arrives), whatever the rest take.
    void SetModelLoadFrames(int model, int frames);
    void Request(int model);
    void MarkLoaded(int model);  // models the world holds from the start
    void LoadRequestedNow();
    void AdvanceFrame();

    bool IsLoaded(int model) const;
    bool IsRequested(int model) const;  // requested and still loading

private:
    enum class State : uint8_t { Absent, Requested, Loaded };
    static bool InRange(int model);

    std::vector<State> m_states;    // by model id
    std::vector<int> m_framesLeft;  // by model id, for requested models
    std::vector<int> m_pending;     // requested models still loading
    std::vector<int> m_ownFrames;   // by model id: its own latency, or kUsual
    static constexpr int kUsual = -2;
    int m_loadFrames = kDefaultLoadFrames;
};

}  // namespace emu::game
