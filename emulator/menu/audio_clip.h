// An audio clip that plays in simulated time.
#pragma once

#include <string>

#include "emulator/menu/menu.h"

namespace emu::menu {

class AudioClip final : public IAudio {
public:
    AudioClip(Menu& menu, int id, std::string path, bool radio, const WavInfo& format);

    void Play() override;
    void Stop() override;
    bool HasFinished() override { return m_finished; }
    void AttachToEntity(void* gameEntity) override;
    void SetVolume(float volume) override;

    // Moves a playing clip on by the frame time; it finishes on reaching its length.
    void Advance(uint32_t dtMs);
    const std::string& Path() const { return m_path; }
    bool IsRadio() const { return m_radio; }
    // The entity the clip sounds from left the world: the clip goes silent.
    void OnEntityRemoved(const void* gameEntity);
    ClipView View() const;

private:
    Menu& m_menu;
    int m_id;
    std::string m_path;
    bool m_radio;
    WavInfo m_format;
    uint32_t m_positionMs = 0;
    bool m_playing = false;
    bool m_finished = false;
    float m_volume = 1.0f;
    const void* m_entity = nullptr;
    bool m_sourceGone = false;
};

}  // namespace emu::menu
