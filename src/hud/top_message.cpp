#include "hud/top_message.h"

#include <utility>

#include "host/corvane_globals.h"

IContainer* TopMessage::t_container = nullptr;
std::string TopMessage::t_message;

void TopMessage::Initialize() {
    if (!menuTrell) return;
    IContainer* line = menuTrell->GetRootContainer()->AddChild("topMessage");
    line->left = "50%";
    line->width = "100%";
    line->top = "150px";
    line->textScale = 3.0f;
    line->text = "Aqui vai ficar a mensagme";
    line->textFlag = false;
    line->layoutNumber1 = 0.0f;
    line->layoutNumber2 = -1.0f;
    line->horizontalAlign = 1;
    line->verticalAlign = 1;
    t_container = line;
}

void TopMessage::SetMessage(std::string text) { t_message = std::move(text); }

void TopMessage::ClearMessage() { t_message.clear(); }

void TopMessage::Update() {
    if (!t_container) return;
    t_container->text = t_message;
}
