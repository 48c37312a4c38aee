// The behaviour of a paramedic of an ambulance called over the radio: the ambulance drives with its
// siren to the place it was called to, the paramedics get out, walk to each injured ped nearby in
// turn, perform CPR and revive it, and when nobody is left they board and drive away.
#pragma once

#include <cstdint>

#include "host/common_types.h"
#include "support/ai_ped.h"

class Ped;

class AIMedic : public AIPed {
public:
    // Where the ambulance was called to; set before Start.
    CVector incidentPosition;
    // The injured ped found by the last search.
    int32_t targetRef = -1;

    ~AIMedic() override;
    void Start() override;
    void Update() override;

    void FindTarget();
    // Picks the next patient and walks to it; with nobody left the medic is done.
    void DoAction();
    void AproachPed(Ped* patient);
    void RessurectPed(Ped* patient);

    // Every owner of the vehicle has nobody left to attend (true without owners).
    static bool AllMedicsAreDone(int vehicleRef);

private:
    int m_leaveVehicleListener = 0;
    int m_enterVehicleListener = 0;

    void StartDrivingToIncident(int ambulanceRef);
    void OnPedLeftVehicle(int handle);
    void OnPedEnteredVehicle(int handle);
    static AIMedic* MedicOf(int handle);
};
