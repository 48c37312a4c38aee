// The mod's draws from rand(): every value in range and reached, and no draw for an empty range.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "bridge/random_draws.h"

namespace {

TEST(RandomDraws, EveryValueOfTheRangeComesUpAndNothingOutsideIt) {
    struct Case {
        const char* name;
        int (*draw)();
        int count;
    };
    const Case cases[] = {
        {"percent", [] { return RandomPercent(); }, 100},
        {"below 1", [] { return RandomBelow(1); }, 1},
        {"below 7", [] { return RandomBelow(7); }, 7},
        {"below 12", [] { return RandomBelow(12); }, 12},
    };
    srand(11);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::set<int> seen;
        for (int i = 0; i < 20 * c.count + 200; ++i) {
            const int value = c.draw();
            ASSERT_GE(value, 0);
            ASSERT_LT(value, c.count);
            seen.insert(value);
        }
        EXPECT_EQ(static_cast<int>(seen.size()), c.count);
    }
}

TEST(RandomDraws, AnEmptyRangeGivesZeroWithoutTakingADraw) {
    for (int n : {0, -1, -100}) {
        srand(5);
        EXPECT_EQ(RandomBelow(n), 0) << n;
        const int next = rand();
        srand(5);
        EXPECT_EQ(rand(), next) << "RandomBelow(" << n << ") took a draw";
    }
}

// The same draw as rand() % n wherever rand() gives a value below the last whole multiple of n.
TEST(RandomDraws, AFairValueIsTakenModuloTheRange) {
    for (int n : {3, 10, 100}) {
        srand(99);
        const int raw = rand();
        srand(99);
        EXPECT_EQ(RandomBelow(n), raw % n) << n;
    }
    srand(99);
    const int raw = rand();
    srand(99);
    EXPECT_EQ(RandomPercent(), raw % 100);
}

}  // namespace
