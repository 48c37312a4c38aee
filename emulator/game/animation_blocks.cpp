#include "emulator/game/animation_blocks.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace emu::game {
namespace {

constexpr const char* kResidentBlock = "PED";

}  // namespace

bool SameAnimationName(const char* a, std::size_t aLength, const char* b, std::size_t bLength) {
    if (aLength != bLength) return false;
    for (std::size_t i = 0; i < aLength; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

void AnimationBlocks::Reset() {
    m_blocks.clear();
    m_requestedNames.clear();
}

AnimationBlocks::Block* AnimationBlocks::Find(const char* name, std::size_t length) {
    for (Block& block : m_blocks) {
        if (SameAnimationName(block.name.data(), block.name.size(), name, length)) return &block;
    }
    return nullptr;
}

const AnimationBlocks::Block* AnimationBlocks::Find(const char* name, std::size_t length) const {
    return const_cast<AnimationBlocks*>(this)->Find(name, length);
}

void AnimationBlocks::Request(const char* name, std::size_t length) {
    const bool seen = std::any_of(m_requestedNames.begin(), m_requestedNames.end(), [&](const std::string& known) {
        return SameAnimationName(known.data(), known.size(), name, length);
    });
    if (!seen) m_requestedNames.emplace_back(name, length);
    if (Find(name, length) != nullptr) return;  // loading or loaded already
    m_blocks.push_back(Block{std::string(name, length), kDefaultLoadFrames});
}

void AnimationBlocks::Remove(const char* name, std::size_t length) {
    m_blocks.erase(std::remove_if(m_blocks.begin(), m_blocks.end(),
                                  [&](const Block& block) {
                                      return SameAnimationName(block.name.data(), block.name.size(), name, length);
                                  }),
                   m_blocks.end());
}

void AnimationBlocks::AdvanceFrame() {
    for (Block& block : m_blocks) {
        if (block.framesLeft > 0) --block.framesLeft;
    }
}

bool AnimationBlocks::IsLoaded(const char* name, std::size_t length) const {
    if (SameAnimationName(name, length, kResidentBlock, std::strlen(kResidentBlock))) return true;
    const Block* block = Find(name, length);
    return block != nullptr && block->framesLeft == 0;
}

}  // namespace emu::game
