// The game's own population: pedestrians of both sexes walking the pavements and cars with
// drivers (some with passengers) driving the roads around the player. It tops them up to the
// density within the radius, a few per frame, and removes its own beyond the removal radius.
// What a script owns is never removed. Everything it decides comes from its own engine, so a
// world is the same for the same seed.
#pragma once

#include <cstdint>
#include <random>

#include "emulator/game/game.h"

namespace emu::game {

class World;

class Population {
public:
    void Reset(uint32_t seed);
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool Enabled() const { return m_enabled; }
    void SetSettings(const PopulationSettings& settings) { m_settings = settings; }
    const PopulationSettings& Settings() const { return m_settings; }

    void Update(World& world);

    // Picks for the game's own peds and cars.
    static int RandomPedModel(std::mt19937& random);
    static int RandomCarModel(std::mt19937& random);

private:
    void RemoveFar(World& world, Vec3 player);
    void AddPeds(World& world, Vec3 player);
    void AddVehicles(World& world, Vec3 player);
    void AddVehicle(World& world, Vec3 player);
    Vec3 RandomPointAround(Vec3 player);
    int AddPassengers(World& world, int vehicle, int seats);

    std::mt19937 m_random;
    bool m_enabled = false;
    PopulationSettings m_settings;
};

}  // namespace emu::game
