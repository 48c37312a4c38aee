#include "support/checkpoints.h"

#include <algorithm>

#include "bridge/command_ids.h"
#include "bridge/opcode_caller.h"
#include "bridge/script_commands.h"

std::vector<std::unique_ptr<Checkpoint>> Checkpoints::AllCheckpoints;

namespace {

const double kShowDistance = 100.0;
const double kMoveTolerance = 0.5;
// The tested point must come this much closer than the sphere's radius to count as inside.
const float kEntryMargin = 0.8f;

}  // namespace

void Checkpoint::Update() {
    if (DistanceFromPed(GetPlayerPed(), position) > kShowDistance) {
        DestroyCheckpoint();
        return;
    }
    if (handle != -1) {
        if (Distance(position, placedPosition) <= kMoveTolerance) return;
        DestroyCheckpoint();
    }
    int sphere = -1;
    CommandByID(Command::ADD_SPHERE, position.x, position.y, position.z, radius, &sphere);
    handle = sphere;
    placedPosition = position;
}

bool Checkpoint::IsInRange(CVector point) {
    // Without a sphere there is nothing to be inside; placedPosition would otherwise still be the
    // world origin before the player first came near, or a spot the owner has long left.
    if (handle == -1) return false;
    return Distance(placedPosition, point) <= double(radius - kEntryMargin);
}

void Checkpoint::CheckEntered(CVector point) {
    if (!IsInRange(point)) {
        inside = false;
        return;
    }
    if (inside) return;
    inside = true;
    if (!onEnter) return;
    // The action may destroy this very checkpoint, so it runs from a copy and nothing of the
    // checkpoint is touched afterwards.
    std::function<void()> action = onEnter;
    action();
}

void Checkpoint::DestroyCheckpoint() {
    if (handle == -1) return;
    CommandByID(Command::REMOVE_SPHERE, handle);
    handle = -1;
}

Checkpoint* Checkpoints::CreateCheckpoint(CVector position) {
    auto checkpoint = std::make_unique<Checkpoint>();
    checkpoint->position = position;
    Checkpoint* created = checkpoint.get();
    AllCheckpoints.push_back(std::move(checkpoint));
    return created;
}

void Checkpoints::DestroyCheckpoint(Checkpoint* checkpoint) {
    if (checkpoint == nullptr) return;
    auto found =
        std::find_if(AllCheckpoints.begin(), AllCheckpoints.end(),
                     [checkpoint](const std::unique_ptr<Checkpoint>& listed) { return listed.get() == checkpoint; });
    // Only listed checkpoints are ours to free; anything else is ignored rather than freed twice.
    if (found == AllCheckpoints.end()) return;
    checkpoint->DestroyCheckpoint();
    AllCheckpoints.erase(found);
}

void Checkpoints::Update() {
    for (const std::unique_ptr<Checkpoint>& checkpoint : AllCheckpoints) checkpoint->Update();
}
