#include "emulator/game/streaming.h"

#include <algorithm>

#include "emulator/game/model_catalogue.h"

namespace emu::game {

Streaming::Streaming()
    : m_states(kModelIdLimit, State::Absent), m_framesLeft(kModelIdLimit, 0), m_ownFrames(kModelIdLimit, kUsual) {
    m_pending.reserve(256);
}

bool Streaming::InRange(int model) { return model >= 0 && model < kModelIdLimit; }

void Streaming::Reset() {
    std::fill(m_states.begin(), m_states.end(), State::Absent);
    std::fill(m_framesLeft.begin(), m_framesLeft.end(), 0);
    m_pending.clear();
    std::fill(m_ownFrames.begin(), m_ownFrames.end(), kUsual);
    m_loadFrames = kDefaultLoadFrames;
}

void Streaming::SetLoadFrames(int frames) { m_loadFrames = std::max(0, frames); }

void Streaming::SetModelLoadFrames(int model, int frames) {
    if (InRange(model)) m_ownFrames[model] = frames < 0 ? kNeverLoads : frames;
}

int Streaming::LoadFramesOf(int model) const {
    return m_ownFrames[model] == kUsual ? m_loadFrames : m_ownFrames[model];
}

void Streaming::Request(int model) {
    // The game accepts any id; one it has no file for simply never arrives.
    if (!InRange(model) || !ModelCatalogue::IsKnown(model)) return;
    if (m_states[model] != State::Absent) return;
    const int frames = LoadFramesOf(model);
    if (frames == 0) {
        m_states[model] = State::Loaded;
        return;
    }
    m_states[model] = State::Requested;
    m_framesLeft[model] = frames;
    m_pending.push_back(model);
}

void Streaming::MarkLoaded(int model) {
    if (!InRange(model) || !ModelCatalogue::IsKnown(model)) return;
    m_states[model] = State::Loaded;
    m_pending.erase(std::remove(m_pending.begin(), m_pending.end(), model), m_pending.end());
}

void Streaming::LoadRequestedNow() {
    // A model that never arrives does not arrive now either.
    auto loads = [this](int model) {
        if (m_framesLeft[model] == kNeverLoads) return false;
        m_states[model] = State::Loaded;
        return true;
    };
    m_pending.erase(std::remove_if(m_pending.begin(), m_pending.end(), loads), m_pending.end());
}

void Streaming::AdvanceFrame() {
    auto arrived = [this](int model) {
        if (m_framesLeft[model] == kNeverLoads || --m_framesLeft[model] > 0) return false;
        m_states[model] = State::Loaded;
        return true;
    };
    m_pending.erase(std::remove_if(m_pending.begin(), m_pending.end(), arrived), m_pending.end());
}

bool Streaming::IsLoaded(int model) const { return InRange(model) && m_states[model] == State::Loaded; }

bool Streaming::IsRequested(int model) const { return InRange(model) && m_states[model] == State::Requested; }

}  // namespace emu::game
