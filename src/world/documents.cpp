/*
 * Makes random document texts: grouped digits, dates, plates, chassis and RENAVAM numbers. The
 * grouped numbers, birth date, chassis and RENAVAM take a fresh engine per call, the plates draw
 * on one engine kept for the whole run, and the licence category and validity date use
 * RandomPercent, RandomBelow and rand. A VehicleDocInfo fills its plate, chassis and RENAVAM from
 * these functions when it is constructed.
 */
#include "world/documents.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <utility>

#include "bridge/random_draws.h"

namespace {

// The engines are seeded from the device; where it cannot be opened the clock and a counter
// still give every call a different seed.
uint32_t FallbackSeed() {
    static uint32_t calls = 0;
    ++calls;
    const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    // The multiplier is odd, so different call counts give different products in 32 bits; two
    // calls within the same clock tick still get different seeds.
    return static_cast<uint32_t>(ticks) ^ (calls * 0x9E3779B9u);
}

uint32_t SeedFromUrandom() {
    // Opening the device or reading from it can throw; the empty handlers let the next source be
    // tried: the named device, the default one, then the clock.
    try {
        std::random_device device("/dev/urandom");
        return device();
    } catch (...) {}
    try {
        std::random_device device;
        return device();
    } catch (...) {}
    return FallbackSeed();
}

uint32_t SeedFromDefaultDevice() {
    try {
        std::random_device device;
        return device();
    } catch (...) {}
    return FallbackSeed();
}

// A new engine for one call only, so consecutive numbers are independent of each other.
std::mt19937 FreshEngine() { return std::mt19937(SeedFromUrandom()); }

// The plates continue one sequence for the whole run.
std::mt19937& PlateEngine() {
    static std::mt19937 engine(SeedFromDefaultDevice());
    return engine;
}

int Uniform(std::mt19937& engine, int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine); }

// Digits drawn one by one, with a "-" after each group of the given sizes.
template <size_t GroupCount>
std::string GroupedDigits(const int (&groups)[GroupCount]) {
    std::mt19937 engine = FreshEngine();
    std::string text;
    for (size_t group = 0; group < GroupCount; ++group) {
        if (group > 0) text += '-';
        for (int i = 0; i < groups[group]; ++i) text += static_cast<char>('0' + Uniform(engine, 0, 9));
    }
    return text;
}

// Takes a month in 1..12. The table starts at February, so March reads index 1 and gives 31;
// February has 28 days, which holds in any year.
int DaysInMonth(int month) {
    static const int kFebruaryToNovember[10] = {28, 31, 30, 31, 30, 31, 31, 30, 31, 30};
    if (month == 1 || month == 12) return 31;
    return kFebruaryToNovember[month - 2];
}

void OrderYears(int& minYear, int& maxYear) {
    if (maxYear < minYear) std::swap(minYear, maxYear);
}

}  // namespace

std::string randomRG() {
    static const int kGroups[] = {2, 3, 3, 1};
    return GroupedDigits(kGroups);
}

std::string randomCPF() {
    static const int kGroups[] = {3, 3, 3, 2};
    return GroupedDigits(kGroups);
}

std::string randomBirthDate(int minYear, int maxYear) {
    OrderYears(minYear, maxYear);
    std::mt19937 engine = FreshEngine();
    // Days stop at 28 so that the day exists in whichever month is drawn next.
    const int day = Uniform(engine, 1, 28);
    const int month = Uniform(engine, 1, 12);
    const int year = Uniform(engine, minYear, maxYear);
    char text[32];
    std::snprintf(text, sizeof(text), "%02d/%02d/%d", day, month, year);
    return text;
}

std::string randomCatHab() {
    std::string category;
    if (RandomPercent() < 50) category += 'A';
    if (RandomPercent() < 90) {
        category += 'B';
        if (RandomPercent() <= 7) category += 'C';
        if (RandomPercent() <= 2) category += 'D';
        if (RandomPercent() <= 2) category += 'E';
    }
    // Still empty when neither A nor B was drawn, as C, D and E are drawn only along with B.
    if (category.empty()) category = "B";
    return category;
}

std::string gerarValidadeCNH(int minYear, int maxYear) {
    OrderYears(minYear, maxYear);
    // The + 1 makes the last year possible: 2020..2022 gives RandomBelow(3), an offset of 0 to 2.
    const int year = minYear + RandomBelow(maxYear + 1 - minYear);
    // The 2147483640 values from 0 to 2147483639 divide evenly by 12, so larger ones are drawn
    // again to keep the months equally likely.
    int value = rand();
    while (value > 2147483639) value = rand();
    const int month = value % 12 + 1;
    const int day = RandomBelow(DaysInMonth(month)) + 1;
    char text[32];
    std::snprintf(text, sizeof(text), "%02d/%02d/%04d", day, month, year);
    return text;
}

std::string randomPlate() {
    static const char* const kPrefixes[20] = {"EGC", "BRA", "MNT", "CPU", "LVR", "SJP", "FGT", "QXZ", "HJK", "VPE",
                                              "NDO", "RSC", "YAB", "ZGM", "PQL", "TJS", "WFM", "LXN", "CBF", "GVN"};
    std::mt19937& engine = PlateEngine();
    const int index = Uniform(engine, 0, 19);
    const int number = Uniform(engine, 0, 9999);
    char text[16];
    std::snprintf(text, sizeof(text), "%s %04d", kPrefixes[index], number);
    return text;
}

std::string randomVIN() {
    static const char kAlphabet[] = "0123456789ABCDEFGHJKLMNPRSTUVWXYZ";
    // The array holds 33 characters and the closing zero, 34 bytes, so the last valid index is 32.
    const int lastIndex = static_cast<int>(sizeof(kAlphabet)) - 2;
    std::mt19937 engine = FreshEngine();
    std::string vin = "9BD";
    for (int i = 0; i < 14; ++i) vin += kAlphabet[Uniform(engine, 0, lastIndex)];
    return vin;
}

int RenavamCheckDigit(const std::array<int, 10>& digits) {
    static const int kWeights[10] = {3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    int sum = 0;
    for (int i = 0; i < 10; ++i) sum += kWeights[i] * digits[i];
    // Nine zeros and a final 1 give the sum 2, and 20 % 11 = 9. A final 6 gives 12, and 120 % 11 =
    // 10, which is no single digit and becomes 0.
    const int check = (sum * 10) % 11;
    return check == 10 ? 0 : check;
}

std::string randomRENAVAM() {
    std::mt19937 engine = FreshEngine();
    std::array<int, 10> digits{};
    std::string text;
    for (int& digit : digits) {
        digit = Uniform(engine, 0, 9);
        text += static_cast<char>('0' + digit);
    }
    text += static_cast<char>('0' + RenavamCheckDigit(digits));
    return text;
}

VehicleDocInfo::VehicleDocInfo()
    : plate(randomPlate()), chassis(randomVIN()), renavam(randomRENAVAM()), stolen(false), docExpired(false) {}
