// The mod's record of one vehicle the game reported: its registration documents and the ones its
// plate shows, the irregularities rolled for it, the peds that own it, its trunk, its tap button,
// its blip and, for a police model, the unit definition it belongs to.
#pragma once

#include <cstdint>
#include <vector>

#include "host/common_types.h"
#include "host/menu_trell.h"
#include "world/documents.h"
#include "world/life_check.h"

struct WorldWidget;
class Checkpoint;
class Trunk;
struct PoliceVehicleData;

class Vehicle {
public:
    bool pedsInitialized = false;
    int modelId = 0;
    int ref;
    void* gameVehicle;
    CRGBA blipColor = CRGBA(255, 255, 255, 255);
    bool blipVisible = false;
    bool pulledOver = false;
    bool chassisErased = false;
    bool swappedPlate = false;
    IWidget* widget = nullptr;
    WorldWidget* worldWidget = nullptr;
    VehicleDocInfo docs;
    VehicleDocInfo shownDocs;
    int driverOwner = -1;
    std::vector<int> passengerOwners;
    int32_t timeAlive = 0;
    int32_t timeSinceRepair = 0;
    Checkpoint* escortCheckpoint = nullptr;
    CVector escortOffset = CVector(0.0f, -4.0f, 0.0f);
    Trunk* trunk = nullptr;
    PoliceVehicleData* policeData = nullptr;
    // Backup: the ped the crew is driving to (-1 for none), shared by all officers of the car.
    int driveTarget = -1;
    // Backup: what the crew's behaviours found out about the car in one pass of the AI controller
    // (the pass number, 0 for none), so that its officers ask the game once, not each of them.
    uint32_t crewDistancePass = 0;
    bool crewTooFar = false;
    uint32_t crewOwnersPass = 0;
    uint32_t crewInsidePass = 0;
    bool crewAllInside = false;
    // The ambulance has been sent away.
    bool leaving = false;

    Vehicle(int handle, void* gameVehicleObject);
    ~Vehicle();
    Vehicle(const Vehicle&) = delete;
    Vehicle& operator=(const Vehicle&) = delete;

    int GetModelId();
    CVector GetPosition();
    float GetSpeed();
    void ShowBlip(CRGBA color);
    void HideBlip();
    // Hides the vehicle's blip and its occupants' blips.
    void RemoveBlips();
    // The owner's or an occupant's blip colour when one of them shows a blip, else the vehicle's.
    CRGBA GetBlipColor();

    int GetCurrentDriver();
    bool HasDriver();
    std::vector<int> GetCurrentPassengers();
    // The driver (when there is one) followed by the passengers.
    std::vector<int> GetCurrentOccupants();
    // 0 for the driver, passenger seat + 1, -1 when the ped is not inside.
    static int GetCurrentSeatOfPed(int vehicle, int ped);

    bool GetSeatThatPedBelongs(int ped, int& seat);
    // The current driver and passengers become the owners.
    void SetOwners();
    std::vector<int> GetOwners();
    // Visits the owners GetOwners lists, in its order, without building the list.
    template <typename Visit>
    void ForEachOwner(Visit visit) {
        if (IsOwnerPresent(driverOwner)) visit(driverOwner);
        for (int owner : passengerOwners) {
            if (IsOwnerPresent(owner)) visit(owner);
        }
    }
    // Drops owners that are gone, dead or lying injured; a living passenger owner takes over
    // from a lost driver-owner.
    void ValidateOwners();
    void MakeOccupantsLeave();
    void MakeOwnersEnter();
    bool IsAllOwnersInside();
    bool IsAnyOwnersLeavingOrEnteringCar();
    void TryInitializePedsInside();
    bool IsPlayerInside();
    // The player is inside, or it is the vehicle he last used (left standing beside him).
    bool IsPlayerVehicle();

    // Deletes the game vehicle (and, if asked, its tracked occupants) at the end of the frame.
    void QueueDestroy(bool withOccupants);
    void DestroyImmediate();
    // Hands the vehicle and its occupants back to the game.
    void RemoveReferences();

    // Links the record to the police unit of its model, if any; also run again for records made
    // before the units were read.
    void FindPoliceData();

    void Update();

private:
    LifeCheck m_lifeCheck;

    // Whether this frame asks the game anything beyond the look every 100 ms.
    bool HasWorkEveryFrame() const;
    void UpdateWidget();
    static bool IsOwnerPresent(int owner);
    bool HasAnyOccupant();
    void CreateWidget();
    void RollIrregularities();
    void RepairIfWrecked();
    void UpdateEscortCheckpoint();
};
