/*
 * Keeps the list of spots that Initialize fills, and draws one of the nearest from a copy sorted
 * by distance.
 */
#include "callouts/biqueiras.h"

#include <algorithm>

#include "bridge/random_draws.h"

std::vector<Biqueira> g_biqueiras;

namespace {

const Biqueira kSpots[] = {
    {CVector(2362.81f, -1771.92f, 13.55f)},
    {CVector(2171.47f, -1673.27f, 15.09f)},
    {CVector(2182.26f, -1341.58f, 23.98f)},
    {CVector(1993.58f, -1094.40f, 24.94f)},
};

}  // namespace

void Biqueiras::Initialize() { g_biqueiras.assign(std::begin(kSpots), std::end(kSpots)); }

Biqueira Biqueiras::GetRandomCloseBiqueira(CVector position) {
    // RandomBelow(0) gives 0, which would index into an empty vector, so the empty list is handled
    // first.
    if (g_biqueiras.empty()) return Biqueira{};
    std::vector<Biqueira> sorted = g_biqueiras;
    std::stable_sort(sorted.begin(), sorted.end(), [&position](const Biqueira& a, const Biqueira& b) {
        return Distance(a.position, position) < Distance(b.position, position);
    });
    // With the four spots above k is 3, so the farthest is not drawn.
    const int k = static_cast<int>(std::min<size_t>(3, sorted.size()));
    return sorted[static_cast<size_t>(RandomBelow(k))];
}
