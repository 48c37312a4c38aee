#include "bridge/random_draws.h"

#include <cstdlib>

namespace {

const int RAND_TOP = 2147483647;
// The largest whole multiple of 100 below RAND_TOP, less one.
const int PERCENT_LAST_FAIR_VALUE = 2147483599;

}  // namespace

int RandomPercent() {
    int value = rand();
    while (value > PERCENT_LAST_FAIR_VALUE) value = rand();
    return value % 100;
}

int RandomBelow(int n) {
    if (n < 1) return 0;
    const int limit = (RAND_TOP / n) * n;
    int value = rand();
    while (value >= limit) value = rand();
    return value % n;
}
