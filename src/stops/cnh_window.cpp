#include "stops/cnh_window.h"

#include "world/ped.h"

namespace {

const CRGBA CNH_TEXT_COLOR = CRGBA(0, 0, 0, 255);
const CRGBA CNH_CATEGORY_COLOR = CRGBA(255, 0, 0, 255);
const float CNH_TEXT_SCALE = 1.6f;
const float CNH_VALIDITY_SCALE = 1.4f;

}  // namespace

CNHWindow::CNHWindow(Ped* cardPed) : DocumentWindow("CNH", cardPed) {}

void CNHWindow::MakeWindow() {
    DocumentWindow::MakeWindow();
    if (window == nullptr || ped == nullptr) return;

    IContainer* card = AddCard("cnhContainer", "cnh.png");
    if (card != nullptr) {
        IContainer* name = AddLabel(card, ped->name, CNH_TEXT_COLOR, CNH_TEXT_SCALE);
        name->left = "17%";
        name->top = "23%";
        IContainer* cpf = AddLabel(card, ped->cpf, CNH_TEXT_COLOR, CNH_TEXT_SCALE);
        cpf->left = "51%";
        cpf->top = "43.5%";
        IContainer* birthDate = AddLabel(card, ped->birthDate, CNH_TEXT_COLOR, CNH_TEXT_SCALE);
        birthDate->left = "51%";
        birthDate->top = "55.5%";
        IContainer* category = AddLabel(card, ped->cnhCategory, CNH_CATEGORY_COLOR, CNH_TEXT_SCALE);
        category->left = "73%";
        category->bottom = "10.5%";
        IContainer* validity = AddLabel(card, ped->cnhValidity, CNH_TEXT_COLOR, CNH_VALIDITY_SCALE);
        validity->left = "51%";
        validity->bottom = "0%";
        IContainer* handle = AddLabel(card, std::to_string(ped->ref), CNH_TEXT_COLOR, CNH_TEXT_SCALE);
        handle->left = "17%";
        handle->bottom = "0%";
    }

    IWindow* cardWindow = window;
    window->AddButton(("~r~" + Translated("close")).c_str(), [cardWindow]() { cardWindow->Close(); });
}
