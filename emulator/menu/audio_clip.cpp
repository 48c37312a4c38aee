// Audio clips in simulated time: playing moves the position on by the frame time until the
// length from the WAV header is reached.
#include "emulator/menu/audio_clip.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace emu::menu {

AudioClip::AudioClip(Menu& menu, int id, std::string path, bool radio, const WavInfo& format)
    : m_menu(menu), m_id(id), m_path(std::move(path)), m_radio(radio), m_format(format) {}

void AudioClip::Play() {
    m_positionMs = 0;
    m_playing = true;
    m_finished = false;
    m_menu.OnClipStarted(*this);
}

void AudioClip::Stop() {
    // A stopped clip reports neither playing nor finished, also when it had reached its end.
    m_playing = false;
    m_finished = false;
}

void AudioClip::AttachToEntity(void* gameEntity) {
    const emu::game::Game& game = emu::game::Game::Instance();
    if (gameEntity == nullptr || (game.PedHandle(gameEntity) < 0 && game.VehicleHandle(gameEntity) < 0)) {
        m_menu.ReportError(ErrorKind::Usage, "AttachToEntity with no live ped or vehicle on " + m_path);
        return;
    }
    m_entity = gameEntity;
    m_sourceGone = false;
}

void AudioClip::OnEntityRemoved(const void* gameEntity) {
    if (m_entity != nullptr && m_entity == gameEntity) m_sourceGone = true;
}

void AudioClip::SetVolume(float volume) {
    if (std::isnan(volume)) {
        m_menu.ReportError(ErrorKind::Usage, "SetVolume with NaN on " + m_path);
        return;
    }
    m_volume = std::clamp(volume, 0.0f, 1.0f);
}

void AudioClip::Advance(uint32_t dtMs) {
    if (!m_playing) return;
    const uint32_t remaining = m_format.lengthMs - m_positionMs;
    if (dtMs < remaining) {
        m_positionMs += dtMs;
        return;
    }
    m_positionMs = m_format.lengthMs;
    m_playing = false;
    m_finished = true;
}

ClipView AudioClip::View() const {
    ClipView view;
    view.id = m_id;
    view.path = m_path;
    view.radio = m_radio;
    view.lengthMs = m_format.lengthMs;
    view.positionMs = m_positionMs;
    view.playing = m_playing;
    view.finished = m_finished;
    view.volume = m_volume;
    view.entity = m_entity;
    view.sourceGone = m_sourceGone;
    m_menu.FillSource(view);
    return view;
}

}  // namespace emu::menu
