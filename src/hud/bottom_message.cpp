/*
 * Plays a queue of timed texts on one screen line. AddMessage appends and SetMessage replaces the
 * queue, while Update adds g_deltaTime to the timer and moves on when the current text's time is
 * up. Index -1 means that no entry has started; the end of the queue empties it and returns to
 * that state.
 */
#include "hud/bottom_message.h"

#include <utility>

#include "host/corvane_globals.h"
#include "host/logger.h"
#include "hud/message_line.h"

IContainer* BottomMessage::s_container = nullptr;
std::vector<IMessage> BottomMessage::Messages;
int32_t BottomMessage::s_currentIndex = -1;
int32_t BottomMessage::s_timer = 0;

void BottomMessage::Initialize() { s_container = AddMessageLine("bottomMessage", ScreenEdge::Bottom, "100px", 2.0f); }

void BottomMessage::SetMessage(std::string text, int time) {
    logger->Info("BottomMessage.SetMessage");
    Messages.clear();
    Messages.push_back(IMessage{text, time});
    s_timer = 0;
    // Makes the next Update start at entry 0 with a fresh timer, so the new text gets its full
    // time.
    s_currentIndex = -1;
    SetText(text);
}

void BottomMessage::AddMessage(std::string text, int time) { Messages.push_back(IMessage{std::move(text), time}); }

void BottomMessage::Update() {
    if (!s_container) return;
    if (Messages.empty()) {
        // This also removes the initial text that AddMessageLine put on the line.
        SetText("");
        return;
    }
    if (s_currentIndex < 0) {
        s_currentIndex = 0;
        s_timer = 0;
        SetText(Messages[0].text);
    }

    s_timer += static_cast<int32_t>(g_deltaTime);
    if (s_timer < Messages[s_currentIndex].time) return;

    // Time beyond the limit is dropped rather than charged to the next text, and one call advances
    // by at most one entry.
    s_timer = 0;
    ++s_currentIndex;
    if (s_currentIndex < static_cast<int32_t>(Messages.size())) {
        SetText(Messages[s_currentIndex].text);
        return;
    }
    Messages.clear();
    s_timer = 0;
    s_currentIndex = -1;
    SetText("");
}

void BottomMessage::SetText(const std::string& text) {
    if (s_container) s_container->text = text;
}
