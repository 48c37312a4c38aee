#include "callouts/data_callout.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>

#include "audio/audio_variation_group.h"
#include "bridge/command_ids.h"
#include "bridge/model_loader.h"
#include "bridge/opcode_caller.h"
#include "bridge/random_draws.h"
#include "bridge/script_commands.h"
#include "bridge/script_task.h"
#include "callouts/atm_system.h"
#include "callouts/biqueiras.h"
#include "callouts/callouts.h"
#include "host/corvane_globals.h"
#include "host/logger.h"
#include "host/texts.h"
#include "hud/bottom_message.h"
#include "settings/mod_data.h"
#include "stops/inventory_item_manager.h"
#include "support/criminals.h"
#include "world/ped.h"
#include "world/vehicle.h"

namespace {

namespace fs = std::filesystem;

const CRGBA kSuspectBlip(255, 0, 0, 255);

// A chance from 0 to 1 as whole per cent, cut as the settings' chances are.
int ChancePercent(double chance) { return std::clamp(static_cast<int>(chance * 100.0), 0, 100); }

// Below 0 the ped keeps what his record says; 0 and 1 need no roll.
void ApplySurrenderChance(Ped* ped, double chance) {
    if (chance < 0.0) return;
    if (chance >= 1.0 || chance == 0.0) {
        ped->willSurrender = chance >= 1.0;
        return;
    }
    ped->willSurrender = RandomPercent() < ChancePercent(chance);
}

// As the surrender chance, except that a ped whose record already makes him fight keeps fighting.
void ApplyFightChance(Ped* ped, double chance) {
    if (chance < 0.0) return;
    if (chance >= 1.0 || chance == 0.0) {
        ped->willKillCops = chance >= 1.0;
        return;
    }
    if (!ped->willKillCops) ped->willKillCops = RandomPercent() < ChancePercent(chance);
}

void StockPockets(Ped* ped, const std::string& flag) {
    for (const auto& [key, definition] : InventoryItemManager::itemDefinitions) {
        if (definition->flags.find(flag) == std::string::npos) continue;
        if (RandomPercent() >= ChancePercent(std::clamp(definition->chance, -2.0, 2.0))) continue;
        if (definition->maxAmount < 1) continue;
        ped->inventory.AddItem(key, 1 + RandomBelow(definition->maxAmount));
    }
}

// Until the player comes near the ped stays where the scene put him; then he is the game's.
void ReleaseWhenPlayerNear(int handle, CVector place, float radius) {
    auto* task = new ScriptTask("taskRemoveRef");
    task->condition = [place, radius]() { return Distance(GetPlayerPosition(), place) <= radius ? 1 : 0; };
    task->onSuccess = [handle]() {
        if (!CommandByID(Command::DOES_CHAR_EXIST, handle)) return;
        CommandByID(Command::CLEAR_CHAR_TASKS, handle);
        CommandByID(Command::MARK_CHAR_AS_NO_LONGER_NEEDED, handle);
    };
    task->Start();
}

std::optional<CVector> NearbyPoint(const std::vector<CVector>& points, int nearest) {
    if (points.empty()) return std::nullopt;
    const CVector player = GetPlayerPosition();
    std::vector<CVector> sorted = points;
    std::stable_sort(sorted.begin(), sorted.end(), [&player](const CVector& a, const CVector& b) {
        return Distance(a, player) < Distance(b, player);
    });
    const int choices = std::min(std::max(nearest, 1), static_cast<int>(sorted.size()));
    return sorted[static_cast<size_t>(RandomBelow(choices))];
}

// The road node nearest a random point up to the range away from the player on each axis.
CVector NearbyRoadNode(int range) {
    const int player = GetPlayerPed();
    const int dx = RandomBelow(2 * range + 1) - range;
    const int dy = RandomBelow(2 * range + 1) - range;
    const CVector probe = PedOffset(player, static_cast<float>(dx), static_cast<float>(dy), 0.0f);
    CVector node;
    CommandByID(Command::GET_CLOSEST_CAR_NODE, probe.x, probe.y, probe.z, &node.x, &node.y, &node.z);
    return node;
}

std::optional<CVector> ChoosePlace(const CalloutDefinition& call) {
    switch (call.place) {
        case CalloutPlace::ATMs: return ATMSystem::GetATMLocation(GetPlayerPosition());
        case CalloutPlace::DrugSpots: return Biqueiras::GetRandomCloseBiqueira(GetPlayerPosition()).position;
        case CalloutPlace::Road: return NearbyRoadNode(call.roadWithin);
        case CalloutPlace::Points: return NearbyPoint(call.points, call.nearest);
    }
    return std::nullopt;
}

struct SceneModels {
    int vehicle = 0;
    std::vector<int> suspects;  // one per ped, in the order they are created
};

class SceneBuilder {
public:
    SceneBuilder(const CalloutDefinition& call, CVector place) : m_call(call), m_place(place) {}

    void Build(const SceneModels& models) {
        if (m_call.vehicle.present && !CreateVehicle(models.vehicle)) return;
        size_t modelIndex = 0;
        for (size_t section = 0; section < m_call.suspects.size(); ++section) {
            const CalloutSuspect& suspect = m_call.suspects[section];
            int first = 0;
            for (int i = 0; i < suspect.count; ++i) {
                const int handle = CreateSuspect(suspect, models.suspects[modelIndex++]);
                if (first == 0) first = handle;
            }
            m_firstOfSection.push_back(first);
        }
        StartFights();
        if (m_car > 0 && m_call.vehicle.drivesOff) {
            CommandByID(Command::MARK_CAR_AS_NO_LONGER_NEEDED, m_car);
            CommandByID(Command::SET_CAR_ENGINE_ON, m_car, 1);
            CommandByID(Command::CAR_WANDER_RANDOMLY, m_car);
        }
    }

private:
    bool CreateVehicle(int model) {
        CommandByID(Command::CREATE_CAR, model, m_place.x, m_place.y, m_place.z, &m_car);
        Vehicle* vehicle = CalloutScene::TrackVehicle(m_car);
        if (vehicle == nullptr) {
            logger->Error("DataCallout %s: the game did not create the vehicle", m_call.fileName.c_str());
            m_car = 0;
            return false;
        }
        if (m_call.vehicle.stolen) {
            vehicle->docs.stolen = true;
            vehicle->shownDocs.stolen = true;
        }
        if (m_call.vehicle.blip) vehicle->ShowBlip(kSuspectBlip);
        return true;
    }

    int Spawn(const CalloutSuspect& suspect, int model) {
        int handle = 0;
        switch (suspect.placement) {
            case SuspectPlacement::Pavement:
                return SpawnPedRandomlyAtPosition_PedNode(m_place, static_cast<PedType>(suspect.pedType), model,
                                                          suspect.spawnRadius);
            case SuspectPlacement::AtPlace:
                CommandByID(Command::CREATE_CHAR, suspect.pedType, model, m_place.x, m_place.y, m_place.z, &handle);
                break;
            case SuspectPlacement::Driver:
                CommandByID(Command::CREATE_CHAR_INSIDE_CAR, m_car, suspect.pedType, model, &handle);
                break;
            case SuspectPlacement::Passenger:
                CommandByID(Command::CREATE_CHAR_AS_PASSENGER, m_car, suspect.pedType, model, m_nextSeat++, &handle);
                break;
        }
        return handle;
    }

    int CreateSuspect(const CalloutSuspect& suspect, int model) {
        const int handle = Spawn(suspect, model);
        Ped* ped = CalloutScene::TrackPed(handle);
        if (ped == nullptr) {
            logger->Error("DataCallout %s: the game did not create a suspect", m_call.fileName.c_str());
            return 0;
        }
        if (suspect.onCriminalsList) Criminals::AddCriminal(ped);
        if (suspect.blip) ped->ShowBlip(kSuspectBlip);
        if (suspect.weapon > 0) CommandByID(Command::GIVE_WEAPON_TO_CHAR, handle, suspect.weapon, suspect.ammo);
        if (suspect.health != CalloutSuspect::kUnchanged) CommandByID(Command::SET_CHAR_HEALTH, handle, suspect.health);
        ApplySurrenderChance(ped, suspect.surrenderChance);
        ApplyFightChance(ped, suspect.fightChance);
        if (!suspect.itemsFlag.empty()) StockPockets(ped, suspect.itemsFlag);
        if (suspect.releaseWithin > 0.0f) ReleaseWhenPlayerNear(handle, m_place, suspect.releaseWithin);
        return handle;
    }

    void StartFights() {
        for (size_t section = 0; section < m_call.suspects.size(); ++section) {
            const int target = m_call.suspects[section].attacks;
            if (target < 1 || static_cast<size_t>(target) > m_firstOfSection.size()) continue;
            const int attacker = m_firstOfSection[section];
            const int victim = m_firstOfSection[static_cast<size_t>(target - 1)];
            if (attacker > 0 && victim > 0 && attacker != victim) KILL_ACTOR(attacker, victim);
        }
    }

    const CalloutDefinition& m_call;
    CVector m_place;
    int m_car = 0;
    int m_nextSeat = 0;
    std::vector<int> m_firstOfSection;
};

bool HasModelsToDraw(const CalloutDefinition& call) {
    if (call.vehicle.present && call.vehicle.model == CalloutVehicle::kStolenVehicles && g_stolenVehicleIds.empty())
        return false;
    for (const CalloutSuspect& suspect : call.suspects) {
        if (suspect.model == CalloutSuspect::kCriminalSkins && g_criminalSkins.empty()) return false;
    }
    return true;
}

// Draws the models in the order the built-in calls draw theirs: the vehicle, then each suspect,
// then the weapons' models once each, and queues them for loading.
void DrawModels(const CalloutDefinition& call, SceneModels& models) {
    if (call.vehicle.present) {
        const bool stolenModel = call.vehicle.model == CalloutVehicle::kStolenVehicles;
        models.vehicle = stolenModel ? CalloutScene::RandomModelOf(g_stolenVehicleIds) : call.vehicle.model;
        ModelLoader::AddModelToLoad(models.vehicle);
    }
    for (const CalloutSuspect& suspect : call.suspects) {
        for (int i = 0; i < suspect.count; ++i) {
            const bool skins = suspect.model == CalloutSuspect::kCriminalSkins;
            const int model = skins ? CalloutScene::RandomModelOf(g_criminalSkins) : suspect.model;
            models.suspects.push_back(model);
            ModelLoader::AddModelToLoad(model);
        }
    }
    std::vector<int> weaponModels;
    for (const CalloutSuspect& suspect : call.suspects) {
        if (suspect.weaponModel <= 0) continue;
        if (std::find(weaponModels.begin(), weaponModels.end(), suspect.weaponModel) != weaponModels.end()) continue;
        weaponModels.push_back(suspect.weaponModel);
        ModelLoader::AddModelToLoad(suspect.weaponModel);
    }
}

}  // namespace

std::string CalloutText::Shown() const {
    if (!key.empty()) {
        const std::string translated = TranslateText(key.c_str());
        if (translated != key || (portuguese.empty() && english.empty())) return translated;
    }
    if (PlayerReadsEnglish()) return english.empty() ? portuguese : english;
    return portuguese.empty() ? english : portuguese;
}

DataCallout::DataCallout(CalloutDefinition definition) : m_definition(std::move(definition)) {
    if (m_definition.clip.empty() && m_definition.clipFolder.empty()) return;
    m_audio = std::make_unique<AudioVariationGroup>();
    m_audio->name = m_definition.fileName;
    if (!m_definition.clip.empty())
        m_audio->FindAndLoadAudioVariants(modData->GetFileFromAssets(m_definition.clip), true);
    if (m_definition.clipFolder.empty()) return;
    std::vector<std::string> files;
    std::error_code error;
    const fs::path folder = modData->GetFileFromAssets(m_definition.clipFolder);
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code typeError;
        if (it->is_regular_file(typeError) && it->path().extension() == ".wav") files.push_back(it->path().string());
    }
    // Listing order differs between file systems; the names give one.
    std::sort(files.begin(), files.end());
    if (files.empty()) logger->Error("%s: clip_folder holds no .wav file", m_definition.fileName.c_str());
    for (const std::string& file : files) m_audio->LoadNewAudio(file, true);
}

std::string DataCallout::GetBroadcastMessage() { return m_definition.announcement.Shown(); }

AudioVariationGroup* DataCallout::GetBroadcastAudio() { return m_audio.get(); }

void DataCallout::OnAccept() {
    const CalloutDefinition& call = m_definition;
    logger->Info("DataCallout %s: OnAccept", call.fileName.c_str());
    if (!call.onAccept.IsEmpty()) BottomMessage::SetMessage(call.onAccept.Shown(), call.onAccept.timeMs);
    const std::optional<CVector> found = ChoosePlace(call);
    if (!found) {
        logger->Error("DataCallout %s: there is no place to send the player to", call.fileName.c_str());
        return;
    }
    const CVector place = *found;
    const int blip = CalloutScene::MarkOnRadar(place);
    CalloutScene::WaitForArrival(place, call.arrivalRadius, [this, place, blip] { OnArrival(place, blip); });
}

void DataCallout::OnArrival(CVector place, int blip) {
    const CalloutDefinition& call = m_definition;
    logger->Info("DataCallout %s: scene reached", call.fileName.c_str());
    g_calloutReached = true;
    CommandByID(Command::REMOVE_BLIP, blip);
    if (!call.onArrival.IsEmpty()) BottomMessage::SetMessage(call.onArrival.Shown(), call.onArrival.timeMs);
    if (call.explosion) TryCreateExplosion(place);

    if (!HasModelsToDraw(call)) {
        logger->Error("DataCallout %s: no model to draw the scene's people or vehicle from", call.fileName.c_str());
        return;
    }
    SceneModels models;
    DrawModels(call, models);
    ModelLoader::LoadAll([this, place, models] { SceneBuilder(m_definition, place).Build(models); });
}
