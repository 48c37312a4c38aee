// The bottom line of the screen: timed notices shown one after another.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class IContainer;

struct IMessage {
    std::string text;
    int32_t time = 0;
};

class BottomMessage {
public:
    static IContainer* s_container;
    static std::vector<IMessage> Messages;
    static int32_t s_currentIndex;
    static int32_t s_timer;

    static void Initialize();
    static void SetMessage(std::string text, int time);
    static void AddMessage(std::string text, int time);
    static void Update();

private:
    static void SetText(const std::string& text);
};
