/*
 * Keeps the list of cash machines, places an object at each and picks one near a given point.
 * Initialize copies the table into g_atmPositions before it asks for the model, because
 * CreateObjects, run as the load callback, walks that list. GetATMLocation reads the same list and
 * returns nothing while it is empty.
 */
#include "callouts/atm_system.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "bridge/command_ids.h"
#include "bridge/model_loader.h"
#include "bridge/opcode_caller.h"
#include "host/logger.h"

std::vector<ATMLocation> g_atmPositions;

namespace {

// The machine stands on the pavement; its model's origin is 0.8 m above its foot.
constexpr float kObjectDrop = 0.8f;

const ATMLocation kATMs[] = {
    {CVector(1192.14f, -1782.20f, 13.30f), 180.0f}, {CVector(1729.30f, -1745.94f, 13.13f), -90.0f},
    {CVector(1186.21f, -1379.96f, 13.21f), 270.0f}, {CVector(-2649.93f, 389.17f, 4.00f), 90.0f},
    {CVector(-1622.39f, 1165.57f, 6.85f), 230.0f},  {CVector(1715.83f, 1533.62f, 10.50f), 270.0f},
    {CVector(2182.63f, 2123.69f, 10.49f), 180.0f},
};

float FloatDistance(const CVector& a, const CVector& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

void ATMSystem::Initialize() {
    g_atmPositions.assign(std::begin(kATMs), std::end(kATMs));
    ModelLoader::AddModelToLoad(ATM_OBJECT_MODEL);
    ModelLoader::LoadAll(CreateObjects);
}

void ATMSystem::CreateObjects() {
    logger->Info("ATMSystem: CreateObjects");
    for (const ATMLocation& atm : g_atmPositions) {
        int object = 0;
        // The stored height is lowered to the foot of the machine: 13.30 in the first entry
        // becomes 12.50.
        CommandByID(Command::CREATE_OBJECT, ATM_OBJECT_MODEL, atm.position.x, atm.position.y,
                    atm.position.z - kObjectDrop, &object);
        // The handle stays 0 if the command writes none, and the two commands below need a real
        // one.
        if (object < 1) {
            logger->Error("ATMSystem: the game did not create the ATM object");
            continue;
        }
        CommandByID(Command::SET_OBJECT_HEADING, object, atm.heading);
        CommandByID(Command::SET_OBJECT_PROOFS, object, 1, 1, 1, 1, 1);
    }
}

std::optional<CVector> ATMSystem::GetATMLocation(CVector position) {
    if (g_atmPositions.empty()) return std::nullopt;
    // Sorting a copy leaves the shared list in its own order.
    std::vector<ATMLocation> sorted = g_atmPositions;
    std::sort(sorted.begin(), sorted.end(), [&position](const ATMLocation& a, const ATMLocation& b) {
        return FloatDistance(a.position, position) < FloatDistance(b.position, position);
    });
    // With seven machines k is 3; a shorter list lowers it to its own size, and the empty check
    // above keeps it from being a zero divisor.
    const size_t k = std::min<size_t>(3, sorted.size());
    return sorted[static_cast<size_t>(rand()) % k].position;
}
