/*
 * Shows a person's licence as a card image with the personal data laid over it. The base class
 * makes the window first, then the card, its labels and a close button are added to it.
 */
#include "stops/cnh_window.h"

#include "world/ped.h"

namespace {

const CRGBA CNH_TEXT_COLOR = CRGBA(0, 0, 0, 255);
const CRGBA CNH_CATEGORY_COLOR = CRGBA(255, 0, 0, 255);
const float CNH_TEXT_SCALE = 1.6f;
const float CNH_VALIDITY_SCALE = 1.4f;

// Each row pairs a getter with its placement, colour and scale. The getters capture nothing, so
// one constant table serves every person.
const CardLabel CNH_LABELS[] = {
    {[](const Ped& p) { return p.name; }, "17%", nullptr, "23%", nullptr, CNH_TEXT_COLOR, CNH_TEXT_SCALE},
    {[](const Ped& p) { return p.cpf; }, "51%", nullptr, "43.5%", nullptr, CNH_TEXT_COLOR, CNH_TEXT_SCALE},
    {[](const Ped& p) { return p.birthDate; }, "51%", nullptr, "55.5%", nullptr, CNH_TEXT_COLOR, CNH_TEXT_SCALE},
    {[](const Ped& p) { return p.cnhCategory; }, "73%", nullptr, nullptr, "10.5%", CNH_CATEGORY_COLOR, CNH_TEXT_SCALE},
    {[](const Ped& p) { return p.cnhValidity; }, "51%", nullptr, nullptr, "0%", CNH_TEXT_COLOR, CNH_VALIDITY_SCALE},
    {[](const Ped& p) { return std::to_string(p.ref); }, "17%", nullptr, nullptr, "0%", CNH_TEXT_COLOR, CNH_TEXT_SCALE},
};

}  // namespace

CNHWindow::CNHWindow(Ped* cardPed) : DocumentWindow("CNH", cardPed) {}

void CNHWindow::MakeWindow() {
    DocumentWindow::MakeWindow();
    if (window == nullptr || ped == nullptr) return;

    IContainer* card = AddCard("cnhContainer", "cnh.png");
    if (card != nullptr) AddLabels(card, CNH_LABELS);

    // A local copy is captured because naming the member would capture this, tying the button to
    // the life of the CNHWindow object.
    IWindow* cardWindow = window;
    window->AddButton(("~r~" + Translated("close")).c_str(), [cardWindow]() { cardWindow->Close(); });
}
