// A dispatch call written by a modder as a file of the mod folder's "callouts" folder: what it
// announces, where it sends the player, and the scene set up on arrival. It is played with the same
// steps as the built-in calls, so a file can say what any of them does.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "callouts/callout_base.h"
#include "host/common_types.h"

// A shown text: a key of the menu library's language data, or the text itself in both languages.
struct CalloutText {
    std::string key;
    std::string portuguese;
    std::string english;
    int timeMs = 0;

    bool IsEmpty() const { return key.empty() && portuguese.empty() && english.empty(); }
    // The key's translation when the language data knows it, else the form of the player's language.
    std::string Shown() const;
};

enum class CalloutPlace { Points, ATMs, DrugSpots, Road };

enum class SuspectPlacement {
    Pavement,   // the pavement node nearest a random point beside the place
    AtPlace,    // exactly at the place
    Driver,     // at the wheel of the scene's vehicle
    Passenger,  // in the next free passenger seat of the scene's vehicle
};

struct CalloutSuspect {
    static constexpr int kCriminalSkins = -1;
    static constexpr int kUnchanged = -1;

    int count = 1;
    int model = kCriminalSkins;
    int pedType = 4;
    SuspectPlacement placement = SuspectPlacement::Pavement;
    float spawnRadius = 10.0f;
    int weapon = 0;  // none
    int weaponModel = 0;
    int ammo = 100;
    int health = kUnchanged;
    // Chances from 0 to 1; below 0 the ped keeps the disposition rolled for him as for anyone.
    double surrenderChance = -1.0;
    double fightChance = -1.0;
    bool onCriminalsList = true;
    bool blip = true;
    std::string itemsFlag;       // stocks his pockets with the items whose flags hold this text
    float releaseWithin = 0.0f;  // hands him to the game once the player is this near; 0: never
    int attacks = 0;             // the number of the suspect section whose first ped he attacks
};

struct CalloutVehicle {
    static constexpr int kStolenVehicles = -1;

    bool present = false;
    int model = kStolenVehicles;
    bool stolen = true;
    bool blip = true;
    bool drivesOff = true;
};

struct CalloutDefinition {
    std::string fileName;
    CalloutText announcement;
    std::string clip;        // a file of the assets folder, with its numbered takes
    std::string clipFolder;  // a folder of the assets folder: every .wav file in it
    CalloutPlace place = CalloutPlace::Road;
    std::vector<CVector> points;
    int nearest = 3;
    int roadWithin = 800;
    float arrivalRadius = 150.0f;
    bool explosion = false;
    CalloutText onAccept;
    CalloutText onArrival;
    std::vector<CalloutSuspect> suspects;
    CalloutVehicle vehicle;
};

class DataCallout : public CalloutBase {
public:
    explicit DataCallout(CalloutDefinition definition);

    std::string GetBroadcastMessage() override;
    AudioVariationGroup* GetBroadcastAudio() override;
    void OnAccept() override;

    const CalloutDefinition& Definition() const { return m_definition; }

private:
    void OnArrival(CVector place, int blip);

    CalloutDefinition m_definition;
    std::unique_ptr<AudioVariationGroup> m_audio;
};
