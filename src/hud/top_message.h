// The top line of the screen: a standing instruction that stays until it is replaced or cleared.
#pragma once

#include <string>

class IContainer;

class TopMessage {
public:
    static IContainer* t_container;
    static std::string t_message;

    static void Initialize();
    static void SetMessage(std::string text);
    static void ClearMessage();
    static void Update();
};
