/*
 * Connects the mod to the menu library's events and drives its other parts once per frame.
 * OnModLoad registers the handlers and loads the map textures; game updates do nothing more than
 * store the frame time until the player is ready. The first update after that loads the data, and
 * each update then runs the parts in a fixed order and ends by deleting what was queued. Handlers
 * run behind a guard, so one failing step does not stop the ones after it. The vest button, once
 * clicked, gives way to the pullover and radio buttons.
 */
#include "host/corvane.h"

#include <exception>

#include "audio/audio_collection.h"
#include "audio/audio_sequence.h"
#include "audio/radio_sounds.h"
#include "audio/radio_window.h"
#include "bridge/cleo_functions.h"
#include "bridge/command_ids.h"
#include "bridge/opcode_caller.h"
#include "bridge/script_commands.h"
#include "callouts/atm_system.h"
#include "callouts/biqueiras.h"
#include "callouts/callouts.h"
#include "host/asset_check.h"
#include "host/corvane_globals.h"
#include "host/logger.h"
#include "host/markers.h"
#include "host/mod_folder.h"
#include "hud/bottom_message.h"
#include "hud/top_message.h"
#include "hud/world_widgets.h"
#include "stops/escort.h"
#include "stops/inventory_item_manager.h"
#include "stops/pullover.h"
#include "stops/test_window.h"
#include "support/ai_controller.h"
#include "support/backup_units.h"
#include "support/chase.h"
#include "support/checkpoints.h"
#include "support/criminals.h"
#include "support/police_bases.h"
#include "support/police_vehicles.h"
#include "world/names.h"
#include "world/peds.h"
#include "world/vehicles.h"

// The event handlers call through this pointer, so it has to be set before the first event
// arrives.
Corvane* corvane = nullptr;

static const float START_WIDGET_SIZE = 150.0f;
// Measured from left edge to left edge: with a size of 150 it leaves a gap of 20 between buttons.
static const float START_WIDGET_SPACING = 170.0f;

// Nothing may escape into the menu library: a failing handler is logged and the frame goes on.
template <typename Work>
static void RunGuarded(const char* name, Work work) {
    try {
        work();
    } catch (const std::exception& error) {
        logger->Error("%s failed: %s", name, error.what());
    } catch (...) {
        logger->Error("%s failed", name);
    }
}

// Runs one step inside its numbered diagnostic operation, which is always closed.
template <typename Work>
static void RunDiagnosed(int id, const char* name, Work work) {
    // RunGuarded lets no exception out, so EndOperation is reached even when the work fails.
    menuTrell->BeginOperation(id, name, "");
    RunGuarded(name, work);
    menuTrell->EndOperation(id, "");
}

static void TrackPlayerVehicle() {
    int playerPed = 0;
    CommandByID(Command::GET_PLAYER_CHAR, 0, &playerPed);
    // A handle below 1 means the player uses no vehicle now, and the last one stays remembered.
    int vehicle = GetVehiclePedIsUsing(playerPed);
    if (vehicle >= 1) {
        g_lastPlayerVehicle = vehicle;
    } else {
        vehicle = g_lastPlayerVehicle;
    }
    // Checks the current or the remembered vehicle alike. If the player has left car 1234 and it
    // still exists, 1234 is kept; once it is gone the value falls back to -1.
    if (!CommandByID(Command::DOES_VEHICLE_EXIST, vehicle)) g_lastPlayerVehicle = -1;
}

// Deletes the queued game entities that still exist and drops their records. Walks by index: a
// removal may queue further handles, which are handled in the same pass.
static void DestroyQueued(std::vector<int>& queue, bool (*exists)(int), uint16_t deleteCommand,
                          void (*dropRecord)(int)) {
    // The size is read again on each turn, which is how handles added during the walk are reached.
    // An iterator would not survive the vector growing, and the handle is copied for the same
    // reason.
    for (size_t i = 0; i < queue.size(); ++i) {
        const int handle = queue[i];
        // A handle queued twice is deleted on its first turn and skipped on the second, when the
        // game no longer has it.
        if (!exists(handle)) continue;
        CommandByID(deleteCommand, handle);
        dropRecord(handle);
    }
    queue.clear();
}

static void OnPedRemoved(int handle) {
    logger->Info("onPedRemoved()");
    Peds::RemovePed(handle);
}

static void OnVehicleRemoved(int handle) {
    logger->Info("onVehicleRemoved()");
    // Listeners are told before the record is dropped, so they can still look the vehicle up by
    // its handle.
    g_onVehicleDestroy.Emit(handle);
    logger->Info("Removing veh");
    Vehicles::RemoveVehicle(handle);
}

// An added event for a handle the game does not have (gone again before the event, or never
// there) would make a record every later command on it is refused for.
static void OnPedAdded(int handle, void* gamePed) {
    if (!CommandByID(Command::DOES_CHAR_EXIST, handle)) {
        logger->Error("Peds: ped %d was reported added but the game has no such ped, ignored", handle);
        return;
    }
    Peds::AddPed(handle, gamePed);
}

static void OnVehicleAdded(int handle, void* gameVehicle) {
    if (!CommandByID(Command::DOES_VEHICLE_EXIST, handle)) {
        logger->Error("Vehicles: vehicle %d was reported added but the game has no such vehicle, ignored", handle);
        return;
    }
    Vehicles::AddVehicle(handle, gameVehicle);
}

// Peds and vehicles around the player when the game starts are reported before the first update
// reads the police units, names and items: their records get what they were made without. The
// player's own record is left as it is; nobody stops or frisks him.
static void CompleteRecordsMadeBeforeTheData() {
    for (const auto& entry : Vehicles::GetVehiclesMap()) entry.second->FindPoliceData();
    const int playerPed = GetPlayerPed();
    for (const auto& entry : Peds::GetPedsMap()) {
        if (entry.first != playerPed) entry.second->CompleteFromLoadedData();
    }
}

static MenuTexture LoadAssetTexture(const char* relativePath) {
    return menuTrell->LoadTexture(GetModAssetPath(relativePath).c_str());
}

void Corvane::OnModLoad() {
    // The library passes the game object first and the handle second, while the functions above
    // take them the other way round. Capturing by reference is fine in the inner lambda because
    // RunDiagnosed runs it before returning.
    menuTrell->AddOnPedAdded([](void* gamePed, int handle) {
        RunDiagnosed(56025, "Corvane_op_onPedAdded", [&] { OnPedAdded(handle, gamePed); });
    });
    menuTrell->AddOnPedRemoved(
        [](void*, int handle) { RunDiagnosed(56026, "Corvane_op_onPedRemoved", [&] { OnPedRemoved(handle); }); });
    menuTrell->AddOnVehicleAdded([](void* gameVehicle, int handle) {
        RunDiagnosed(56027, "Corvane_op_onVehicleAdded", [&] { OnVehicleAdded(handle, gameVehicle); });
    });
    menuTrell->AddOnVehicleRemoved([](void*, int handle) {
        RunDiagnosed(56028, "Corvane_op_onVehicleRemoved", [&] { OnVehicleRemoved(handle); });
    });
    menuTrell->AddOnGameUpdate(
        [](unsigned int dt) { RunDiagnosed(56001, "Corvane_op_onGameUpdate", [&] { corvane->OnGameUpdate(dt); }); });
    menuTrell->AddOnPlayerReady([] { RunGuarded("OnPlayerReady", [] { corvane->OnPlayerReady(); }); });

    // Runs ahead of the texture loading, so the log names a bad file before the library tries to
    // open it.
    AssetCheck::CheckPictures();
    textureBlip = LoadAssetTexture("blip.png");
    textureCircle = LoadAssetTexture("map/circle.png");
    textureBigCircle = LoadAssetTexture("map/big_circle.png");
    texturePoliceDP = LoadAssetTexture("map/police_dep.png");

    menuTrell->AddOnDraw([] { RunGuarded("DrawWorldMarkers", DrawWorldMarkers); });
    IContainer* root = menuTrell->GetRootContainer();
    // Without a root container the world widgets get no updates, but the remaining handlers are
    // still registered.
    if (root != nullptr) {
        root->AddOnUpdate([] { RunGuarded("UpdateWorldWidgets", UpdateWorldWidgets); });
    }
    menuTrell->AddOnPostDrawRadar([] { RunGuarded("DrawRadarMarkers", DrawRadarMarkers); });
}

void Corvane::OnGameUpdate(unsigned int dt) {
    // Stored even before the player is ready; everything below waits for OnPlayerReady.
    g_deltaTime = dt;
    if (!g_playerReady) return;

    // The validity checks come first, so that the updates further down work on lists already gone
    // over in this frame. Player position and vehicle follow, ahead of the first update and of the
    // parts that run after it.
    RunDiagnosed(56002, "Corvane_op_checkUnits", [] { BackupUnits::CheckIfVehiclesAreValid(); });
    RunDiagnosed(56003, "Corvane_op_checkCriminals", [] { Criminals::CheckIfCriminalsAreValid(); });
    // Writes into the existing vector instead of replacing it, so pointers to it stay good.
    RunDiagnosed(56004, "Corvane_op_getPlayerPosition", [] { *g_playerPosition = GetPlayerPosition(); });
    RunDiagnosed(56005, "Corvane_op_getPlayerVehicle", [] { TrackPlayerVehicle(); });
    RunDiagnosed(56006, "Corvane_op_firstUpdate", [this] {
        if (hasFirstUpdated) return;
        // Set before the call, so a set-up that throws is logged once and not started again on
        // each frame. The steps after the failing one are then left out for good.
        hasFirstUpdated = true;
        OnFirstUpdate();
    });
    RunDiagnosed(56007, "Corvane_op_pedsUpdate", [] { Peds::Update(); });
    RunDiagnosed(56008, "Corvane_op_vehiclesUpdate", [] { Vehicles::Update(); });
    RunDiagnosed(56009, "Corvane_op_pulloverUpdate", [] { Pullover::Update(); });
    RunDiagnosed(56010, "Corvane_op_criminalsUpdate", [] { Criminals::Update(); });
    RunDiagnosed(56011, "Corvane_op_bottomMessageUpdate", [] { BottomMessage::Update(); });
    RunDiagnosed(56012, "Corvane_op_topMessageUpdate", [] { TopMessage::Update(); });
    RunDiagnosed(56013, "Corvane_op_chaseUpdate", [] { Chase::Update(); });
    RunDiagnosed(56014, "Corvane_op_backupUnitsUpdate", [] { BackupUnits::Update(); });
    RunDiagnosed(56015, "Corvane_op_aiControllerUpdate", [] { AIController::Update(); });
    RunDiagnosed(56016, "Corvane_op_escortUpdate", [] { Escort::Update(); });
    RunDiagnosed(56017, "Corvane_op_policeBasesUpdate", [] { PoliceBases::Update(); });
    RunDiagnosed(56018, "Corvane_op_checkpointsUpdate", [] { Checkpoints::Update(); });
    RunDiagnosed(56019, "Corvane_op_calloutsUpdate", [] { Callouts::Update(); });
    RunDiagnosed(56020, "Corvane_op_audioSequence", [] { AudioSequence::ProcessAudios(); });
    RunDiagnosed(56021, "Corvane_op_radioSoundsUpdate", [] { RadioSounds::Update(); });
    RunDiagnosed(56022, "Corvane_op_cleoFunctionsUpdate", [dt] { CleoFunctions::Update(static_cast<int>(dt)); });
    // Deletion comes after all the updates, so what they queue in this frame goes in the same
    // frame and no part loses a ped or vehicle halfway through its own update.
    RunDiagnosed(56023, "Corvane_op_destroyPeds",
                 [] { DestroyQueued(g_pedsToDestroy, GamePedExists, Command::DELETE_CHAR, Peds::RemovePed); });
    RunDiagnosed(56024, "Corvane_op_destroyVehicles", [] {
        DestroyQueued(g_vehiclesToDestroy, GameVehicleExists, Command::DELETE_CAR, Vehicles::RemoveVehicle);
    });
}

// The order matters at the end: the records are completed only after the items, police vehicles
// and names have been initialised.
void Corvane::OnFirstUpdate() {
    logger->Info("Corvane: first update");

    // These only ask for the animations; the game loads them in its own time and nothing here
    // waits for them.
    CommandByID(Command::REQUEST_ANIMATION, "GANGS");
    CommandByID(Command::REQUEST_ANIMATION, "POLICE");
    CommandByID(Command::REQUEST_ANIMATION, "MEDIC");
    CommandByID(Command::REQUEST_ANIMATION, "CRACK");

    logger->Info("-1");
    logger->Info("InventoryItemManager");
    InventoryItemManager::Initialize();

    logger->Info("PoliceVehicles");
    PoliceVehicles::Initialize();

    logger->Info("PoliceBases");
    PoliceBases::Initialize();

    logger->Info("2");
    Biqueiras::Initialize();
    RadioSounds::Initialize();
    AudioCollection::Initialize();
    BottomMessage::Initialize();

    logger->Info("3");
    TopMessage::Initialize();
    RadioWindow::Initialize();
    BackupUnits::Initialize();
    Names::Initialize();

    logger->Info("4");
    Callouts::Initialize();
    ATMSystem::Initialize();
    // Has to stay behind the initialisers above, since it fills the early records from what they
    // loaded.
    CompleteRecordsMadeBeforeTheData();

    logger->Info("Corvane: first update passed");
}

void Corvane::OnPlayerReady() {
    // The game raises this again when a save is loaded: the officer is on patrol already, and a
    // second vest (and then a second set of widgets) would only double the buttons.
    if (g_playerReady) {
        logger->Info("Corvane: player ready again, nothing to do");
        return;
    }
    // Set before the widget is created, so the per-frame update starts even if the vest button
    // cannot be made.
    g_playerReady = true;

    // Takes the third place in the row: 450 + 2 * 170 = 790 with the start position at 450. The
    // first two places, 450 and 620, stay free for the buttons CreateWidgets adds.
    IWidget* vestWidget = menuTrell->CreateWidget("", GetModAssetPath("widgets/widget_vest.png").c_str(),
                                                  g_widgetsStartPosition.x + 2 * START_WIDGET_SPACING,
                                                  g_widgetsStartPosition.y, START_WIDGET_SIZE);
    if (vestWidget == nullptr) return;
    vestWidget->AddOnClick([vestWidget] {
        RunGuarded("OnClickVestWidget", [vestWidget] {
            // The button removes itself on its first click, which keeps the equipping and the
            // second set of buttons to one time. The pointer is not used again after this.
            vestWidget->Remove();
            TestWindow::TestEquip();
            corvane->CreateWidgets();
        });
    });
}

static void OnClickRadioWidget() {
    // A waiting call takes precedence over the radio window. Accepting it leaves the window as it
    // is, while rejecting it toggles the window, as a click with no call waiting does.
    if (Callouts::HasCalloutToAccept()) {
        Callouts::OpenAcceptMenu([](bool accepted) {
            if (!accepted) RadioWindow::Toggle();
        });
    } else {
        RadioWindow::Toggle();
    }
}

// Adds a new pair of buttons on each call and removes none, so it may run only once; the vest
// click is what calls it.
void Corvane::CreateWidgets() {
    const float x0 = g_widgetsStartPosition.x;
    const float y0 = g_widgetsStartPosition.y;

    IWidget* pulloverWidget =
        menuTrell->CreateWidget("", GetModAssetPath("widgets/widget_pullover.png").c_str(), x0, y0, START_WIDGET_SIZE);
    // A button that could not be created is passed over, and the other one is still set up.
    if (pulloverWidget != nullptr) {
        pulloverWidget->AddOnClick([] { RunGuarded("OnClickPulloverWidget", Pullover::OnClickWidget); });
    }

    IWidget* radioWidget = menuTrell->CreateWidget("", GetModAssetPath("widgets/widget_radio.png").c_str(),
                                                   x0 + START_WIDGET_SPACING, y0, START_WIDGET_SIZE);
    if (radioWidget != nullptr) {
        radioWidget->AddOnClick([] { RunGuarded("OnClickRadioWidget", OnClickRadioWidget); });
    }
}
