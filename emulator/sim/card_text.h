// The texts a card (the element tree inside a window's item) shows, in drawing order.
#pragma once

#include <string>
#include <vector>

#include "emulator/menu/menu.h"

namespace emu::sim {

std::vector<std::string> CardTexts(const emu::menu::Element* content);
// "a | b | c": how the timeline and the reports print a card.
std::string DescribeCard(const emu::menu::Element* content);

}  // namespace emu::sim
