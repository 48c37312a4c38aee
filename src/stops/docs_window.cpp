#include "stops/docs_window.h"

#include <string>

#include "audio/audio_collection.h"
#include "audio/radio_sounds.h"
#include "bridge/cleo_functions.h"
#include "host/corvane_globals.h"
#include "host/logger.h"
#include "host/pm_window.h"
#include "host/texts.h"
#include "hud/bottom_message.h"
#include "world/ped.h"
#include "world/vehicle.h"
#include "world/vehicles.h"

namespace {

const float TEXT_WINDOW_WIDTH = 800.0f;
const int CHECK_MESSAGE_TIME_MS = 5000;
// Equal to the message time, so the message and the wait for the chassis results end together;
// change both at once.
const int CHASSIS_CHECK_TIME_MS = 5000;

// Without a menuTrell the key itself is shown, so a window still has readable text.
std::string Translated(const char* key) { return menuTrell != nullptr ? menuTrell->Translate(key) : key; }

void AddCloseButton(IWindow* window) {
    window->AddButton(("~y~" + Translated("close")).c_str(), [window]() { window->Close(); });
}

// A result comes seconds after it was asked for; by then the vehicle may have left the world.
bool IsStillTracked(Vehicle* vehicle, int vehicleRef) {
    // Only the pointer's value is compared, never what it points to, since the vehicle may already
    // be deleted. That is also why the ref comes as a separate argument. If the ref now belongs to
    // another vehicle, the pointers differ and the result is dropped.
    if (Vehicles::GetVehicle(vehicleRef) == vehicle) return true;
    logger->Info("DocsWindow: the vehicle %d is gone, no check result", vehicleRef);
    return false;
}

void StartPlateCheck(Vehicle* vehicle, int vehicleRef) {
    BottomMessage::SetMessage(Translated("checking_plate"), CHECK_MESSAGE_TIME_MS);
    // With no collection the audio is null and nothing is played, but the wait is still started
    // with it, because its callback is what opens the results.
    IAudio* audio = audioPlateCheck != nullptr ? audioPlateCheck->GetRandomAudio() : nullptr;
    if (audio != nullptr) RadioSounds::PlayAudioNowDontAttach(audio);
    WaitForAudioFinish(audio, [vehicle, vehicleRef]() {
        if (IsStillTracked(vehicle, vehicleRef)) DocsWindow::ShowVehicleResults(vehicle, true);
    });
}

void StartChassisCheck(Vehicle* vehicle, int vehicleRef) {
    BottomMessage::SetMessage(Translated("checking_chassis"), CHECK_MESSAGE_TIME_MS);
    CleoFunctions::AddWaitFunction(CHASSIS_CHECK_TIME_MS, [vehicle, vehicleRef]() {
        if (IsStillTracked(vehicle, vehicleRef)) DocsWindow::ShowVehicleResults(vehicle, false);
    });
}

}  // namespace

void DocsWindow::ShowRGResults(Ped* ped) {
    if (ped == nullptr) return;
    IWindow* window = CreatePM_Window(Translated("window_rg_results"), "RG", TEXT_WINDOW_WIDTH);
    if (window == nullptr) return;
    // The window's own close button is turned off here, and AddCloseButton supplies one instead.
    window->SetShowCloseButton(false);
    window->AddText(
        (ped->wantedByJustice ? Translated("suspect_with_warrant") : Translated("suspect_with_no_warrant")).c_str());
    AddCloseButton(window);
}

void DocsWindow::ShowVehicleVisualInfo(Vehicle* vehicle) {
    if (vehicle == nullptr) return;
    IWindow* window = CreatePM_Window(Translated("window_vehicle"), "Vehicle", TEXT_WINDOW_WIDTH);
    if (window == nullptr) return;
    window->AddText(("- " + TranslateText("doc_plate", "Placa") + ": " + vehicle->shownDocs.plate).c_str());
    window->AddText(("- " + TranslateText("doc_colour", "Cor") + ": ?").c_str());
    const int vehicleRef = vehicle->ref;
    window->AddButton(Translated("check_vehicle_by_plate").c_str(), [window, vehicle, vehicleRef]() {
        // The window may take this button with it, so what the check needs is copied first.
        Vehicle* const checked = vehicle;
        const int handle = vehicleRef;
        window->Close();
        StartPlateCheck(checked, handle);
    });
    AddCloseButton(window);
}

void DocsWindow::ShowVehicleResults(Vehicle* vehicle, bool byPlate) {
    if (vehicle == nullptr) return;
    const VehicleDocInfo docs = byPlate ? vehicle->shownDocs : vehicle->docs;
    IWindow* window = CreatePM_Window(Translated("window_vehicle_results"), "Vehicle", TEXT_WINDOW_WIDTH);
    if (window == nullptr) return;
    window->AddText(("- " + TranslateText("doc_plate", "Placa") + ": " + docs.plate).c_str());
    window->AddText(("- " + TranslateText("doc_chassis", "Chassi") + ": " + docs.chassis).c_str());
    window->AddText(("- " + (docs.stolen ? Translated("vehicle_stolen") : Translated("vehicle_not_stolen"))).c_str());
    window->AddText(
        ("- " + (docs.docExpired ? Translated("vehicle_doc_expired") : Translated("vehicle_doc_ok"))).c_str());
    if (vehicle->swappedPlate) {
        window->AddText(("- ~r~" + Translated("vehicle_caracteristics_not_ok")).c_str());
        if (byPlate) {
            const int vehicleRef = vehicle->ref;
            window->AddButton(Translated("check_vehicle_by_chassis").c_str(), [window, vehicle, vehicleRef]() {
                Vehicle* const checked = vehicle;
                const int handle = vehicleRef;
                window->Close();
                StartChassisCheck(checked, handle);
            });
        }
    } else {
        window->AddText(("- " + Translated("vehicle_caracteristics_ok")).c_str());
    }
    AddCloseButton(window);
}

void DocsWindow::ShowCRLV(Ped* ped, Vehicle* vehicle) {
    if (ped == nullptr || vehicle == nullptr) return;
    IWindow* window = CreatePM_Window(Translated("window_vehicle_results"), "Vehicle", TEXT_WINDOW_WIDTH);
    if (window == nullptr) return;
    window->AddText((TranslateText("doc_plate", "Placa") + ": " + vehicle->docs.plate).c_str());
    window->AddText((TranslateText("doc_renavam", "RENAVAM") + ": " + vehicle->docs.renavam).c_str());
    window->AddText((TranslateText("doc_chassis", "Chassi") + ": " + vehicle->docs.chassis).c_str());
    window->AddText((TranslateText("doc_cpf", "CPF") + ": " + ped->cpf).c_str());
    AddCloseButton(window);
}
