/*
 * Keeps one text and copies it to its screen element on each Update. Setting or clearing therefore
 * shows at the next Update, and a text set before Initialize is not lost.
 */
#include "hud/top_message.h"

#include <utility>

#include "host/corvane_globals.h"
#include "hud/message_line.h"

IContainer* TopMessage::t_container = nullptr;
std::string TopMessage::t_message;

void TopMessage::Initialize() { t_container = AddMessageLine("topMessage", ScreenEdge::Top, "150px", 3.0f); }

void TopMessage::SetMessage(std::string text) { t_message = std::move(text); }

void TopMessage::ClearMessage() { t_message.clear(); }

void TopMessage::Update() {
    if (!t_container) return;
    t_container->text = t_message;
}
