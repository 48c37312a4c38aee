// The police radio as a sound source. Filled in with the radio work.
#pragma once

class RadioSounds {
public:
    static void Initialize();
    static void Update();
};
