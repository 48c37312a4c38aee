/*
 * Classifies model ids by fixed number ranges and lookup tables, without any state. KindOf decides
 * which range an id falls in and rejects the holes listed for peds and weapons; the sex and seat
 * queries check the kind first and then consult their own tables. An id in none of a query's
 * tables gets a default, so a table lists only the exceptions.
 */
#include "emulator/game/model_catalogue.h"

#include <algorithm>
#include <iterator>

namespace emu::game {
namespace {

// Both ends of each range are inclusive and the ranges do not overlap. The last must stay below
// kModelIdLimit.
constexpr int kFirstPedModel = 0;
constexpr int kLastPedModel = 311;
constexpr int kFirstVehicleModel = 400;
constexpr int kLastVehicleModel = 611;
constexpr int kFirstWeaponModel = 321;
constexpr int kLastWeaponModel = 372;
constexpr int kFirstObjectModel = 615;
constexpr int kLastObjectModel = 18630;

// Ped ids the game leaves empty.
constexpr int kUnusedPedModels[] = {3, 4, 5, 6, 8, 42, 65, 74, 86, 119, 149, 208, 273, 289};
// Weapon ids without a model file.
constexpr int kUnusedWeaponModels[] = {329, 332, 340, 345, 354, 370};

// A ped id missing here counts as male.
constexpr int kFemalePedModels[] = {
    9,   10,  11,  12,  13,  31,  38,  39,  40,  41,  53,  54,  55,  56,  63,  64,  69,  75,  76,  77,  85,  87,
    88,  89,  90,  91,  92,  93,  129, 130, 131, 138, 139, 140, 141, 145, 148, 150, 151, 152, 157, 169, 172, 178,
    190, 191, 192, 193, 194, 195, 196, 197, 198, 199, 201, 205, 207, 211, 214, 215, 216, 218, 219, 224, 225, 226,
    231, 232, 233, 237, 238, 243, 244, 245, 246, 251, 256, 257, 263, 298, 304, 306, 307, 308, 309};

// Independent of the seat tables below: 469 is also a four-seater and 465 a single-seater, while
// 417 is in neither and gets one passenger seat.
constexpr int kHelicopterModels[] = {417, 425, 447, 465, 469, 487, 488, 497, 501, 548, 563};

// Vehicles with one seat, those with three passenger seats and the buses; two-seaters are the rest.
constexpr int kSingleSeatModels[] = {406, 407, 425, 430, 432, 441, 443, 446, 448, 452, 453, 454, 460, 464,
                                     465, 472, 473, 476, 481, 484, 485, 486, 493, 501, 509, 510, 511, 512,
                                     513, 514, 519, 520, 524, 525, 530, 531, 532, 539, 553, 564, 571, 572,
                                     574, 577, 578, 583, 584, 592, 594, 595, 601, 606, 607, 608, 610, 611};
constexpr int kFourSeatModels[] = {400, 404, 405, 409, 416, 418, 420, 421, 426, 427, 428, 438, 445, 458, 466, 467,
                                   469, 470, 479, 487, 488, 490, 492, 497, 505, 507, 516, 529, 540, 546, 547, 548,
                                   550, 551, 560, 561, 563, 566, 567, 579, 580, 585, 596, 597, 598, 599, 604};
constexpr int kBusModels[] = {431, 437};

// A linear search, so the tables need not be sorted; the template accepts arrays of any length.
template <typename Table>
bool Contains(const Table& table, int value) {
    return std::find(std::begin(table), std::end(table), value) != std::end(table);
}

}  // namespace

// Ids between the ranges, such as 312 to 320 or 612 to 614, fall through to Unknown, as do
// negative ones. Vehicle and object ranges have no holes, so each id in them is known.
ModelKind ModelCatalogue::KindOf(int model) {
    if (model >= kFirstPedModel && model <= kLastPedModel) {
        return Contains(kUnusedPedModels, model) ? ModelKind::Unknown : ModelKind::Ped;
    }
    if (model >= kFirstWeaponModel && model <= kLastWeaponModel) {
        return Contains(kUnusedWeaponModels, model) ? ModelKind::Unknown : ModelKind::Weapon;
    }
    if (model >= kFirstVehicleModel && model <= kLastVehicleModel) return ModelKind::Vehicle;
    if (model >= kFirstObjectModel && model <= kLastObjectModel) return ModelKind::Object;
    return ModelKind::Unknown;
}

// False does not mean female: an unused id such as 3, or a vehicle, also gives false.
bool ModelCatalogue::IsMalePed(int model) { return IsPed(model) && !Contains(kFemalePedModels, model); }

int ModelCatalogue::PassengerSeats(int vehicleModel) {
    // Without this check an id that is no vehicle would reach the default of one seat at the end.
    // A result of 0 therefore means either no vehicle or a single-seater.
    if (!IsVehicle(vehicleModel)) return 0;
    if (Contains(kBusModels, vehicleModel)) return 8;
    if (Contains(kFourSeatModels, vehicleModel)) return 3;
    if (Contains(kSingleSeatModels, vehicleModel)) return 0;
    return 1;
}

bool ModelCatalogue::IsHelicopter(int vehicleModel) { return Contains(kHelicopterModels, vehicleModel); }

}  // namespace emu::game
