// Animation blocks as the game streams them: a script requests a block by name, it arrives a few
// frames later, and only then can its animations play. The block of the peds' everyday moves
// ("PED") is always in memory. Names match whatever their case, as the game's do.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace emu::game {

class AnimationBlocks {
public:
    static constexpr int kDefaultLoadFrames = 5;

    void Reset();
    void Request(const char* name, std::size_t length);
    // The block goes out of memory; its animations no longer start.
    void Remove(const char* name, std::size_t length);
    void AdvanceFrame();
    bool IsLoaded(const char* name, std::size_t length) const;
    bool IsLoaded(const std::string& name) const { return IsLoaded(name.data(), name.size()); }
    // Every block requested since the reset, in the order of the first request.
    const std::vector<std::string>& Requested() const { return m_requestedNames; }

private:
    struct Block {
        std::string name;
        int framesLeft = 0;  // 0: loaded
    };
    Block* Find(const char* name, std::size_t length);
    const Block* Find(const char* name, std::size_t length) const;

    std::vector<Block> m_blocks;  // requested and not removed
    std::vector<std::string> m_requestedNames;
};

// Names equal whatever their case.
bool SameAnimationName(const char* a, std::size_t aLength, const char* b, std::size_t bLength);

}  // namespace emu::game
