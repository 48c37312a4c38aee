// The mod's record of one pedestrian the game reported: the identity invented for the person, the
// dispositions rolled for traffic stops, the blip and tap button over the ped, what it carries,
// and the plumbing that makes the ped enter or leave vehicles and tells when it did.
#pragma once

#include <string>

#include "host/common_types.h"
#include "host/menu_trell.h"
#include "stops/inventory.h"
#include "world/life_check.h"

struct WorldWidget;
class Checkpoint;

class Ped {
public:
    bool mayBecomeInjured = false;
    std::string animName;
    std::string animBlock;
    int ref;
    void* gamePed;
    bool waitingToLeaveVehicle = false;
    bool waitingToEnterVehicle = false;
    bool surrendered = false;
    bool willSurrender = false;
    bool willKillCops = false;
    bool isInjured = false;
    bool canInteract = false;
    bool arrested = false;
    bool rgShown = false;
    bool wantedByJustice = false;
    CRGBA blipColor = CRGBA(255, 255, 255, 255);
    bool blipVisible = false;
    bool backCheckpointEnabled = false;
    bool friskOnBackCheckpoint = false;
    IWidget* widget = nullptr;
    WorldWidget* worldWidget = nullptr;
    int seat = -1;
    int vehicle = -1;
    int ownedVehicle = -1;
    std::string rg;
    std::string cpf;
    std::string birthDate;
    std::string name;
    std::string cnhCategory;
    std::string cnhValidity;
    Inventory inventory;
    Checkpoint* backCheckpoint = nullptr;
    // Paramedics: a medic is on its way to this injured ped; the ped this medic attends (0 or less
    // when free); this medic has nobody left to attend.
    bool attended = false;
    int medicPatient = -1;
    bool medicDone = false;

    Ped(int handle, void* gamePedObject);
    ~Ped();
    // A record owns its widget and checkpoint, so it is copied only through CopyFrom.
    Ped(const Ped&) = delete;
    Ped& operator=(const Ped&) = delete;

    void ShowBlip(CRGBA color);
    void HideBlip();
    void SetAnim(const std::string& newAnimName, const std::string& newAnimBlock);
    int GetCurrentCar();
    // Deletes the game ped at the end of the frame.
    void QueueDestroy();

    CVector GetPosition();
    // Moves the game ped by writing its transform directly.
    void SetPosition(CVector position);
    bool IsInAnyCar();
    bool IsDriver();
    void UpdateSeatPosition();
    void EnterVehicle(int vehicleRef, int seatIndex);
    void EnterPreviousVehicle();
    void LeaveCar();
    void StartDrivingRandomly();
    void PerformAnims();
    bool IsPerformingAnimation(const std::string& animation);
    void ClearAnim();
    void SetCanDoHandsup();
    void Reanimate();
    bool IsDeadOrInconcious();
    void DestroyImmediate();
    void TryInitializeInventory();
    // For a record made before the names and items were read: a real name in place of the
    // fallback one, and the inventory filled now.
    void CompleteFromLoadedData();
    void InitializeOnVehicle(int vehicleRef);
    void OnEnterBackCheckpoint();
    // The same person under this record's handle: every field of the other record but the handle,
    // the game ped and the owned objects (button, checkpoint), which this record makes for itself.
    void CopyFrom(const Ped& other);

    void Update();

private:
    LifeCheck m_lifeCheck;

    // Whether this frame asks the game anything beyond the look every 100 ms.
    bool HasWorkEveryFrame() const;
    double DistanceToPlayer();
    void UpdateBackCheckpoint();
    void UpdateWidget();
    void CreateWidget();
    // For a ped the game reports dead.
    void HandleDeath();
    bool ReportVehicleChanges();
    void DestroyOwnedObjects();
};
