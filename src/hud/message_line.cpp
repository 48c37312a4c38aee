#include "hud/message_line.h"

#include "host/corvane_globals.h"
#include "host/texts.h"

IContainer* AddMessageLine(const char* name, ScreenEdge edge, const char* distanceFromEdge, float textScale) {
    if (!menuTrell) return nullptr;
    IContainer* line = menuTrell->GetRootContainer()->AddChild(name);
    line->left = "50%";
    line->width = "100%";
    if (edge == ScreenEdge::Top) {
        line->top = distanceFromEdge;
    } else {
        line->bottom = distanceFromEdge;
    }
    line->textScale = textScale;
    line->text = TranslateText("message_line_placeholder", "Aqui vai ficar a mensagme");
    line->textFlag = false;
    line->layoutNumber1 = 0.0f;
    line->layoutNumber2 = -1.0f;
    line->horizontalAlign = 1;
    line->verticalAlign = 1;
    return line;
}
