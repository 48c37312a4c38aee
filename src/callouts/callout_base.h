// One kind of dispatch call: what the radio announces and the scene it sets up once accepted.
#pragma once

#include <functional>
#include <string>
#include <vector>

class AudioVariationGroup;

class CalloutBase {
public:
    virtual ~CalloutBase() = default;
    virtual std::string GetBroadcastMessage() = 0;
    virtual AudioVariationGroup* GetBroadcastAudio() = 0;
    virtual void OnAccept() = 0;
};

class Ped;
class Vehicle;
struct CVector;

// What the scenes of the call types share: the arrival wait, the radar mark, taking created
// peds and cars into the registries.
namespace CalloutScene {

constexpr int kMarkerColour = 0;
constexpr int kMarkerDisplay = 3;
constexpr int kMarkerScale = 3;

int MarkOnRadar(const CVector& destination);
// Runs onArrival once the player comes within the radius, whatever became of the callout.
void WaitForArrival(const CVector& destination, float radius, std::function<void()> onArrival);
// The record of a ped or car the scene created, made now unless the game already reported it.
Ped* TrackPed(int handle);
Vehicle* TrackVehicle(int handle);
// A uniform choice from a non-empty list of models.
int RandomModelOf(const std::vector<int>& models);

// The call the player gave up: its radar mark goes, its arrival never comes, and the people and
// vehicles its scene made are handed back to the game, but for those in custody; what a scene
// still loading makes afterwards goes the same way (Update).
void GiveUp();
void Update();

}  // namespace CalloutScene
