#include "stops/rg_window.h"

#include "bridge/cleo_functions.h"
#include "host/logger.h"
#include "hud/bottom_message.h"
#include "stops/docs_window.h"
#include "world/ped.h"
#include "world/peds.h"

namespace {

const CRGBA RG_TEXT_COLOR = CRGBA(30, 30, 30, 255);
const float RG_TEXT_SCALE = 1.6f;
const int WARRANT_CHECK_TIME_MS = 5000;

void StartWarrantCheck(Ped* ped, int pedRef) {
    BottomMessage::SetMessage(DocumentWindow::Translated("checking_rg"), WARRANT_CHECK_TIME_MS);
    CleoFunctions::AddWaitFunction(WARRANT_CHECK_TIME_MS, [ped, pedRef]() {
        // The person may have left the world during the check.
        if (Peds::GetPed(pedRef) != ped) {
            logger->Info("RGWindow: the ped %d is gone, no warrant result", pedRef);
            return;
        }
        DocsWindow::ShowRGResults(ped);
    });
}

}  // namespace

RGWindow::RGWindow(Ped* cardPed) : DocumentWindow("RG", cardPed) {}

void RGWindow::MakeWindow() {
    DocumentWindow::MakeWindow();
    if (window == nullptr || ped == nullptr) return;

    IContainer* card = AddCard("rgContainer", "rg.png");
    if (card != nullptr) {
        IContainer* cpf = AddLabel(card, ped->cpf, RG_TEXT_COLOR, RG_TEXT_SCALE);
        cpf->left = "16%";
        cpf->top = "10.5%";
        IContainer* rg = AddLabel(card, ped->rg, RG_TEXT_COLOR, RG_TEXT_SCALE);
        rg->left = "39%";
        rg->top = "19.5%";
        IContainer* name = AddLabel(card, ped->name, RG_TEXT_COLOR, RG_TEXT_SCALE);
        name->left = "20%";
        name->top = "29.5%";
        IContainer* birthDate = AddLabel(card, ped->birthDate, RG_TEXT_COLOR, RG_TEXT_SCALE);
        birthDate->left = "34%";
        birthDate->top = "50.5%";
        IContainer* handle = AddLabel(card, std::to_string(ped->ref), RG_TEXT_COLOR, RG_TEXT_SCALE);
        handle->horizontalAlign = MENU_ALIGN_END;
        handle->right = "12%";
        handle->top = "15%";
    }

    // Closing deletes this object, so the buttons keep their own copies of what they need.
    IWindow* cardWindow = window;
    Ped* checkedPed = ped;
    const int pedRef = ped->ref;
    window->AddButton("> Consultar", [cardWindow, checkedPed, pedRef]() {
        // The window may take this button with it, so what the check needs is copied first.
        Ped* const person = checkedPed;
        const int handle = pedRef;
        cardWindow->Close();
        StartWarrantCheck(person, handle);
    });
    window->AddButton(("~r~" + Translated("close")).c_str(), [cardWindow]() { cardWindow->Close(); });
}
