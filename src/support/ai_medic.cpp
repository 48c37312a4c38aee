#include "support/ai_medic.h"

#include <cmath>

#include "bridge/cleo_functions.h"
#include "bridge/command_ids.h"
#include "bridge/opcode_caller.h"
#include "bridge/script_commands.h"
#include "bridge/script_task.h"
#include "host/corvane_globals.h"
#include "host/logger.h"
#include "support/ai_controller.h"
#include "support/ai_cop.h"
#include "world/peds.h"
#include "world/vehicles.h"

namespace {

const float AMBULANCE_SPEED = 20.0f;
const double ARRIVAL_DISTANCE = 10.0;
const float PATIENT_SEARCH_DISTANCE = 50.0f;  // strictly nearer
// Following a ped's footsteps stops about 1.5 m from him, measured on the ground, so a little
// more from a patient lying lower: the medic has arrived within a margin over that.
const double FOLLOW_STOPS_AT_DISTANCE = 1.5;
const double AT_PATIENT_DISTANCE = FOLLOW_STOPS_AT_DISTANCE + 1.0;
// A patient not reached by then (something stands in the way) is treated all the same: the
// treatment places the medic beside him anyway, and the ambulance must not wait for ever.
const int32_t APPROACH_TIME_LIMIT_MS = 20000;
const int APPROACH_RETRY_MS = 2000;
const int REVIVE_AFTER_MS = 6000;
// Both waits are queued together in RessurectPed and count from the same moment, so this one must
// stay the shorter: the patient is revived at 6000 ms and the medic searches again at 6500 ms.
const int NEXT_PATIENT_AFTER_MS = 6500;
const int TASK_RUNNING = 0;
const int TASK_DONE = 1;
const int TASK_FAILED = 2;

}  // namespace

// The listeners capture this, so they have to be removed before the object goes. An id of 0 means
// none was registered.
AIMedic::~AIMedic() {
    if (m_leaveVehicleListener != 0) g_onPedLeaveVehicle.Remove(m_leaveVehicleListener);
    if (m_enterVehicleListener != 0) g_onPedEnterVehicle.Remove(m_enterVehicleListener);
}

void AIMedic::Start() {
    logger->Info("AIMedic: Start");
    // The test for 0 keeps a second Start from registering the same listener twice.
    if (m_leaveVehicleListener == 0)
        m_leaveVehicleListener = g_onPedLeaveVehicle.Add([this](int handle) { OnPedLeftVehicle(handle); });
    if (m_enterVehicleListener == 0)
        m_enterVehicleListener = g_onPedEnterVehicle.Add([this](int handle) { OnPedEnteredVehicle(handle); });

    Ped* medic = Peds::GetPed(pedRef);
    // Passengers stop here and wait for their own leave event; one drive task per vehicle is
    // enough.
    if (medic == nullptr || !medic->IsDriver()) return;
    StartDrivingToIncident(GetVehiclePedIsUsing(pedRef));
}

void AIMedic::StartDrivingToIncident(int ambulanceRef) {
    // The task's callbacks hold copies of the position and the handle instead of this, so they do
    // not depend on the behaviour still existing.
    const CVector incident = incidentPosition;
    auto* task = new ScriptTask("drive");
    task->onStart = [ambulanceRef, incident]() {
        SET_CAR_MAX_SPEED(ambulanceRef, AMBULANCE_SPEED);
        SET_CAR_TRAFFIC_BEHAVIOUR(ambulanceRef, DRIVINGMODE_AVOID_CARS);
        CAR_DRIVE_TO(ambulanceRef, incident.x, incident.y, incident.z);
        ENABLE_CAR_SIREN(ambulanceRef, true);
    };
    task->condition = [ambulanceRef, incident]() {
        if (!Vehicles::IsValid(Vehicles::GetVehicle(ambulanceRef))) return TASK_FAILED;
        // Strictly nearer than 10 counts as arrived: 9.9 ends the drive, 10.0 keeps it running.
        return DistanceFromVehicle(ambulanceRef, incident) < ARRIVAL_DISTANCE ? TASK_DONE : TASK_RUNNING;
    };
    task->onSuccess = [ambulanceRef]() {
        Vehicle* ambulance = Vehicles::GetVehicle(ambulanceRef);
        if (ambulance != nullptr) ambulance->MakeOccupantsLeave();
    };
    task->Start();
}

// Gives null for a handle without a record, a ped without a behaviour, and a ped whose behaviour
// is of another type.
AIMedic* AIMedic::MedicOf(int handle) {
    Ped* ped = Peds::GetPed(handle);
    if (ped == nullptr) return nullptr;
    const auto found = AIController::pedsAI.find(ped);
    return found != AIController::pedsAI.end() ? dynamic_cast<AIMedic*>(found->second) : nullptr;
}

void AIMedic::OnPedLeftVehicle(int handle) {
    if (handle == pedRef) DoAction();
}

// Boarding only refreshes what each medic in the vehicle would attend next.
void AIMedic::OnPedEnteredVehicle(int handle) {
    if (handle != pedRef) return;
    // For a seated ped DoAction returns right after its search, so targetRef changes but no
    // patient is claimed.
    DoAction();
    const int vehicle = GetVehiclePedIsUsing(pedRef);
    Vehicle* record = Vehicles::GetVehicle(vehicle);
    if (record == nullptr) return;
    for (int occupant : record->GetCurrentOccupants()) {
        if (occupant == pedRef) continue;
        AIMedic* other = MedicOf(occupant);
        if (other != nullptr) other->DoAction();
    }
}

void AIMedic::FindTarget() {
    logger->Info("AIMedic: FindTarget");
    targetRef = -1;
    const CVector from = PedPosition(pedRef);
    // The limit shrinks with each hit. With candidates at 30, 20 and 20 the first two are taken in
    // turn and the last is skipped, since a tie is not nearer.
    float nearestDistance = PATIENT_SEARCH_DISTANCE;
    for (const auto& entry : Peds::GetPedsMap()) {
        Ped* ped = entry.second;
        // AproachPed sets attended when a medic claims a patient, which keeps two medics from
        // choosing the same one.
        if (entry.first < 0 || !ped->isInjured || ped->attended) continue;
        const float distance = static_cast<float>(Distance(ped->GetPosition(), from));
        if (distance >= nearestDistance) continue;
        targetRef = entry.first;
        nearestDistance = distance;
    }
}

void AIMedic::DoAction() {
    FindTarget();
    Ped* medic = Peds::GetPed(pedRef);
    if (medic == nullptr || medic->IsInAnyCar()) return;
    if (targetRef <= 0) {
        medic->medicDone = true;
        return;
    }
    // A medic busy with a patient keeps it, even though the search above may have changed
    // targetRef.
    if (medic->medicPatient > 0) return;
    Ped* patient = Peds::GetPed(targetRef);
    if (patient == nullptr) return;
    medic->medicPatient = targetRef;
    AproachPed(patient);
}

void AIMedic::AproachPed(Ped* patient) {
    patient->attended = true;
    const int medicRef = pedRef;
    const int patientRef = patient->ref;
    auto* task = new ScriptTask("aproach");
    task->SetStartAgainIfTimeout(APPROACH_RETRY_MS);
    task->onStart = [medicRef, patientRef]() {
        CommandByID(Command::CLEAR_CHAR_TASKS, medicRef);
        TASK_FOLLOW_FOOTSTEPS(medicRef, patientRef);
    };
    task->condition = [medicRef, patientRef, task]() {
        Ped* walker = Peds::GetPed(medicRef);
        Ped* lying = Peds::GetPed(patientRef);
        if (!Peds::IsValid(walker) || !Peds::IsValid(lying)) return TASK_FAILED;
        if (DistanceFromPed(medicRef, lying->GetPosition()) < AT_PATIENT_DISTANCE) return TASK_DONE;
        if (task->totalTime < APPROACH_TIME_LIMIT_MS) return TASK_RUNNING;
        logger->Info("AIMedic: patient %d not reached in time, treated where he lies", patientRef);
        return TASK_DONE;
    };
    task->onSuccess = [medicRef, patientRef]() {
        AIMedic* behaviour = MedicOf(medicRef);
        Ped* reached = Peds::GetPed(patientRef);
        if (behaviour != nullptr && reached != nullptr) behaviour->RessurectPed(reached);
    };
    task->Start();
}

void AIMedic::RessurectPed(Ped* patient) {
    const int medicRef = pedRef;
    const int patientRef = patient->ref;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    CommandByID(Command::GET_OFFSET_FROM_CHAR_IN_WORLD_COORDS, patientRef, 0.0f, -1.0f, 0.0f, &x, &y, &z);
    CommandByID(Command::SET_CHAR_COORDINATES, medicRef, x, y, z);
    PlayAnimationWhenLoaded(medicRef, "CPR", "MEDIC", 8.0f, false, false, false, false, -1);

    CleoFunctions::AddWaitFunction(REVIVE_AFTER_MS, [patientRef]() {
        Ped* revived = Peds::GetPed(patientRef);
        if (revived != nullptr) revived->Reanimate();
    });
    CleoFunctions::AddWaitFunction(NEXT_PATIENT_AFTER_MS, [medicRef]() {
        Ped* medic = Peds::GetPed(medicRef);
        if (medic != nullptr) medic->medicPatient = -1;
        AIMedic* behaviour = MedicOf(medicRef);
        if (behaviour != nullptr) behaviour->DoAction();
    });
}

bool AIMedic::AllMedicsAreDone(int vehicleRef) {
    Vehicle* vehicle = Vehicles::GetVehicle(vehicleRef);
    if (vehicle == nullptr) return true;
    for (int owner : vehicle->GetOwners()) {
        // An owner without a record attends nobody.
        Ped* ped = Peds::GetPed(owner);
        if (ped != nullptr && !ped->medicDone) return false;
    }
    return true;
}

void AIMedic::Update() {
    if (!CommandByID(Command::DOES_CHAR_EXIST, pedRef)) return;
    Ped* medic = Peds::GetPed(pedRef);
    Vehicle* ambulance = AICop::OwnVehicleOf(medic);
    if (ambulance == nullptr) return;
    // Once on its way the ambulance goes as a backup car does when left behind: with its crew, so
    // that a long patrol does not fill the game's pools with ambulances that drive on for ever.
    if (ambulance->leaving) {
        AICop::RemoveIfTooFar(ambulance);
        return;
    }
    if (!AllMedicsAreDone(ambulance->ref)) return;

    if (!medic->IsInAnyCar() && !medic->waitingToEnterVehicle) {
        logger->Info("AIMedic: fazendo todo mundo entrar");
        ambulance->MakeOwnersEnter();
    }
    if (!ambulance->IsAllOwnersInside()) return;
    ambulance->leaving = true;
    logger->Info("AIMedic: todos dentro, indo embora");
    Ped* driver = Peds::GetPed(ambulance->GetCurrentDriver());
    if (driver != nullptr) driver->StartDrivingRandomly();
    CommandByID(Command::MARK_CAR_AS_NO_LONGER_NEEDED, ambulance->ref);
}
