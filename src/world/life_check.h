// When a ped or vehicle record next looks at its game entity: every 100 ms at most. The game
// reports removals as events, so the look is there for what it does not report (a death, a
// wreck, an entity gone without a word), and 100 ms is sooner than a player notices. Records made
// one after another look in different frames, so that no frame takes all the looks at once.
#pragma once

#include <cstdint>

class LifeCheck {
public:
    static constexpr int32_t INTERVAL_MS = 100;

    LifeCheck() : m_sinceLast(NextPhase()) {}

    // Advances by the frame time; true when waiting one frame more would leave more than 100 ms
    // since the last look, which then counts as taken.
    bool IsDue(uint32_t frameTime) {
        const int32_t dt = static_cast<int32_t>(frameTime);
        m_sinceLast += dt;
        if (m_sinceLast + dt <= INTERVAL_MS) return false;
        m_sinceLast = 0;
        return true;
    }

private:
    int32_t m_sinceLast;

    // Evenly over [-32, 68): the first look then comes in one of the next three frames of 33 ms (or
    // six of 16 ms), each as likely, and no later than 100 ms after the record was made. The steps
    // of the golden ratio keep records made one a frame (or two, or all at once) spread too.
    static int32_t NextPhase() {
        static int32_t s_phaseInTenths = 0;
        s_phaseInTenths = (s_phaseInTenths + 618) % (INTERVAL_MS * 10);
        return s_phaseInTenths / 10 - 32;
    }
};
