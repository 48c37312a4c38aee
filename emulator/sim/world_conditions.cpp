// Conditions about the world: the player, the peds and vehicles a scenario named, the game's own
// population, and finders that look for a ped or vehicle by what it is (and can name it).
#include <algorithm>
#include <limits>

#include "condition_table.h"
#include "emulator/game/game.h"
#include "text_util.h"

namespace emu::sim {

namespace {

// Distances are in metres. This default serves a named entity's "at", which is tighter than a
// finder's because the entity is already known.
constexpr float kDefaultWithin = 1.0f;
constexpr float kDefaultAtWithin = 2.0f;     // a finder's "at X Y Z"
constexpr float kDefaultNearWithin = 10.0f;  // a finder's "near NAME"
// Slots are counted from 1, so the loop in WeaponsOf includes this number.
constexpr int kWeaponSlots = 13;

// Hands out the game as const, so the conditions here can call only its const members. The
// instance is fetched on each use and no reference is stored between checks.
const emu::game::Game& GameNow() { return emu::game::Game::Instance(); }

// Lists a ped's weapons for reports, such as "22 (50 rounds), 31 (10 rounds)", or "22, 31" without
// ammunition. A slot that cannot be read or holds type 0 counts as empty, so an unarmed ped gives
// an empty string, which the callers turn into words of their own.
std::string WeaponsOf(int ped, bool withAmmo) {
    std::string weapons;
    for (int slot = 1; slot <= kWeaponSlots; ++slot) {
        int type = 0, ammo = 0;
        if (!GameNow().PedWeaponInSlot(ped, slot, type, ammo) || type == 0) continue;
        weapons += (weapons.empty() ? "" : ", ") + std::to_string(type) +
                   (withAmmo ? " (" + std::to_string(ammo) + " rounds)" : "");
    }
    return weapons;
}

// ---- the player ----

void ParsePlayerWeapon(LineReader& reader, Condition& condition, const Declared&) {
    condition.number = reader.Int("the weapon type");
    // Without the word "ammo" the optional stays unset, and CheckPlayerWeapon then accepts any
    // amount.
    if (reader.TakeWord("ammo")) condition.ammo = reader.Int("the ammunition");
}

CheckOutcome CheckPlayerWeapon(const ConditionChecker&, const Condition& condition) {
    const int player = GameNow().PlayerPed();
    // The report is built before the verdict so that success and failure both say what the player
    // holds.
    const std::string weapons = WeaponsOf(player, true);
    const std::string found = "the player holds " + (weapons.empty() ? std::string("no weapon") : weapons);
    int ammo = 0;
    if (!GameNow().PedHasWeapon(player, condition.number, &ammo)) return {false, found};
    // The ammunition must be equal, not merely enough: "player has weapon 22 ammo 50" fails with
    // 49 rounds and with 51.
    return {!condition.ammo || *condition.ammo == ammo, found};
}

void ParsePlayerModel(LineReader& reader, Condition& condition, const Declared&) {
    condition.number = reader.Int("the model id");
}

CheckOutcome CheckPlayerModel(const ConditionChecker&, const Condition& condition) {
    const int model = GameNow().PlayerModel();
    return {model == condition.number, "the player's model is " + std::to_string(model)};
}

void ParsePlayerInVehicle(LineReader& reader, Condition& condition, const Declared& declared) {
    // The vehicle name is optional. "within" and "as" are left unread rather than taken for a
    // name, and the empty text then means any vehicle.
    if (reader.AtEnd() || reader.PeekWord("within") || reader.PeekWord("as")) return;
    condition.text = reader.Word("a vehicle name");
    RequireVehicle(declared, condition.text);
}

CheckOutcome CheckPlayerInVehicle(const ConditionChecker& checker, const Condition& condition) {
    // A handle of 0 stands for no vehicle throughout these checks.
    const int vehicle = GameNow().VehicleOfPed(GameNow().PlayerPed());
    const std::string found =
        vehicle == 0 ? "the player is on foot" : "the player is in vehicle " + std::to_string(vehicle);
    // Without a name it is enough to sit in something. With one, the handles have to agree.
    if (condition.text.empty()) return {vehicle != 0, found};
    int named = 0;
    bool isVehicle = false;
    if (!checker.Resolve(condition.text, named, isVehicle)) return {false, "no vehicle was named " + condition.text};
    // The test against 0 keeps a player on foot from matching should the name resolve to handle 0.
    return {vehicle != 0 && vehicle == named, found};
}

// ---- one named ped or vehicle ----

// The handle of the condition's name, or a report of why there is none.
bool Named(const ConditionChecker& checker, const std::string& name, int& handle, bool& isVehicle,
           CheckOutcome& missing) {
    // Two failures are told apart: a name that resolves to no handle, and one whose entity no
    // longer exists. On false, `missing` holds a finished outcome that the caller returns as it
    // is. On true, the handle and isVehicle are filled in and the entity exists at this moment.
    if (!checker.Resolve(name, handle, isVehicle)) {
        missing = {false, "nothing was named " + name};
        return false;
    }
    if (!EntityExists(handle, isVehicle)) {
        missing = {false, name + " is gone"};
        return false;
    }
    return true;
}

void ParseInSeat(LineReader& reader, Condition& condition, const Declared& declared) {
    condition.number = reader.Int("the seat");
    // Refuses a negative seat while the scenario is being parsed, before any check runs. Seat 0 is
    // the driver, so "in seat 1 of car" means the first passenger.
    if (condition.number < 0) throw std::runtime_error("the seat is 0 (driver) or a passenger seat from 1");
    reader.RequireWord("of");
    condition.otherName = reader.Word("a vehicle name");
    RequireVehicle(declared, condition.otherName);
}

CheckOutcome CheckInSeat(const ConditionChecker& checker, const Condition& condition) {
    int ped = 0, vehicle = 0;
    bool isVehicle = false;
    CheckOutcome missing;
    // Only the ped has to exist. For the vehicle the handle is enough, since the check goes on to
    // ask which vehicle the ped sits in and compares the two.
    if (!Named(checker, condition.name, ped, isVehicle, missing)) return missing;
    if (!checker.Resolve(condition.otherName, vehicle, isVehicle))
        return {false, "nothing was named " + condition.otherName};
    const int sitsIn = GameNow().VehicleOfPed(ped);
    if (sitsIn == 0) return {false, condition.name + " is on foot"};
    // When the ped sits elsewhere the report gives that vehicle's handle, so a wrong vehicle can
    // be told from a wrong seat.
    const std::string in = sitsIn == vehicle ? condition.otherName : "vehicle " + std::to_string(sitsIn);
    return {sitsIn == vehicle && GameNow().SeatOfPed(ped) == condition.number,
            condition.name + " sits in seat " + std::to_string(GameNow().SeatOfPed(ped)) + " of " + in};
}

void ParseEntityState(LineReader& reader, Condition& condition, const Declared& declared) {
    // The state is the word that was read last, so nothing is left to take from the line. Any word
    // other than "dead" and "alive" becomes Gone, which relies on the table row offering just
    // these three.
    const std::string& word = reader.Previous();
    condition.entityState = word == "dead"    ? EntityStateKind::Dead
                            : word == "alive" ? EntityStateKind::Alive
                                              : EntityStateKind::Gone;
    // A vehicle can be gone but not dead or alive, so only those two states insist on a ped.
    if (condition.entityState != EntityStateKind::Gone) RequirePed(declared, condition.name);
}

CheckOutcome CheckEntityState(const ConditionChecker& checker, const Condition& condition) {
    int handle = 0;
    bool isVehicle = false;
    // Named is not used here because it reports a vanished entity as a failure, while for "gone"
    // that is the result hoped for. A name that never got a handle still fails, even for "gone".
    if (!checker.Resolve(condition.name, handle, isVehicle)) return {false, "nothing was named " + condition.name};
    if (!EntityExists(handle, isVehicle))
        return {condition.entityState == EntityStateKind::Gone, condition.name + " is gone"};
    // Parsing lets a vehicle through only with "gone", so one that still exists cannot satisfy the
    // condition.
    if (isVehicle) return {false, condition.name + " still exists"};
    const bool dead = GameNow().IsPedDead(handle);
    // Here the ped exists, so the expected state is Dead or Alive. A condition asking for Gone
    // equals neither and fails, with the ped's present state as the report.
    const bool holds = condition.entityState == (dead ? EntityStateKind::Dead : EntityStateKind::Alive);
    return {holds,
            condition.name + (dead ? " is dead" : " is alive, health " + std::to_string(GameNow().PedHealth(handle)))};
}

void ParseEntityAt(LineReader& reader, Condition& condition, const Declared&) {
    ParsePosition(reader, condition.x, condition.y, condition.z);
    // The distance stays unset when the line gives none. The default is filled in by
    // CheckEntityAt, not here.
    condition.within = reader.WithinDistance();
}

CheckOutcome CheckEntityAt(const ConditionChecker& checker, const Condition& condition) {
    int handle = 0;
    bool isVehicle = false;
    CheckOutcome missing;
    if (!Named(checker, condition.name, handle, isVehicle, missing)) return missing;
    const emu::game::Vec3 at = StandingPosition(handle, isVehicle);
    const float distance = Distance(at, {condition.x, condition.y, condition.z});
    return {distance <= condition.within.value_or(kDefaultWithin),
            condition.name + " is at " + Point(at) + ", " + FormatNumber(distance) + " m away"};
}

// The default for a named entity's "near". The finder's "near" has its own constant with the same
// value, so changing one does not move the other.
constexpr float kDefaultNearDistance = 10.0f;

void ParseEntityNear(LineReader& reader, Condition& condition, const Declared& declared) {
    condition.otherName = reader.Word("a ped or vehicle name");
    RequireEntity(declared, condition.otherName);
    condition.within = reader.WithinDistance();
}

CheckOutcome CheckEntityNear(const ConditionChecker& checker, const Condition& condition) {
    int handle = 0, other = 0;
    bool isVehicle = false, otherIsVehicle = false;
    CheckOutcome missing;
    if (!Named(checker, condition.name, handle, isVehicle, missing) ||
        !Named(checker, condition.otherName, other, otherIsVehicle, missing))
        return missing;
    const float distance = Distance(StandingPosition(handle, isVehicle), StandingPosition(other, otherIsVehicle));
    return {distance <= condition.within.value_or(kDefaultNearDistance),
            condition.name + " is " + FormatNumber(distance) + " m from " + condition.otherName};
}

void ParseAnimation(LineReader& reader, Condition& condition, const Declared&) {
    condition.animation = reader.QuotedText("the animation's name");
}

CheckOutcome CheckEntityPlaying(const ConditionChecker& checker, const Condition& condition) {
    int handle = 0;
    bool isVehicle = false;
    emu::game::PedState state;
    // The state is fetched for two reasons: its failure shows that the ped is gone, and its
    // animation goes into the report. The verdict itself comes from IsPedPlayingAnimation below,
    // not from comparing that text.
    if (!checker.Resolve(condition.name, handle, isVehicle) || !GameNow().GetPedState(handle, state))
        return {false, condition.name + " is gone"};
    const bool holds = GameNow().IsPedPlayingAnimation(handle, condition.animation);
    return {holds,
            condition.name + (state.animation.empty() ? " plays no animation" : " plays " + Quoted(state.animation))};
}

// For conditions whose words already say everything, such as "tracked" or "wandering". It gives
// their table rows a parse function to call.
void ParseNothing(LineReader&, Condition&, const Declared&) {}

CheckOutcome CheckEntityTracked(const ConditionChecker& checker, const Condition& condition) {
    int handle = 0;
    bool isVehicle = false;
    if (!checker.Resolve(condition.name, handle, isVehicle)) return {false, "nothing was named " + condition.name};
    const uint64_t now = GameNow().TimeMs();
    const bool looked =
        isVehicle ? checker.LookedAt().VehicleLookedAt(handle, now) : checker.LookedAt().PedLookedAt(handle, now);
    const char* what = isVehicle ? "DOES_VEHICLE_EXIST" : "IS_CHAR_DEAD or DOES_CHAR_EXIST";
    return {looked, std::string(looked ? "the mod ran " : "the mod did not run ") + what + " for " + condition.name +
                        " (" + std::to_string(handle) + ") in the latest 100 ms"};
}

void ParseSpeed(LineReader& reader, Condition& condition, const Declared&) {
    ParseComparison(reader, condition, "the speed in metres per second");
}

CheckOutcome CheckVehicleSpeed(const ConditionChecker& checker, const Condition& condition) {
    int handle = 0;
    bool isVehicle = false;
    emu::game::VehicleState state;
    if (!checker.Resolve(condition.name, handle, isVehicle) || !GameNow().GetVehicleState(handle, state))
        return {false, condition.name + " is gone"};
    // Both directions are strict: at exactly 10 m/s neither "speed > 10" nor "speed < 10" holds.
    // The bound is in condition.x, the field that also holds a coordinate for "at".
    const bool holds = condition.greater ? state.speed > condition.x : state.speed < condition.x;
    return {holds, condition.name + " drives at " + FormatNumber(state.speed) + " m/s"};
}

void ParseHealth(LineReader& reader, Condition& condition, const Declared&) {
    ParseComparison(reader, condition, "the health");
}

// A ped's health is 0..100, a vehicle's 0..1000.
CheckOutcome CheckHealth(const ConditionChecker& checker, const Condition& condition) {
    int handle = 0;
    bool isVehicle = false;
    CheckOutcome missing;
    if (!Named(checker, condition.name, handle, isVehicle, missing)) return missing;
    int health = 0;
    if (isVehicle) {
        emu::game::VehicleState state;
        // The return value is not needed, as Named has just confirmed that the vehicle exists.
        GameNow().GetVehicleState(handle, state);
        health = state.health;
    } else {
        health = GameNow().PedHealth(handle);
    }
    // The health is a whole number and the bound a float, so the health is converted. The
    // comparison is strict: "health > 100" does not hold for a ped at 100, while "health > 99"
    // does.
    const bool holds = condition.greater ? float(health) > condition.x : float(health) < condition.x;
    return {holds, condition.name + " has health " + std::to_string(health)};
}

void ParseTask(LineReader& reader, Condition& condition, const Declared&) {
    condition.text = reader.Word("a task name such as flee or follow_footsteps");
}

// Stores the task name that "task flee" would have stored, so CheckPedTask serves both conditions.
void ParseFleeing(LineReader&, Condition& condition, const Declared&) { condition.text = "flee"; }

// Scenarios write the game's task names with underscores for spaces: "follow footsteps" is
// follow_footsteps.
CheckOutcome CheckPedTask(const ConditionChecker& checker, const Condition& condition) {
    int handle = 0;
    bool isVehicle = false;
    emu::game::PedState state;
    if (!checker.Resolve(condition.name, handle, isVehicle) || !GameNow().GetPedState(handle, state))
        return {false, condition.name + " is gone"};
    std::string written = state.task;
    // The spaces are replaced in a copy, and the comparison is then exact, including case. The
    // report shows the underscore form too, so a task read there can be written into a scenario
    // unchanged.
    std::replace(written.begin(), written.end(), ' ', '_');
    return {written == condition.text, condition.name + "'s task is " + written};
}

void ParseEngine(LineReader& reader, Condition& condition, const Declared&) {
    // The `greater` flag is borrowed to mean "on". If "on" is not there, "off" is required, so a
    // missing or misspelt word is not taken for off. The siren condition is parsed here as well,
    // and its check reads the flag the same way.
    condition.greater = reader.TakeWord("on");
    if (!condition.greater) reader.RequireWord("off");
}

CheckOutcome CheckVehicleEngine(const ConditionChecker& checker, const Condition& condition) {
    int handle = 0;
    bool isVehicle = false;
    emu::game::VehicleState state;
    if (!checker.Resolve(condition.name, handle, isVehicle) || !GameNow().GetVehicleState(handle, state))
        return {false, condition.name + " is gone"};
    return {state.engineOn == condition.greater, condition.name + "'s engine is " + (state.engineOn ? "on" : "off")};
}

// siren on|off, rotor turning, wandering: what a police unit shows from outside.
CheckOutcome CheckVehicleSiren(const ConditionChecker& checker, const Condition& condition) {
    int handle = 0;
    bool isVehicle = false;
    emu::game::VehicleState state;
    if (!checker.Resolve(condition.name, handle, isVehicle) || !GameNow().GetVehicleState(handle, state))
        return {false, condition.name + " is gone"};
    return {state.sirenOn == condition.greater, condition.name + "'s siren is " + (state.sirenOn ? "on" : "off")};
}

CheckOutcome CheckVehicleRotor(const ConditionChecker& checker, const Condition& condition) {
    int handle = 0;
    bool isVehicle = false;
    emu::game::VehicleState state;
    if (!checker.Resolve(condition.name, handle, isVehicle) || !GameNow().GetVehicleState(handle, state))
        return {false, condition.name + " is gone"};
    // Answered before the rotor is looked at, so a car gets a report that says why it can never
    // pass.
    if (!state.helicopter) return {false, condition.name + " is no helicopter"};
    return {state.rotorTurning,
            condition.name + "'s blades " + (state.rotorTurning ? "turn at full speed" : "are slow")};
}

CheckOutcome CheckVehicleWandering(const ConditionChecker& checker, const Condition& condition) {
    int handle = 0;
    bool isVehicle = false;
    emu::game::VehicleState state;
    if (!checker.Resolve(condition.name, handle, isVehicle) || !GameNow().GetVehicleState(handle, state))
        return {false, condition.name + " is gone"};
    return {state.wandering, condition.name + (state.wandering ? " drives the roads at random" : " does not wander")};
}

void ParsePedWeapon(LineReader& reader, Condition& condition, const Declared&) {
    condition.number = reader.Int("the weapon type");
}

CheckOutcome CheckPedWeapon(const ConditionChecker& checker, const Condition& condition) {
    int handle = 0;
    bool isVehicle = false;
    CheckOutcome missing;
    if (!Named(checker, condition.name, handle, isVehicle, missing)) return missing;
    // The list is only for the report and leaves out the ammunition, because this condition cannot
    // ask for any. The verdict comes from PedHasWeapon.
    const std::string carried = WeaponsOf(handle, false);
    return {GameNow().PedHasWeapon(handle, condition.number),
            condition.name + (carried.empty() ? " carries no weapon" : " carries weapons " + carried)};
}

// ---- counts ----

void ParseCount(LineReader& reader, Condition& condition, const Declared&) {
    // "tracked" and "ambient" share this parser. The word just read tells peds from vehicles, and
    // ">=" is the only comparison accepted.
    condition.vehicles = reader.Previous() == "vehicles";
    reader.RequireWord(">=");
    condition.number = reader.Int("the number");
}

CheckOutcome CheckTrackedCount(const ConditionChecker& checker, const Condition& condition) {
    const uint64_t now = GameNow().TimeMs();
    int tracked = 0, existing = 0;
    if (condition.vehicles) {
        for (int vehicle : GameNow().Vehicles()) {
            ++existing;
            tracked += checker.LookedAt().VehicleLookedAt(vehicle, now) ? 1 : 0;
        }
    } else {
        for (int ped : GameNow().Peds()) {
            if (ped == GameNow().PlayerPed()) continue;
            ++existing;
            tracked += checker.LookedAt().PedLookedAt(ped, now) ? 1 : 0;
        }
    }
    const char* kind = condition.vehicles ? " vehicles" : " peds";
    return {tracked >= condition.number, "the mod looked at " + std::to_string(tracked) + " of the " +
                                             std::to_string(existing) + kind + " in the latest 100 ms"};
}

CheckOutcome CheckAmbientCount(const ConditionChecker&, const Condition& condition) {
    int ambient = 0;
    if (condition.vehicles) {
        for (int vehicle : GameNow().Vehicles()) {
            emu::game::VehicleState state;
            // Whatever is not owned by a script belongs to the game's own population. An entity
            // whose state cannot be read is skipped, because the ownership test runs only after a
            // successful read.
            if (GameNow().GetVehicleState(vehicle, state) && !state.scriptOwned) ++ambient;
        }
    } else {
        for (int ped : GameNow().Peds()) {
            emu::game::PedState state;
            if (ped != GameNow().PlayerPed() && GameNow().GetPedState(ped, state) && !state.scriptOwned) ++ambient;
        }
    }
    return {ambient >= condition.number, "the game's own population holds " + std::to_string(ambient) +
                                             (condition.vehicles ? " vehicles" : " peds")};
}

// ---- finders ----

// ped [MODEL] and vehicle [MODEL], then any of: model M, created by mod, ambient, spawned,
// driver of NAME, in NAME, in seat N of NAME, at X Y Z [within D], near NAME [within D],
// playing "ANIM", dead.
void ParseFinder(LineReader& reader, Condition& condition, const Declared& declared) {
    EntityFilter& filter = condition.filter;
    filter.vehicles = reader.Previous() == "vehicle";
    const char* kind = filter.vehicles ? "a vehicle" : "a ped";
    int model = 0;
    // The next word is only peeked at and is taken once it proves to be a number. In "ped 280
    // dead" the 280 becomes the model. In "ped dead" the word stays for the loop below, and at the
    // end of the line an empty text would simply not parse.
    if (ParseInt(reader.PeekText(), model)) {
        filter.model = model;
        reader.Word("the model id");
    }
    // The descriptions may come in any order and are combined, so a candidate has to meet all of
    // them. If one is repeated, the later value replaces the earlier. "within" and "as" end the
    // loop and stay unread. A distance that belongs to "at" or "near" does not reach this test, as
    // those branches take it themselves.
    while (!reader.AtEnd() && !reader.PeekWord("within") && !reader.PeekWord("as")) {
        if (reader.TakeWord("model")) {
            filter.model = reader.Int("the model id");
        } else if (reader.TakeWord("created")) {
            reader.RequireWord("by");
            reader.RequireWord("mod");
            filter.origin = Origin::Mod;
        } else if (reader.TakeWord("ambient")) {
            filter.origin = Origin::Ambient;
        } else if (reader.TakeWord("spawned")) {
            filter.origin = Origin::Scenario;
        } else if (!filter.vehicles && reader.TakeWord("driver")) {
            // Words that fit only peds test filter.vehicles before TakeWord. For a vehicle the
            // word therefore stays unread and reaches the error below, which can quote it.
            reader.RequireWord("of");
            filter.inVehicle = reader.Word("a vehicle name");
            // "driver of NAME" is the same filter as "in seat 0 of NAME".
            filter.seat = 0;
            RequireVehicle(declared, filter.inVehicle);
        } else if (!filter.vehicles && reader.TakeWord("occupant")) {
            filter.seat = reader.Int("the seat");
            reader.RequireWord("of");
            filter.inVehicle = reader.Word("a vehicle name");
            RequireVehicle(declared, filter.inVehicle);
        } else if (!filter.vehicles && reader.TakeWord("in")) {
            // Plain "in NAME" leaves the seat unset, and CheckFinder then accepts any seat of that
            // vehicle.
            if (reader.TakeWord("seat")) {
                filter.seat = reader.Int("the seat");
                reader.RequireWord("of");
            }
            filter.inVehicle = reader.Word("a vehicle name");
            RequireVehicle(declared, filter.inVehicle);
        } else if (reader.TakeWord("at")) {
            filter.hasPoint = true;
            ParsePosition(reader, filter.x, filter.y, filter.z);
            filter.within = reader.WithinDistance();
        } else if (reader.TakeWord("near")) {
            filter.nearName = reader.Word("a ped or vehicle name");
            RequireEntity(declared, filter.nearName);
            filter.within = reader.WithinDistance();
        } else if (!filter.vehicles && reader.TakeWord("playing")) {
            filter.animation = reader.QuotedText("the animation's name");
        } else if (!filter.vehicles && reader.TakeWord("dead")) {
            filter.dead = true;
        } else {
            // The message lists only the words valid for this kind, so the ped words are left out
            // for a vehicle. A new branch above needs its word added here.
            throw std::runtime_error(
                std::string("expected what ") + kind + " is (model, created by mod, ambient, spawned, " +
                (filter.vehicles ? "" : "driver of, in, in seat N of, occupant N of, playing, dead, ") + "at, near)" +
                reader.Found());
        }
    }
}

// The part of a ped's or vehicle's state that the finder compares, in one shape so that a single
// loop can handle both. Candidates fills it by position, so the order of the fields must match the
// braces there.
struct Candidate {
    int handle = 0;
    int model = 0;
    emu::game::Vec3 position;
    bool scriptOwned = false;
    bool dead = false;
};

bool CreatedByMod(const ConditionChecker& checker, const Candidate& candidate, bool vehicles) {
    // Peds and vehicles have separate sets, so the kind has to come along with the handle: the
    // same number could stand for one of each.
    const auto& created = vehicles ? checker.Names().modCreatedVehicles : checker.Names().modCreatedPeds;
    return created.count(candidate.handle) > 0;
}

// The order decides. The record of what the mod created comes first, then anything no script owns
// is ambient. A script-owned entity is "spawned" if the scenario's set has it, and otherwise is
// put down to the mod, which covers creations that were not recorded.
std::string OriginText(const ConditionChecker& checker, const Candidate& candidate, bool vehicles) {
    if (CreatedByMod(checker, candidate, vehicles)) return "created by the mod";
    if (!candidate.scriptOwned) return "ambient";
    const auto& spawned = vehicles ? checker.Names().spawnedVehicles : checker.Names().spawnedPeds;
    return spawned.count(candidate.handle) ? "spawned" : "created by the mod";
}

bool OriginMatches(const ConditionChecker& checker, const Candidate& candidate, const EntityFilter& filter) {
    const auto& spawned = filter.vehicles ? checker.Names().spawnedVehicles : checker.Names().spawnedPeds;
    switch (filter.origin) {
        case Origin::Any: return true;
        // Ownership alone does not settle it: an entity the mod created is not ambient even when
        // no script owns it any longer.
        case Origin::Ambient: return !candidate.scriptOwned && !CreatedByMod(checker, candidate, filter.vehicles);
        case Origin::Scenario: return spawned.count(candidate.handle) > 0;
        case Origin::Mod:
            // Script-owned entities count as the mod's unless the scenario spawned them. The
            // recorded set adds those the mod created and has since released.
            return (candidate.scriptOwned || CreatedByMod(checker, candidate, filter.vehicles)) &&
                   !spawned.count(candidate.handle);
    }
    return false;
}

std::vector<Candidate> Candidates(bool vehicles) {
    std::vector<Candidate> result;
    if (vehicles) {
        for (int handle : GameNow().Vehicles()) {
            emu::game::VehicleState state;
            if (GameNow().GetVehicleState(handle, state))
                result.push_back({handle, state.model, state.position, state.scriptOwned, false});
        }
        return result;
    }
    for (int handle : GameNow().Peds()) {
        emu::game::PedState state;
        if (handle != GameNow().PlayerPed() && GameNow().GetPedState(handle, state))
            result.push_back({handle, state.model, StandingPosition(handle, false), state.scriptOwned, state.dead});
    }
    return result;
}

CheckOutcome CheckFinder(const ConditionChecker& checker, const Condition& condition) {
    const EntityFilter& filter = condition.filter;
    const char* kind = filter.vehicles ? "vehicle " : "ped ";
    int inVehicle = 0, nearHandle = 0;
    bool isVehicle = false;
    if (!filter.inVehicle.empty() &&
        (!checker.Resolve(filter.inVehicle, inVehicle, isVehicle) || !GameNow().VehicleExists(inVehicle)))
        return {false, filter.inVehicle + " is gone"};
    bool nearIsVehicle = false;
    if (!filter.nearName.empty() &&
        (!checker.Resolve(filter.nearName, nearHandle, nearIsVehicle) || !EntityExists(nearHandle, nearIsVehicle)))
        return {false, filter.nearName + " is gone"};
    const bool measured = filter.hasPoint || !filter.nearName.empty();
    const emu::game::Vec3 point =
        filter.hasPoint ? emu::game::Vec3{filter.x, filter.y, filter.z} : StandingPosition(nearHandle, nearIsVehicle);
    const float within = filter.within.value_or(filter.hasPoint ? kDefaultAtWithin : kDefaultNearWithin);

    const Candidate* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    std::string seen;
    int seenCount = 0;
    const std::vector<Candidate> candidates = Candidates(filter.vehicles);
    for (const Candidate& candidate : candidates) {
        if (filter.model && candidate.model != *filter.model) continue;
        if (!OriginMatches(checker, candidate, filter)) continue;
        if (filter.unnamedOnly && checker.Names().Named(candidate.handle, filter.vehicles)) continue;
        if (!filter.vehicles && candidate.dead != filter.dead) continue;
        if (inVehicle && (GameNow().VehicleOfPed(candidate.handle) != inVehicle ||
                          (filter.seat && GameNow().SeatOfPed(candidate.handle) != *filter.seat)))
            continue;
        const float distance = measured ? Distance(candidate.position, point) : 0.0f;
        const bool playing =
            filter.animation.empty() || GameNow().IsPedPlayingAnimation(candidate.handle, filter.animation);
        if (distance <= within && playing) {
            if (distance < bestDistance) {
                best = &candidate;
                bestDistance = distance;
            }
            continue;
        }
        if (++seenCount <= 4)
            seen += (seen.empty() ? "" : "; ") + std::to_string(candidate.handle) + " (model " +
                    std::to_string(candidate.model) + ") at " + Point(candidate.position) +
                    (measured ? ", " + FormatNumber(distance) + " m away" : "");
    }
    if (best) {
        CheckOutcome outcome{true, kind + std::to_string(best->handle) + " (model " + std::to_string(best->model) +
                                       ", " + OriginText(checker, *best, filter.vehicles) + ") at " +
                                       Point(best->position)};
        outcome.handle = best->handle;
        outcome.isVehicle = filter.vehicles;
        return outcome;
    }
    if (seen.empty()) return {false, std::string("no ") + kind + "of that kind exists"};
    return {false, std::string(filter.vehicles ? "vehicles" : "peds") + " of that kind elsewhere: " + seen +
                       (seenCount > 4 ? "; ..." : "")};
}

}  // namespace

// Ties each wording to its subject, its usage text, a parser and a check. The two functions of a
// row must agree on the fields of Condition: a parser stores the wanted value where its check
// reads it. Some are shared, as ParseEngine is by engine and siren and CheckPedTask by task and
// fleeing, so a change to one of those affects several conditions.
const std::vector<ConditionRow>& WorldConditionRows() {
    using S = ConditionSubject;
    // Built on the first call and kept for the rest of the program, so callers may hold on to the
    // returned reference.
    static const std::vector<ConditionRow> rows = {
        {"player has weapon", S::None, "player has weapon TYPE [ammo N]", ParsePlayerWeapon, CheckPlayerWeapon},
        {"player model", S::None, "player model ID", ParsePlayerModel, CheckPlayerModel},
        {"player in vehicle", S::None, "player in vehicle [NAME]", ParsePlayerInVehicle, CheckPlayerInVehicle},
        {"tracked peds|vehicles", S::None, "tracked peds|vehicles >= N", ParseCount, CheckTrackedCount},
        {"ambient peds|vehicles", S::None, "ambient peds|vehicles >= N", ParseCount, CheckAmbientCount},
        {"ped|vehicle", S::None, "ped|vehicle ...", ParseFinder, CheckFinder, CommandsRead::None, true},
        {"in seat", S::Ped, "in seat N of VEHICLE", ParseInSeat, CheckInSeat},
        {"dead|alive|gone", S::PedOrVehicle, "dead|alive|gone", ParseEntityState, CheckEntityState},
        {"at", S::PedOrVehicle, "at X Y Z [within D]", ParseEntityAt, CheckEntityAt},
        {"near", S::PedOrVehicle, "near NAME2 [within D]", ParseEntityNear, CheckEntityNear},
        {"playing", S::Ped, "playing \"ANIM\"", ParseAnimation, CheckEntityPlaying},
        {"tracked", S::PedOrVehicle, "tracked", ParseNothing, CheckEntityTracked},
        {"speed", S::Vehicle, "speed >|< S", ParseSpeed, CheckVehicleSpeed},
        {"health", S::PedOrVehicle, "health >|< H", ParseHealth, CheckHealth},
        {"task", S::Ped, "task TASK", ParseTask, CheckPedTask},
        {"fleeing", S::Ped, "fleeing", ParseFleeing, CheckPedTask},
        {"engine", S::Vehicle, "engine on|off", ParseEngine, CheckVehicleEngine},
        {"siren", S::Vehicle, "siren on|off", ParseEngine, CheckVehicleSiren},
        {"rotor turning", S::Vehicle, "rotor turning", ParseNothing, CheckVehicleRotor},
        {"wandering", S::Vehicle, "wandering", ParseNothing, CheckVehicleWandering},
        {"has weapon", S::Ped, "has weapon TYPE", ParsePedWeapon, CheckPedWeapon},
    };
    return rows;
}

}  // namespace emu::sim
