// A session in the browser view written down as a scenario file: the run's seed and settings,
// every step that ran (the scenario's own and the view's), each after the frames that passed
// before it, and at the end what the screen shows, as expectations. Played with corvane-sim it
// comes to the same frame with the same screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "emulator/sim/condition_checker.h"
#include "emulator/sim/scenario.h"

namespace emu::view {

class Recording {
public:
    // language: the run's; clockSeconds: the device's clock at the first frame (seconds since 1970,
    // UTC), which the file pins so that dates come out the same when it is played back.
    void Start(const emu::sim::Scenario& scenario, uint32_t seed, const std::string& language, int64_t clockSeconds);
    // A step that ran at the given frame; waits are left out, the frame counts stand for them.
    void Add(const emu::sim::Step& step, uint32_t frame);
    // The steps so far, without the closing expectations: the context a new line is parsed in.
    std::string Steps() const;
    // The whole file as of now: the steps, the frames up to now, and as expectations what the
    // screen shows and where the named peds and vehicles are.
    std::string File(uint32_t frame, const emu::sim::SceneNames& names = {}) const;

private:
    struct Entry {
        uint32_t frame = 0;
        std::string line;
    };
    std::string m_header;
    std::vector<Entry> m_entries;
};

// What the screen shows now, as expectation lines: the visible widgets that a picture names
// alone, and the top-most window.
std::vector<std::string> ScreenExpectations();

// The message lines and the radio as expectation lines: what they show, the radio open on its
// screen or closed.
std::vector<std::string> MessageAndRadioExpectations();

// Where the player and each named ped and vehicle is now (within a metre), or that it is gone.
std::vector<std::string> PlaceExpectations(const emu::sim::SceneNames& names);

}  // namespace emu::view
