// Handlers of the ped task, animation and vehicle commands, kept apart from the table.
#pragma once

#include "emulator/game/command_call.h"

namespace emu::game {

// A forward declaration is enough because the handlers take World by reference; a source file that
// uses its members includes world.h itself.
class World;

// peds: tasks, animations and states
void MarkCharAsNoLongerNeeded(World& world, CommandCall& call);
void FreezeCharPosition(World& world, CommandCall& call);
void SetCharStayInCarWhenJacked(World& world, CommandCall& call);
// Takes ped, car, time and seat in that order; the driver's command below has the same first three
// inputs and no seat.
void TaskEnterCarAsPassenger(World& world, CommandCall& call);
void TaskEnterCarAsDriver(World& world, CommandCall& call);
void TaskGoStraightToCoord(World& world, CommandCall& call);
void TaskSmartFleeChar(World& world, CommandCall& call);
void TaskKillCharOnFoot(World& world, CommandCall& call);
void TaskFollowFootsteps(World& world, CommandCall& call);
void TaskAimGunAtChar(World& world, CommandCall& call);
void IsCharPlayingAnim(World& world, CommandCall& call);
void TaskLeaveAnyCar(World& world, CommandCall& call);
void ClearCharTasks(World& world, CommandCall& call);
void TaskPlayAnim(World& world, CommandCall& call);
void RemoveCharFromCarMaintainPosition(World& world, CommandCall& call);

// objects
void CreateObject(World& world, CommandCall& call);
void DeleteObject(World& world, CommandCall& call);
void SetObjectHeading(World& world, CommandCall& call);
void SetObjectProofs(World& world, CommandCall& call);
// The row has ten inputs, with the two texts at 7 and 8 and the time after them at 9.
void TaskPickUpObject(World& world, CommandCall& call);

// vehicles, their seats and spheres
void CarWanderRandomly(World& world, CommandCall& call);
void SetCarCruiseSpeed(World& world, CommandCall& call);
void SetCarDrivingStyle(World& world, CommandCall& call);
void CreateCharInsideCar(World& world, CommandCall& call);
void MarkCarAsNoLongerNeeded(World& world, CommandCall& call);
void CreateCharAsPassenger(World& world, CommandCall& call);
void GetMaximumNumberOfPassengers(World& world, CommandCall& call);
void BoatStop(World& world, CommandCall& call);
void GetCarSpeed(World& world, CommandCall& call);
void SwitchCarSiren(World& world, CommandCall& call);
void AddSphere(World& world, CommandCall& call);
void RemoveSphere(World& world, CommandCall& call);
void IsCarPassengerSeatFree(World& world, CommandCall& call);
void GetCharInCarPassengerSeat(World& world, CommandCall& call);
void SetCarEngineOn(World& world, CommandCall& call);
void CarGotoCoordinates(World& world, CommandCall& call);
void AttachCharToCar(World& world, CommandCall& call);
void DetachCharFromCar(World& world, CommandCall& call);
void AttachCarToCar(World& world, CommandCall& call);
void SetCarFollowCar(World& world, CommandCall& call);
void SetHeliBladesFullSpeed(World& world, CommandCall& call);
void HeliFollowEntity(World& world, CommandCall& call);
void HeliLandAtCoords(World& world, CommandCall& call);
void HeliGotoCoords(World& world, CommandCall& call);

}  // namespace emu::game
