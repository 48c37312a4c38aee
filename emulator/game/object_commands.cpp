// The object commands: creating, turning, proofing and deleting objects, and a ped taking one
// in hand.
#include "emulator/game/command_handlers.h"
#include "emulator/game/command_support.h"
#include "emulator/game/ped_tasks.h"

namespace emu::game {
namespace {

// Map objects and the weapons' models: both can stand in the world as objects.
bool IsObjectModel(int model) {
    const ModelKind kind = ModelCatalogue::KindOf(model);
    return kind == ModelKind::Object || kind == ModelKind::Weapon;
}

}  // namespace

void CreateObject(World& world, CommandCall& call) {
    const int model = call.Int(0);
    if (!NeedLoadedModel(world, call, model, IsObjectModel, "not an object model")) return;
    const int object = world.CreateObject(model, PositionArgument(call, 1), true);
    if (object < 0) {
        call.Fail("object pool full");
        return;
    }
    call.SetInt(0, object);
}

void DeleteObject(World& world, CommandCall& call) {
    world.DeleteObject(call.Int(0));  // an object already gone is fine
}

void SetObjectHeading(World& world, CommandCall& call) {
    ObjectRecord* object = world.Object(call.Int(0));
    if (!object) {
        call.Fail("no such object");
        return;
    }
    world.SetObjectHeading(*object, call.Float(1));
}

void SetObjectProofs(World& world, CommandCall& call) {
    ObjectRecord* object = world.Object(call.Int(0));
    if (!object) {
        call.Fail("no such object");
        return;
    }
    object->bulletProof = call.Int(1) != 0;
    object->fireProof = call.Int(2) != 0;
    object->explosionProof = call.Int(3) != 0;
    object->collisionProof = call.Int(4) != 0;
    object->meleeProof = call.Int(5) != 0;
}

void TaskPickUpObject(World& world, CommandCall& call) {
    PedRecord* ped = NeedPed(world, call, call.Int(0));
    if (!ped) return;
    if (!world.Object(call.Int(1))) {
        call.Fail("no such object");
        return;
    }
    if (ped->dead) return;  // the dead take nothing in hand
    world.GiveObjectToPed(call.Int(1), call.Int(0), {call.Float(2), call.Float(3), call.Float(4)});
    if (!world.Animations().IsLoaded(call.Text(8), call.TextLength(8))) {
        world.ReportAnimationRefused(call.Int(0), call.Text(7), call.TextLength(7), call.Text(8), call.TextLength(8));
        return;
    }
    // The animation goes on while the object is in hand.
    PedTasks::PlayAnimation(*ped, call.Text(7), call.TextLength(7), call.Text(8), call.TextLength(8), true, false, -1);
    ped->animation.holdsObject = true;
}

}  // namespace emu::game
