#include "stops/document_window.h"

#include "host/corvane_globals.h"
#include "host/pm_window.h"
#include "host/texts.h"
#include "settings/mod_data.h"

DocumentWindow::DocumentWindow(std::string title, Ped* cardPed) : ped(cardPed) {
    window = CreatePM_Window(title, "Document", 900.0f);
    // With no window the close handler is never registered, so the object stays its creator's to
    // delete.
    if (window == nullptr) return;
    window->AddOnClose([this]() {
        // The copy outlives the object, which is gone before the action runs.
        const std::function<void()> action = onClose;
        // From here the captured this dangles, so no member may be read after it. It also means
        // the object has to come from new.
        delete this;
        if (action) action();
    });
}

DocumentWindow::~DocumentWindow() = default;

void DocumentWindow::MakeWindow() {}

IContainer* DocumentWindow::AddCard(const char* containerName, const char* imageFile) {
    IItem* item = window->AddItem("item", 600.0f);
    if (item == nullptr) return nullptr;
    IContainer* content = item->GetContainer();
    if (content == nullptr) return nullptr;
    IContainer* card = content->AddChild(containerName);
    card->width = "100%";
    card->height = "100%";
    if (modData != nullptr) card->imagePath = modData->GetFileFromAssets(imageFile);
    return card;
}

void DocumentWindow::AddPlacedLabel(IContainer* card, const CardLabel& label) const {
    IContainer* placed = AddLabel(card, label.text(*ped), label.color, label.scale);
    if (label.left) placed->left = label.left;
    if (label.right) {
        placed->horizontalAlign = MENU_ALIGN_END;
        placed->right = label.right;
    }
    if (label.top) placed->top = label.top;
    if (label.bottom) placed->bottom = label.bottom;
}

IContainer* DocumentWindow::AddLabel(IContainer* card, const std::string& text, CRGBA color, float scale) {
    IContainer* label = card->AddChild("label");
    label->width = "400px";
    label->height = "50px";
    label->horizontalAlign = MENU_ALIGN_START;
    label->textFlag = true;
    label->textColor = color;
    label->textScale = scale;
    label->text = text;
    return label;
}

std::string DocumentWindow::Translated(const char* key) { return TranslateText(key); }
