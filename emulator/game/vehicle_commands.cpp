// The vehicle commands: driving about, speed, engine and siren, seats and the peds created in
// them, and the sphere markers.
#include <cmath>

#include "emulator/game/command_handlers.h"
#include "emulator/game/command_support.h"
#include "emulator/game/vehicle_driving.h"

namespace emu::game {
namespace {

// The passenger seat a command names (0 = the first passenger seat) as the world counts it
// (1 = the first); -1 when the vehicle has no such seat.
int SeatOfIndex(const VehicleRecord& vehicle, int index) {
    // With 3 passenger seats, indexes 0 to 2 give seats 1 to 3, and 3 or -1 gives -1. A negative
    // index does not mean "any free seat" here; CreateCharAsPassenger handles that case itself.
    return index >= 0 && index < vehicle.passengerSeats ? index + 1 : -1;
}

// Takes the lowest empty seat. Seats count from 1 but the array from 0, hence the seat - 1; an
// entry of 0 is an empty seat. A vehicle without passenger seats gives -1, just like a full one.
int FirstFreePassengerSeat(const VehicleRecord& vehicle) {
    for (int seat = 1; seat <= vehicle.passengerSeats; ++seat) {
        if (vehicle.passengers[static_cast<std::size_t>(seat - 1)] == 0) return seat;
    }
    return -1;
}

// The seat must be 1 or higher and one the vehicle has: 0 or -1 would turn into a huge index in
// the cast. Callers therefore test the result of SeatOfIndex first.
int PassengerIn(const VehicleRecord& vehicle, int seat) {
    return vehicle.passengers[static_cast<std::size_t>(seat - 1)];
}

// Creates a script's ped straight into a free seat.
void CreateSeated(World& world, CommandCall& call, int vehicleHandle, int pedType, int model, int seat) {
    // The model is checked before anything is created, so a refused command leaves no ped behind.
    if (!NeedLoadedModel(world, call, model, ModelCatalogue::IsPed, "not a ped model")) return;
    // Not tested for null: both callers have just found the vehicle under this same handle. They
    // have also made sure that the seat is free.
    const VehicleRecord* vehicle = world.Vehicle(vehicleHandle);
    const int ped = world.CreatePed(pedType, model, world.VehiclePosition(*vehicle), vehicle->headingDegrees, true);
    // The result is not set on this path; the script gets a ped handle only after the ped has been
    // created and seated.
    if (ped < 0) {
        call.Fail("ped pool full");
        return;
    }
    world.PutPedInVehicle(ped, vehicleHandle, seat);
    call.SetInt(0, ped);
}

}  // namespace

// Only sets the task; the car moves when VehicleDriving::Advance next runs. Without the engine on,
// the target speed there would stay 0.
void CarWanderRandomly(World& world, CommandCall& call) {
    VehicleRecord* vehicle = NeedVehicle(world, call, call.Int(0));
    if (!vehicle) return;
    // A driver sent off starts the engine, as the game's drivers do; one switched off later stops.
    vehicle->engineOn = true;
    VehicleDriving::Wander(*vehicle);
}

void SetCarCruiseSpeed(World& world, CommandCall& call) {
    if (VehicleRecord* vehicle = NeedVehicle(world, call, call.Int(0))) {
        const float speed = call.Float(1);
        // NaN, infinity and negative speeds all become 0, so a road task gets a usable target and
        // the car brakes to a stop.
        vehicle->cruiseSpeed = std::isfinite(speed) && speed > 0.0f ? speed : 0.0f;
    }
}

// Stored without a range check. VehicleDriving::StopsForTraffic later reads it and takes values it
// does not list as styles that do not stop.
void SetCarDrivingStyle(World& world, CommandCall& call) {
    if (VehicleRecord* vehicle = NeedVehicle(world, call, call.Int(0))) vehicle->drivingStyle = call.Int(1);
}

void CreateCharInsideCar(World& world, CommandCall& call) {
    const VehicleRecord* vehicle = NeedVehicle(world, call, call.Int(0));
    if (!vehicle) return;
    // A driver of 0 is an empty seat. The check comes first so that no ped is created for a seat
    // that is taken.
    if (vehicle->driver != 0) {
        call.Fail("the driver's seat is taken");
        return;
    }
    CreateSeated(world, call, call.Int(0), call.Int(1), call.Int(2), 0);
}

// A vehicle that is already gone is passed over without failing the command. An existing one stays
// where it is and keeps its task; only the ownership flag changes.
void MarkCarAsNoLongerNeeded(World& world, CommandCall& call) {
    if (VehicleRecord* vehicle = world.Vehicle(call.Int(0))) vehicle->scriptOwned = false;
}

void CreateCharAsPassenger(World& world, CommandCall& call) {
    const VehicleRecord* vehicle = NeedVehicle(world, call, call.Int(0));
    if (!vehicle) return;
    // A negative index searches, any other names one seat. With seat 1 taken and seat 2 free, -1
    // gives seat 2, while 0 gives seat 1 and is refused below as taken.
    const int seat = call.Int(3) < 0 ? FirstFreePassengerSeat(*vehicle) : SeatOfIndex(*vehicle, call.Int(3));
    if (seat < 0) {
        call.Fail(call.Int(3) < 0 ? "no passenger seat is free" : "the vehicle has no such passenger seat");
        return;
    }
    // Matters for a named seat; the search has already returned an empty one.
    if (PassengerIn(*vehicle, seat) != 0) {
        call.Fail("the passenger seat is taken");
        return;
    }
    CreateSeated(world, call, call.Int(0), call.Int(1), call.Int(2), seat);
}

void GetMaximumNumberOfPassengers(World& world, CommandCall& call) {
    if (VehicleRecord* vehicle = NeedVehicle(world, call, call.Int(0))) call.SetInt(0, vehicle->passengerSeats);
}

// Made for boats, it stops any vehicle: the engine goes off, and the driver forgets where he was
// going and how fast; the vehicle rolls to a stop.
void BoatStop(World& world, CommandCall& call) {
    VehicleRecord* vehicle = NeedVehicle(world, call, call.Int(0));
    if (!vehicle) return;
    vehicle->engineOn = false;
    vehicle->driving = DrivingTask::None;
    vehicle->cruiseSpeed = 0.0f;
    vehicle->onRoute = false;
}

// The result has no direction: a vehicle speed of -5 is reported as 5.
void GetCarSpeed(World& world, CommandCall& call) {
    if (VehicleRecord* vehicle = NeedVehicle(world, call, call.Int(0))) call.SetFloat(0, std::fabs(vehicle->speed));
}

void SwitchCarSiren(World& world, CommandCall& call) {
    if (VehicleRecord* vehicle = NeedVehicle(world, call, call.Int(0))) vehicle->sirenOn = call.Int(1) != 0;
}

void AddSphere(World& world, CommandCall& call) {
    const Vec3 position{call.Float(0), call.Float(1), call.Float(2)};
    call.SetInt(0, world.AddSphere(position, call.Float(3)));
}

void RemoveSphere(World& world, CommandCall& call) { world.RemoveSphere(call.Int(0)); }

void IsCarPassengerSeatFree(World& world, CommandCall& call) {
    const VehicleRecord* vehicle = NeedVehicle(world, call, call.Int(0));
    if (!vehicle) return;
    const int seat = SeatOfIndex(*vehicle, call.Int(1));
    // A seat the vehicle does not have counts as not free. The seat > 0 test must come first,
    // because PassengerIn cannot take -1.
    call.SetCondition(seat > 0 && PassengerIn(*vehicle, seat) == 0);
}

void GetCharInCarPassengerSeat(World& world, CommandCall& call) {
    const VehicleRecord* vehicle = NeedVehicle(world, call, call.Int(0));
    if (!vehicle) return;
    const int seat = SeatOfIndex(*vehicle, call.Int(1));
    const int ped = seat > 0 ? PassengerIn(*vehicle, seat) : 0;
    // An empty seat and a missing seat both give the script -1; the 0 that marks an empty seat in
    // the record is not passed on.
    call.SetInt(0, ped != 0 ? ped : -1);
}

void CarGotoCoordinates(World& world, CommandCall& call) {
    VehicleRecord* vehicle = NeedVehicle(world, call, call.Int(0));
    if (!vehicle) return;
    vehicle->engineOn = true;  // as for wandering: a driver sent off starts the engine
    // The game's drivers keep to the roads: a point beside one is stopped at on the road.
    VehicleDriving::DriveTo(*vehicle, PositionArgument(call, 1), false);
}

void SetCarFollowCar(World& world, CommandCall& call) {
    VehicleRecord* vehicle = NeedVehicle(world, call, call.Int(0));
    // Both vehicles must exist now. The leader may still vanish later, so AdvanceFollowing looks
    // it up again at each step.
    if (!vehicle || !NeedVehicle(world, call, call.Int(1))) return;
    const float distance = call.Float(2);
    // A car told to follow itself goes nowhere, which the driving already gives.
    if (!std::isfinite(distance) || distance < 0.0f) {
        // Refused before the engine or the task is touched, so the car goes on with what it was
        // doing. A NaN distance would otherwise end up in the gap that AdvanceFollowing computes.
        call.Fail("bad follow distance");
        return;
    }
    vehicle->engineOn = true;  // as for wandering: a driver sent off starts the engine
    VehicleDriving::FollowCar(*vehicle, call.Int(1), distance);
}

void AttachCharToCar(World& world, CommandCall& call) {
    PedRecord* ped = NeedPed(world, call, call.Int(0));
    if (!ped || !NeedVehicle(world, call, call.Int(1))) return;
    world.AttachPedToVehicle(call.Int(0), call.Int(1), {call.Float(2), call.Float(3), call.Float(4)});
}

void DetachCharFromCar(World& world, CommandCall& call) {
    if (NeedPed(world, call, call.Int(0))) world.DetachPed(call.Int(0));
}

void AttachCarToCar(World& world, CommandCall& call) {
    if (!NeedVehicle(world, call, call.Int(0)) || !NeedVehicle(world, call, call.Int(1))) return;
    // A vehicle towing itself, or its own tower, has no place to be.
    if (!world.AttachVehicleToVehicle(call.Int(0), call.Int(1), {call.Float(2), call.Float(3), call.Float(4)})) {
        call.Fail("a vehicle cannot be attached to itself or to what it tows");
    }
}

// The helicopter commands refuse what cannot fly: a car given them is a mistake of the script.
static VehicleRecord* NeedHelicopter(World& world, CommandCall& call, int handle) {
    // Null covers both a missing vehicle and one that is not a helicopter, so callers need a
    // single test and must leave the record alone when it fails.
    VehicleRecord* vehicle = NeedVehicle(world, call, handle);
    if (!vehicle) return nullptr;
    if (!ModelCatalogue::IsHelicopter(vehicle->model)) {
        call.Fail("not a helicopter");
        return nullptr;
    }
    return vehicle;
}

// One of three conditions for flight: AdvanceHelicopter also wants the engine on and a living
// driver. This command does not start the engine.
void SetHeliBladesFullSpeed(World& world, CommandCall& call) {
    if (VehicleRecord* helicopter = NeedHelicopter(world, call, call.Int(0))) helicopter->rotorFullSpeed = true;
}

void HeliFollowEntity(World& world, CommandCall& call) {
    VehicleRecord* helicopter = NeedHelicopter(world, call, call.Int(0));
    if (!helicopter) return;
    // If both handles are given the ped wins and the car's handle is not even checked: ped 7 with
    // car 3 follows ped 7.
    const int ped = call.Int(1);
    const int car = call.Int(2);
    const float radius = call.Float(3);
    if (!std::isfinite(radius) || radius < 0.0f) {
        call.Fail("bad follow radius");
        return;
    }
    // One of the two names what to follow; a handle of -1 (or 0) is "none".
    if (ped > 0) {
        if (!NeedPed(world, call, ped)) return;
        VehicleDriving::HeliFollow(*helicopter, ped, 0, radius);
    } else if (car > 0) {
        if (!NeedVehicle(world, call, car)) return;
        VehicleDriving::HeliFollow(*helicopter, 0, car, radius);
    } else {
        call.Fail("neither a ped nor a car to follow");
    }
}

namespace {

// Flies the helicopter to the point of the command; it lands there or hovers over it.
void SendHelicopterToPoint(World& world, CommandCall& call, bool land) {
    VehicleRecord* helicopter = NeedHelicopter(world, call, call.Int(0));
    if (!helicopter) return;
    const Vec3 point = PositionArgument(call, 1);
    const float lowest = call.Float(4);
    const float highest = call.Float(5);
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z) || !std::isfinite(lowest) ||
        !std::isfinite(highest)) {
        call.Fail("bad flight point or height");
        return;
    }
    VehicleDriving::HeliFlyTo(*helicopter, point, lowest, highest, land);
}

}  // namespace

void HeliLandAtCoords(World& world, CommandCall& call) { SendHelicopterToPoint(world, call, true); }

void HeliGotoCoords(World& world, CommandCall& call) { SendHelicopterToPoint(world, call, false); }

// Any value other than 0 switches the engine on. Neither the driving task nor the cruise speed
// changes, so a car without a task does not start moving because of this.
void SetCarEngineOn(World& world, CommandCall& call) {
    if (VehicleRecord* vehicle = NeedVehicle(world, call, call.Int(0))) vehicle->engineOn = call.Int(1) != 0;
}

}  // namespace emu::game
