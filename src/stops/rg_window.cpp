#include "stops/rg_window.h"

#include "bridge/cleo_functions.h"
#include "host/logger.h"
#include "host/texts.h"
#include "hud/bottom_message.h"
#include "stops/docs_window.h"
#include "world/ped.h"
#include "world/peds.h"

namespace {

const CRGBA RG_TEXT_COLOR = CRGBA(30, 30, 30, 255);
const float RG_TEXT_SCALE = 1.6f;
const int WARRANT_CHECK_TIME_MS = 5000;

const CardLabel RG_LABELS[] = {
    {[](const Ped& p) { return p.cpf; }, "16%", nullptr, "10.5%", nullptr, RG_TEXT_COLOR, RG_TEXT_SCALE},
    {[](const Ped& p) { return p.rg; }, "39%", nullptr, "19.5%", nullptr, RG_TEXT_COLOR, RG_TEXT_SCALE},
    {[](const Ped& p) { return p.name; }, "20%", nullptr, "29.5%", nullptr, RG_TEXT_COLOR, RG_TEXT_SCALE},
    {[](const Ped& p) { return p.birthDate; }, "34%", nullptr, "50.5%", nullptr, RG_TEXT_COLOR, RG_TEXT_SCALE},
    {[](const Ped& p) { return std::to_string(p.ref); }, nullptr, "12%", "15%", nullptr, RG_TEXT_COLOR, RG_TEXT_SCALE},
};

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
    if (card != nullptr) AddLabels(card, RG_LABELS);

    // Closing deletes this object, so the buttons keep their own copies of what they need.
    IWindow* cardWindow = window;
    Ped* checkedPed = ped;
    const int pedRef = ped->ref;
    window->AddButton(TranslateText("check_rg", "> Consultar").c_str(), [cardWindow, checkedPed, pedRef]() {
        // The window may take this button with it, so what the check needs is copied first.
        Ped* const person = checkedPed;
        const int handle = pedRef;
        cardWindow->Close();
        StartWarrantCheck(person, handle);
    });
    window->AddButton(("~r~" + Translated("close")).c_str(), [cardWindow]() { cardWindow->Close(); });
}
