#include "emulator/game/command_table.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "emulator/game/command_handlers.h"
#include "emulator/game/command_support.h"
#include "emulator/game/group_commands.h"
#include "emulator/game/model_catalogue.h"
#include "emulator/game/path_network.h"
#include "emulator/game/world.h"

namespace emu::game {
namespace {

// The one player index the commands accept; any other is refused by NeedPlayer.
constexpr int kPlayerIndex = 0;

// Records the failure itself, so a caller that gets false just returns. It checks the script's
// player index, which is not the handle of the player's ped.
bool NeedPlayer(CommandCall& call, int player) {
    if (player == kPlayerIndex) return true;
    call.Fail("no such player");
    return false;
}

// ---- peds ----

void CreateChar(World& world, CommandCall& call) {
    // Input 0 is the ped type and input 1 the model; the position starts at input 2.
    const int model = call.Int(1);
    if (!NeedLoadedModel(world, call, model, ModelCatalogue::IsPed, "not a ped model")) return;
    // PositionArgument replaces a z of -100 or lower with the ground height at that x and y, so a
    // script passing -100 gets a ped standing on the ground.
    const int ped = world.CreatePed(call.Int(0), model, PositionArgument(call, 2), 0.0f, true);
    // A negative handle means that no ped was made. The command then fails and result 0 is left
    // unset.
    if (ped < 0) {
        call.Fail("ped pool full");
        return;
    }
    call.SetInt(0, ped);
}

void DeleteChar(World& world, CommandCall& call) {
    const int ped = call.Int(0);
    // The player's ped is tested before anything is deleted, since GET_PLAYER_CHAR and the other
    // player commands go on using it.
    if (ped == world.PlayerPed()) {
        call.Fail("the player's ped cannot be deleted");
        return;
    }
    world.DeletePed(ped);  // a ped already gone is fine
}

void SetCharCoordinates(World& world, CommandCall& call) {
    // The lookup serves as a check here: SetPedPosition takes the handle again, not the record.
    if (!NeedPed(world, call, call.Int(0))) return;
    world.SetPedPosition(call.Int(0), PositionArgument(call, 1));
}

void IsCharInAnyCar(World& world, CommandCall& call) {
    // A vehicle handle of 0 in the record means the ped is on foot. A stale ped handle is a
    // failure, not a false condition.
    if (PedRecord* ped = NeedPed(world, call, call.Int(0))) call.SetCondition(ped->vehicle != 0);
}

void IsCharDead(World& world, CommandCall& call) {
    // A ped that is gone counts as dead, as the game has it.
    const PedRecord* ped = world.Ped(call.Int(0));
    call.SetCondition(!ped || ped->dead);
}

void GetCharHeading(World& world, CommandCall& call) {
    if (PedRecord* ped = NeedPed(world, call, call.Int(0))) call.SetFloat(0, ped->headingDegrees);
}

void SetCharHeading(World& world, CommandCall& call) {
    // Two cases end here differently: a missing ped has already failed the command, while a seated
    // ped lets it succeed with the heading unchanged.
    PedRecord* ped = NeedPed(world, call, call.Int(0));
    if (!ped || ped->vehicle != 0) return;  // a seated ped faces where its vehicle faces
    world.SetPedHeading(*ped, call.Float(1));
}

void GiveWeaponToChar(World& world, CommandCall& call) {
    PedRecord* ped = NeedPed(world, call, call.Int(0));
    if (!ped) return;
    // The weapon is input 1 and the ammunition input 2. GiveWeapon reports an unknown type by
    // returning false, which becomes the command's failure.
    if (!world.GiveWeapon(*ped, call.Int(1), call.Int(2))) call.Fail("unknown weapon type");
}

void SetCharHealth(World& world, CommandCall& call) {
    PedRecord* ped = NeedPed(world, call, call.Int(0));
    // Setting health on a dead ped counts as success and changes nothing, so this command cannot
    // be used to revive one.
    if (!ped || ped->dead) return;  // the dead stay dead
    world.SetPedHealth(*ped, call.Int(1));
}

void GetCharHealth(World& world, CommandCall& call) {
    if (PedRecord* ped = NeedPed(world, call, call.Int(0))) call.SetInt(0, ped->health);
}

void IsCharMale(World& world, CommandCall& call) {
    if (PedRecord* ped = NeedPed(world, call, call.Int(0))) call.SetCondition(ModelCatalogue::IsMalePed(ped->model));
}

void GetCharWeaponInSlot(World& world, CommandCall& call) {
    PedRecord* ped = NeedPed(world, call, call.Int(0));
    if (!ped) return;
    const int slot = call.Int(1);
    // Scripts count slots from 1, the array from 0: slot 1 reads weapons[0] and slot kWeaponSlots
    // the last entry. Slot 0 must be refused, or it would read before the array.
    if (slot < 1 || slot > kWeaponSlots) {
        call.Fail("weapon slot out of range");
        return;
    }
    const CarriedWeapon& carried = ped->weapons[slot - 1];
    const WeaponInfo* info = WeaponTable::Find(carried.type);
    call.SetInt(0, carried.type);
    call.SetInt(1, carried.ammo);
    // A carried type without an entry in the weapon table gives model 0 instead of failing the
    // command.
    call.SetInt(2, info ? info->model : 0);
}

void GetOffsetFromCharInWorldCoords(World& world, CommandCall& call) {
    PedRecord* ped = NeedPed(world, call, call.Int(0));
    if (!ped) return;
    // The offset is in the ped's own frame and is turned by its heading before being added to its
    // position. An offset of 0, 0, 0 therefore asks for the ped's position itself.
    const Vec3 offset{call.Float(1), call.Float(2), call.Float(3)};
    SetPositionResults(call, OffsetInWorld(world.PedPosition(*ped), ped->headingDegrees, offset));
}

// A stale handle is a valid question here, so it answers false; going through NeedPed would turn
// that answer into a failure.
void DoesCharExist(World& world, CommandCall& call) { call.SetCondition(world.Ped(call.Int(0)) != nullptr); }

void GetCharModel(World& world, CommandCall& call) {
    if (PedRecord* ped = NeedPed(world, call, call.Int(0))) call.SetInt(0, ped->model);
}

void GetCarCharIsUsing(World& world, CommandCall& call) {
    // The record marks "no vehicle" with 0, but scripts expect -1, so the value is translated on
    // the way out.
    if (PedRecord* ped = NeedPed(world, call, call.Int(0))) call.SetInt(0, ped->vehicle != 0 ? ped->vehicle : -1);
}

// ---- vehicles ----

void CreateCar(World& world, CommandCall& call) {
    const int model = call.Int(0);
    // Checks the kind of model first and then whether it is loaded, so a ped model is reported as
    // the wrong kind even when it is in memory.
    if (!NeedLoadedModel(world, call, model, ModelCatalogue::IsVehicle, "not a vehicle model")) return;
    // The model is input 0 here, so the position starts at input 1, one earlier than in
    // CreateChar. The car starts with heading 0.
    const int vehicle = world.CreateVehicle(model, PositionArgument(call, 1), 0.0f, true);
    if (vehicle < 0) {
        call.Fail("vehicle pool full");
        return;
    }
    call.SetInt(0, vehicle);
}

// The handle goes to World without NeedVehicle, so this handler never fails the command for a car
// that is gone.
void DeleteCar(World& world, CommandCall& call) { world.DeleteVehicle(call.Int(0)); }

void SetCarHealth(World& world, CommandCall& call) {
    // Health is written straight into the record, while a ped's goes through World::SetPedHealth.
    // Anything that must happen when a car's health changes cannot hang on this call.
    if (VehicleRecord* vehicle = NeedVehicle(world, call, call.Int(0))) vehicle->health = call.Int(1);
}

void GetCarHealth(World& world, CommandCall& call) {
    if (VehicleRecord* vehicle = NeedVehicle(world, call, call.Int(0))) call.SetInt(0, vehicle->health);
}

void GetOffsetFromCarInWorldCoords(World& world, CommandCall& call) {
    VehicleRecord* vehicle = NeedVehicle(world, call, call.Int(0));
    if (!vehicle) return;
    const Vec3 offset{call.Float(1), call.Float(2), call.Float(3)};
    // The heading that turns the offset is the vehicle's own; the three results are written in x,
    // y, z order, as the signature lists them.
    SetPositionResults(call, OffsetInWorld(world.VehiclePosition(*vehicle), vehicle->headingDegrees, offset));
}

void GetCarModel(World& world, CommandCall& call) {
    if (VehicleRecord* vehicle = NeedVehicle(world, call, call.Int(0))) call.SetInt(0, vehicle->model);
}

void GetDriverOfCar(World& world, CommandCall& call) {
    if (VehicleRecord* vehicle = NeedVehicle(world, call, call.Int(0))) {
        // An empty driver's seat is 0 in the record and -1 to the script, the same translation as
        // in GetCarCharIsUsing.
        call.SetInt(0, vehicle->driver != 0 ? vehicle->driver : -1);
    }
}

void DoesVehicleExist(World& world, CommandCall& call) { call.SetCondition(world.Vehicle(call.Int(0)) != nullptr); }

// ---- player ----

void GetPlayerChar(World& world, CommandCall& call) {
    if (NeedPlayer(call, call.Int(0))) call.SetInt(0, world.PlayerPed());
}

void AlterWantedLevel(World& world, CommandCall& call) {
    // Input 0 is the player and input 1 the level.
    if (NeedPlayer(call, call.Int(0))) world.SetWantedLevel(call.Int(1));
}

void IsPlayerTargettingChar(World& world, CommandCall& call) {
    if (!NeedPlayer(call, call.Int(0))) return;
    // Any handle may be asked about: one that is no ped is simply not the target.
    const int target = world.PlayerTarget();
    const PedRecord* ped = world.Ped(target);
    call.SetCondition(target != 0 && target == call.Int(1) && ped && world.WithinPlayersAim(world.PedPosition(*ped)));
}

// This command has no player input, so the level is input 0, unlike in AlterWantedLevel.
void SetMaxWantedLevel(World& world, CommandCall& call) { world.SetMaxWantedLevel(call.Int(0)); }

void SetPlayerModel(World& world, CommandCall& call) {
    if (!NeedPlayer(call, call.Int(0))) return;
    const int model = call.Int(1);
    // The model must already be loaded, as for a new ped; a refusal leaves the player's present
    // model in place.
    if (!NeedLoadedModel(world, call, model, ModelCatalogue::IsPed, "not a ped model")) return;
    world.SetPlayerModel(model);
}

// ---- streaming and world queries ----

void RequestModel(World& world, CommandCall& call) { world.ModelStreaming().Request(call.Int(0)); }

void HasModelLoaded(World& world, CommandCall& call) {
    // A model that is not loaded yet gives false, not a failure, so a script can request it and
    // ask again in later frames.
    call.SetCondition(world.ModelStreaming().IsLoaded(call.Int(0)));
}

void LoadAllModelsNow(World& world, CommandCall&) { world.ModelStreaming().LoadRequestedNow(); }

// The game's table has the opcode but no code behind it: it reads no argument and changes nothing.
void Unsupported(World&, CommandCall&) {}

void RequestAnimation(World& world, CommandCall& call) { world.Animations().Request(call.Text(0), call.TextLength(0)); }

void HasAnimationLoaded(World& world, CommandCall& call) {
    call.SetCondition(world.Animations().IsLoaded(call.Text(0), call.TextLength(0)));
}

void RemoveAnimation(World& world, CommandCall& call) { world.Animations().Remove(call.Text(0), call.TextLength(0)); }

// World is unused because PathNetwork answers from the position alone. The height is passed as
// given, without the -100 ground rule of PositionArgument.
void GetClosestCharNode(World&, CommandCall& call) {
    SetPositionResults(call, PathNetwork::NearestPedNode({call.Float(0), call.Float(1), call.Float(2)}));
}

void GetClosestCarNode(World&, CommandCall& call) {
    SetPositionResults(call, PathNetwork::NearestCarNode({call.Float(0), call.Float(1), call.Float(2)}));
}

// ---- markers and effects ----

void AddBlipForCoord(World& world, CommandCall& call) {
    // The height is taken as given here too, so -100 stays -100.
    const Vec3 position{call.Float(0), call.Float(1), call.Float(2)};
    call.SetInt(0, world.AddBlip(position, call.Int(3), call.Int(4)));
}

void ChangeBlipScale(World& world, CommandCall& call) {
    // The blip is changed through the returned pointer, so a missing one must be refused before
    // the write below.
    Blip* blip = world.FindBlip(call.Int(0));
    if (!blip) {
        call.Fail("no such blip");
        return;
    }
    blip->scale = call.Int(1);
}

// Unlike a change of scale, removing a blip does not check the handle here and never fails the
// command.
void RemoveBlip(World& world, CommandCall& call) { world.RemoveBlip(call.Int(0)); }

void AddExplosion(World& world, CommandCall& call) {
    world.Explode({call.Float(0), call.Float(1), call.Float(2)}, call.Int(3));
}

const CommandDefinition kCommands[] = {
    {0x009A, "CREATE_CHAR", "i i f f f -> r", false, "type model x y z -> ped", CreateChar},
    {0x009B, "DELETE_CHAR", "i", false, "ped", DeleteChar},
    {0x00A1, "SET_CHAR_COORDINATES", "i f f f", false, "ped x y z", SetCharCoordinates},
    {0x00A5, "CREATE_CAR", "i f f f -> r", false, "model x y z -> car", CreateCar},
    {0x00A6, "DELETE_CAR", "i", false, "car", DeleteCar},
    {0x00A7, "CAR_GOTO_COORDINATES", "i f f f", false, "car x y z", CarGotoCoordinates},
    {0x00A8, "CAR_WANDER_RANDOMLY", "i", false, "car", CarWanderRandomly},
    {0x00AD, "SET_CAR_CRUISE_SPEED", "i f", false, "car speed", SetCarCruiseSpeed},
    {0x00AE, "SET_CAR_DRIVING_STYLE", "i i", false, "car style", SetCarDrivingStyle},
    {0x00DF, "IS_CHAR_IN_ANY_CAR", "i", true, "ped", IsCharInAnyCar},
    {0x0107, "CREATE_OBJECT", "i f f f -> r", false, "model x y z -> object", CreateObject},
    {0x0108, "DELETE_OBJECT", "i", false, "object", DeleteObject},
    {0x010D, "ALTER_WANTED_LEVEL", "i i", false, "player level", AlterWantedLevel},
    {0x0118, "IS_CHAR_DEAD", "i", true, "ped", IsCharDead},
    {0x0129, "CREATE_CHAR_INSIDE_CAR", "i i i -> r", false, "car type model -> ped", CreateCharInsideCar},
    {0x0164, "REMOVE_BLIP", "i", false, "blip", RemoveBlip},
    {0x0167, "ADD_BLIP_FOR_COORD_OLD", "f f f i i -> r", false, "x y z colour display -> blip", AddBlipForCoord},
    {0x0168, "CHANGE_BLIP_SCALE", "i i", false, "blip scale", ChangeBlipScale},
    {0x0172, "GET_CHAR_HEADING", "i -> r", false, "ped -> heading:f", GetCharHeading},
    {0x0173, "SET_CHAR_HEADING", "i f", false, "ped heading", SetCharHeading},
    {0x0177, "SET_OBJECT_HEADING", "i f", false, "object heading", SetObjectHeading},
    {0x01B2, "GIVE_WEAPON_TO_CHAR", "i i i", false, "ped weapon ammo", GiveWeaponToChar},
    {0x01C2, "MARK_CHAR_AS_NO_LONGER_NEEDED", "i", false, "ped", MarkCharAsNoLongerNeeded},
    {0x01C3, "MARK_CAR_AS_NO_LONGER_NEEDED", "i", false, "car", MarkCarAsNoLongerNeeded},
    {0x01C8, "CREATE_CHAR_AS_PASSENGER", "i i i i -> r", false, "car type model seat -> ped", CreateCharAsPassenger},
    {0x01EA, "GET_MAXIMUM_NUMBER_OF_PASSENGERS", "i -> r", false, "car -> seats", GetMaximumNumberOfPassengers},
    {0x01F0, "SET_MAX_WANTED_LEVEL", "i", false, "level", SetMaxWantedLevel},
    {0x01F5, "GET_PLAYER_CHAR", "i -> r", false, "player -> ped", GetPlayerChar},
    {0x020C, "ADD_EXPLOSION", "f f f i", false, "x y z type", AddExplosion},
    {0x0223, "SET_CHAR_HEALTH", "i i", false, "ped health", SetCharHealth},
    {0x0224, "SET_CAR_HEALTH", "i i", false, "car health", SetCarHealth},
    {0x0226, "GET_CHAR_HEALTH", "i -> r", false, "ped -> health", GetCharHealth},
    {0x0227, "GET_CAR_HEALTH", "i -> r", false, "car -> health", GetCarHealth},
    {0x0247, "REQUEST_MODEL", "i", false, "model", RequestModel},
    {0x0248, "HAS_MODEL_LOADED", "i", true, "model", HasModelLoaded},
    {0x02C0, "GET_CLOSEST_CHAR_NODE", "f f f -> r r r", false, "x y z -> nodeX:f nodeY:f nodeZ:f", GetClosestCharNode},
    {0x02C1, "GET_CLOSEST_CAR_NODE", "f f f -> r r r", false, "x y z -> nodeX:f nodeY:f nodeZ:f", GetClosestCarNode},
    {0x02D4, "BOAT_STOP", "i", false, "car", BoatStop},
    {0x02E3, "GET_CAR_SPEED", "i -> r", false, "car -> speed:f", GetCarSpeed},
    {0x038B, "LOAD_ALL_MODELS_NOW", "", false, "", LoadAllModelsNow},
    {0x0397, "SWITCH_CAR_SIREN", "i i", false, "car on", SwitchCarSiren},
    {0x03A3, "IS_CHAR_MALE", "i", true, "ped", IsCharMale},
    {0x03AC, "REMOVE_ROUTE", "", false, "", Unsupported},
    {0x03BC, "ADD_SPHERE", "f f f f -> r", false, "x y z radius -> sphere", AddSphere},
    {0x03BD, "REMOVE_SPHERE", "i", false, "sphere", RemoveSphere},
    {0x0407, "GET_OFFSET_FROM_CAR_IN_WORLD_COORDS", "i f f f -> r r r", false, "car dx dy dz -> x:f y:f z:f",
     GetOffsetFromCarInWorldCoords},
    {0x0431, "IS_CAR_PASSENGER_SEAT_FREE", "i i", true, "car seat", IsCarPassengerSeatFree},
    {0x0432, "GET_CHAR_IN_CAR_PASSENGER_SEAT", "i i -> r", false, "car seat -> ped", GetCharInCarPassengerSeat},
    {0x0441, "GET_CAR_MODEL", "i -> r", false, "car -> model", GetCarModel},
    {0x0457, "IS_PLAYER_TARGETTING_CHAR", "i i", true, "player ped", IsPlayerTargettingChar},
    {0x0464, "ATTACH_CHAR_TO_CAR", "i i f f f i f i", false, "ped car dx dy dz direction angle weapon",
     AttachCharToCar},
    {0x0465, "DETACH_CHAR_FROM_CAR", "i", false, "ped", DetachCharFromCar},
    {0x046C, "GET_DRIVER_OF_CAR", "i -> r", false, "car -> ped", GetDriverOfCar},
    {0x04A2, "HELI_GOTO_COORDS", "i f f f f f", false, "heli x y z lowest highest", HeliGotoCoords},
    {0x04B8, "GET_CHAR_WEAPON_IN_SLOT", "i i -> r r r", false, "ped slot -> weapon ammo model", GetCharWeaponInSlot},
    {0x04C4, "GET_OFFSET_FROM_CHAR_IN_WORLD_COORDS", "i f f f -> r r r", false, "ped dx dy dz -> x:f y:f z:f",
     GetOffsetFromCharInWorldCoords},
    {0x04D7, "FREEZE_CHAR_POSITION", "i i", false, "ped on", FreezeCharPosition},
    {0x04ED, "REQUEST_ANIMATION", "s", false, "block", RequestAnimation},
    {0x04EE, "HAS_ANIMATION_LOADED", "s", true, "block", HasAnimationLoaded},
    {0x04EF, "REMOVE_ANIMATION", "s", false, "block", RemoveAnimation},
    {0x0526, "SET_CHAR_STAY_IN_CAR_WHEN_JACKED", "i i", false, "ped on", SetCharStayInCarWhenJacked},
    {0x056D, "DOES_CHAR_EXIST", "i", true, "ped", DoesCharExist},
    {0x056E, "DOES_VEHICLE_EXIST", "i", true, "car", DoesVehicleExist},
    {0x05CA, "TASK_ENTER_CAR_AS_PASSENGER", "i i i i", false, "ped car time seat", TaskEnterCarAsPassenger},
    {0x05CB, "TASK_ENTER_CAR_AS_DRIVER", "i i i", false, "ped car time", TaskEnterCarAsDriver},
    {0x05D3, "TASK_GO_STRAIGHT_TO_COORD", "i f f f i i", false, "ped x y z mode time", TaskGoStraightToCoord},
    {0x05DD, "TASK_SMART_FLEE_CHAR", "i i f i", false, "ped threat radius time", TaskSmartFleeChar},
    {0x05E2, "TASK_KILL_CHAR_ON_FOOT", "i i", false, "ped target", TaskKillCharOnFoot},
    {0x0611, "IS_CHAR_PLAYING_ANIM", "i s", true, "ped anim", IsCharPlayingAnim},
    {0x0630, "SET_GROUP_LEADER", "i i", false, "group ped", SetGroupLeader},
    {0x0631, "SET_GROUP_MEMBER", "i i", false, "group ped", SetGroupMember},
    {0x0633, "TASK_LEAVE_ANY_CAR", "i", false, "ped", TaskLeaveAnyCar},
    {0x0635, "TASK_AIM_GUN_AT_CHAR", "i i i", false, "ped target time", TaskAimGunAtChar},
    {0x0665, "GET_CHAR_MODEL", "i -> r", false, "ped -> model", GetCharModel},
    {0x0683, "ATTACH_CAR_TO_CAR", "i i f f f f f f", false, "car target dx dy dz rx ry rz", AttachCarToCar},
    {0x0687, "CLEAR_CHAR_TASKS", "i", false, "ped", ClearCharTasks},
    {0x070A, "TASK_PICK_UP_OBJECT", "i i f f f i i s s i", false, "ped object dx dy dz bone flag anim block time",
     TaskPickUpObject},
    {0x0726, "HELI_FOLLOW_ENTITY", "i i i f", false, "heli ped car radius", HeliFollowEntity},
    {0x0743, "HELI_LAND_AT_COORDS", "i f f f f f", false, "heli x y z lowest highest", HeliLandAtCoords},
    {0x07AF, "GET_PLAYER_GROUP", "i -> r", false, "player -> group", GetPlayerGroup},
    {0x07F8, "SET_CAR_FOLLOW_CAR", "i i f", false, "car target distance", SetCarFollowCar},
    {0x0811, "GET_CAR_CHAR_IS_USING", "i -> r", false, "ped -> car", GetCarCharIsUsing},
    {0x0812, "TASK_PLAY_ANIM_NON_INTERRUPTABLE", "i s s f i i i i i", false,
     "ped anim block blend loop lockX lockY lockFinal time", TaskPlayAnim},
    {0x0825, "SET_HELI_BLADES_FULL_SPEED", "i", false, "heli", SetHeliBladesFullSpeed},
    {0x0850, "TASK_FOLLOW_FOOTSTEPS", "i i", false, "ped target", TaskFollowFootsteps},
    {0x0918, "SET_CAR_ENGINE_ON", "i i", false, "car on", SetCarEngineOn},
    {0x09C7, "SET_PLAYER_MODEL", "i i", false, "player model", SetPlayerModel},
    {0x09C9, "REMOVE_CHAR_FROM_CAR_MAINTAIN_POSITION", "i i", false, "ped car", RemoveCharFromCarMaintainPosition},
    {0x09CA, "SET_OBJECT_PROOFS", "i i i i i i", false, "object bullet fire explosion collision melee",
     SetObjectProofs},
};

}  // namespace

// Begin and End bound the rows as a half-open range, and Find builds its index by walking it.
const CommandDefinition* CommandTable::Begin() { return std::begin(kCommands); }
const CommandDefinition* CommandTable::End() { return std::end(kCommands); }

// Returns null for an opcode without a row. The index is built once, on the first call, and later
// calls cost one array read, which matters because commands run many times in a frame.
const CommandDefinition* CommandTable::Find(uint16_t opcode) {
    // Every opcode below the negation bit has a slot: its row's index plus one, 0 for none.
    static const std::vector<uint16_t> slots = [] {
        // 0x8000 slots cover opcodes 0 to 0x7FFF, and the zero fill marks them all as having no
        // row.
        std::vector<uint16_t> table(0x8000, 0);
        for (const CommandDefinition* entry = Begin(); entry != End(); ++entry) {
            // The bound keeps the write inside the table, and the test for 0 lets the first row
            // win if two share an opcode.
            if (entry->opcode < table.size() && table[entry->opcode] == 0)
                table[entry->opcode] = static_cast<uint16_t>(IndexOf(entry) + 1);
        }
        return table;
    }();
    // An opcode with the negation bit set, such as 0x80DF, ends here with null, so a caller must
    // clear that bit first to find the row of 0x00DF.
    if (opcode >= slots.size()) return nullptr;
    const uint16_t slot = slots[opcode];
    // The stored number is one more than the row's index: 0x009A, the first row, has slot 1 and
    // gives Begin() + 0, while 0x00DF, the tenth, has slot 10 and gives Begin() + 9.
    return slot != 0 ? Begin() + (slot - 1) : nullptr;
}

}  // namespace emu::game
