/*
 * Walks an element tree depth first and gathers its non-empty texts, either as a list or joined
 * into one line.
 */
#include "card_text.h"

namespace emu::sim {
namespace {

// An element's own text comes before those of its children.
void Collect(const emu::menu::Element& element, std::vector<std::string>& texts) {
    if (!element.text.empty()) texts.push_back(element.text);
    for (const auto& child : element.Children()) Collect(*child, texts);
}

}  // namespace

// A null content gives an empty list.
std::vector<std::string> CardTexts(const emu::menu::Element* content) {
    std::vector<std::string> texts;
    if (content) Collect(*content, texts);
    return texts;
}

std::string DescribeCard(const emu::menu::Element* content) {
    std::string described;
    for (const std::string& text : CardTexts(content)) described += (described.empty() ? "" : " | ") + text;
    return described;
}

}  // namespace emu::sim
