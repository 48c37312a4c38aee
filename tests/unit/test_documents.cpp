// The invented identity and vehicle document numbers.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "text_shape.h"
#include "world/documents.h"

namespace {

// Reads the first ten characters only, so a full eleven-digit number can be passed and its check
// digit is ignored. The length is not checked: a shorter string would be read past its end, so
// callers assert the size first.
std::array<int, 10> Digits(const std::string& ten) {
    std::array<int, 10> digits{};
    for (size_t i = 0; i < 10; ++i) digits[i] = ten[i] - '0';
    return digits;
}

// An index past the end counts as no digit, so the caller needs no bounds check of its own.
bool IsDigitAt(const std::string& text, size_t index) {
    return index < text.size() && text[index] >= '0' && text[index] <= '9';
}

// Expects a month from 1 to 12. February has 28 days whatever the year, so the validity test
// treats 29/02 as out of range even in 2020, a leap year.
int DaysInRealMonth(int month) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return kDays[month - 1];
}

struct Date {
    int day;
    int month;
    int year;
};

// "dd/mm/yyyy" into its numbers; fails the test on any other shape.
Date ParseDate(const std::string& text) {
    EXPECT_TRUE(HasShape(text, "99/99/9999")) << text;
    // The zeros keep std::stoi away from text that is not a number, where it would throw. Day 0
    // and month 0 also fall outside the ranges the callers assert, so a bad date stops their
    // loops.
    if (!HasShape(text, "99/99/9999")) return Date{0, 0, 0};
    return Date{std::stoi(text.substr(0, 2)), std::stoi(text.substr(3, 2)), std::stoi(text.substr(6))};
}

// A licence category: an optional A, then optionally B followed by any of C, D, E in that order.
bool IsCategoryShape(const std::string& category) {
    size_t at = 0;
    if (at < category.size() && category[at] == 'A') ++at;
    if (at == category.size()) return true;
    // Reading at this position is fine because the line above has returned when nothing is left.
    // Anything but B fails here, which rules out "AC" or "D".
    if (category[at++] != 'B') return false;
    for (char letter : {'C', 'D', 'E'}) {
        if (at < category.size() && category[at] == letter) ++at;
    }
    return at == category.size();
}

}  // namespace

// ---- RENAVAM ----

struct RenavamCase {
    // The digits are kept as text so that leading zeros survive.
    const char* tenDigits;
    int check;
};

TEST(Renavam, CheckDigitOfFixedDigits) {
    // Single digits show each position's weight (3 2 9 8 7 6 5 4 3 2); sums whose check comes
    // out as 10 must give 0. 00639884962 is a number in real use.
    const RenavamCase cases[] = {
        {"0000000000", 0}, {"0000000001", 9}, {"1000000000", 8}, {"0100000000", 9},
        {"0010000000", 2}, {"0001000000", 3}, {"0000100000", 4}, {"0000010000", 5},
        {"0000001000", 6}, {"0000000100", 7}, {"0000000010", 8}, {"0000000009", 4},
        {"1234567890", 0}, {"4000000000", 0}, {"9999999999", 0}, {"0063988496", 2},
    };
    // The expected digits follow ten times the weighted sum modulo 11, with 10 turned into 0.
    // 0063988496 sums to 284, and 2840 mod 11 is 2. 4000000000 sums to 12, and 120 mod 11 is 10,
    // hence 0. 1234567890 sums to 231, a multiple of 11, and gives 0 directly.
    for (const RenavamCase& c : cases) {
        EXPECT_EQ(RenavamCheckDigit(Digits(c.tenDigits)), c.check) << c.tenDigits;
    }
}

TEST(Renavam, ElevenDigitsEndingInTheirCheckDigit) {
    // One set of seen digits for each of the first ten positions; the eleventh is left out because
    // it is calculated from the others.
    std::array<std::set<char>, 10> seenAtPosition;
    for (int i = 0; i < 2000; ++i) {
        const std::string renavam = randomRENAVAM();
        // Has to stop the test on a wrong length, since Digits and the index 10 below rely on it.
        ASSERT_EQ(renavam.size(), 11u) << renavam;
        for (size_t p = 0; p < 11; ++p) ASSERT_TRUE(IsDigitAt(renavam, p)) << renavam;
        EXPECT_EQ(renavam[10] - '0', RenavamCheckDigit(Digits(renavam))) << renavam;
        for (size_t p = 0; p < 10; ++p) seenAtPosition[p].insert(renavam[p]);
    }
    // Leading zeros are allowed and every digit turns up everywhere.
    for (size_t p = 0; p < 10; ++p) EXPECT_EQ(seenAtPosition[p].size(), 10u) << "position " << p;
}

// ---- RG and CPF ----

TEST(IdentityNumbers, GroupedDigitsWithEveryDigitAtEveryPosition) {
    // Holds a plain function pointer, so both generators run through the same loop and differ only
    // in the expected shape.
    struct Case {
        const char* what;
        std::string (*generate)();
        const char* shape;
    };
    const Case cases[] = {
        {"RG", randomRG, "99-999-999-9"},
        {"CPF", randomCPF, "999-999-999-99"},
    };
    for (const Case& c : cases) {
        // Keyed by the position in the text, with dashes skipped. The shape was asserted first, so
        // each key is a digit position and must end up with all ten digits.
        std::map<size_t, std::set<char>> seen;
        for (int i = 0; i < 2000; ++i) {
            const std::string number = c.generate();
            ASSERT_TRUE(HasShape(number, c.shape)) << c.what << " " << number;
            for (size_t p = 0; p < number.size(); ++p) {
                if (number[p] != '-') seen[p].insert(number[p]);
            }
        }
        for (const auto& position : seen) {
            EXPECT_EQ(position.second.size(), 10u) << c.what << " position " << position.first;
        }
    }
}

// ---- birth date ----

TEST(BirthDate, DayNeverAbove28AndYearWithinTheRange) {
    std::set<int> days, months, years;
    for (int i = 0; i < 5000; ++i) {
        const Date date = ParseDate(randomBirthDate(1970, 2000));
        ASSERT_GE(date.day, 1);
        ASSERT_LE(date.day, 28);
        ASSERT_GE(date.month, 1);
        ASSERT_LE(date.month, 12);
        ASSERT_GE(date.year, 1970);
        ASSERT_LE(date.year, 2000);
        days.insert(date.day);
        months.insert(date.month);
        years.insert(date.year);
    }
    EXPECT_EQ(days.size(), 28u);
    EXPECT_EQ(months.size(), 12u);
    // 1970 to 2000 makes 31 years only when both ends can be drawn; leaving one out would give 30.
    EXPECT_EQ(years.size(), 31u) << "both ends of the range are included";
}

TEST(BirthDate, SingleYearAndReversedRange) {
    for (int i = 0; i < 200; ++i) {
        const std::string single = randomBirthDate(1985, 1985);
        EXPECT_EQ(single.substr(5), "/1985") << single;
        // A reversed range is read as the same range instead of an invalid distribution.
        const std::string reversed = randomBirthDate(2000, 1999);
        const std::string year = reversed.substr(6);
        // Arguments 2000 and 1999 leave just two valid years, so a result outside the swapped
        // range shows at once.
        EXPECT_TRUE(year == "1999" || year == "2000") << reversed;
    }
}

// ---- driving-licence category ----

TEST(LicenceCategory, LettersOrderedNeverEmptyAndCdeOnlyAfterB) {
    // Fixes the rand() sequence, so shares drawn from it come out the same on each run and the
    // narrow tolerances below do not fail by chance.
    srand(20240601);
    std::map<std::string, int> counts;
    int withA = 0, withB = 0, withC = 0, withD = 0, withE = 0;
    const int draws = 40000;
    for (int i = 0; i < draws; ++i) {
        const std::string category = randomCatHab();
        ASSERT_FALSE(category.empty());
        ASSERT_TRUE(IsCategoryShape(category)) << category;
        counts[category]++;
        // A bool adds 0 or 1, so each counter ends as the number of categories containing that
        // letter. One category can raise several of them, so they do not add up to the number of
        // draws.
        withA += category.find('A') != std::string::npos;
        withB += category.find('B') != std::string::npos;
        withC += category.find('C') != std::string::npos;
        withD += category.find('D') != std::string::npos;
        withE += category.find('E') != std::string::npos;
    }
    // "A" alone needs the B roll to fail and the A roll to pass; "B" alone comes both from the
    // B roll and from the fallback.
    EXPECT_GT(counts["A"], 0);
    EXPECT_GT(counts["B"], 0);
    EXPECT_GT(counts["AB"], 0);
    // All four combinations lack a C. If D or E depended on C, their sum would be zero.
    EXPECT_GT(counts["BD"] + counts["ABD"] + counts["BE"] + counts["ABE"], 0) << "D and E are rolled separately from C";
    // Expected shares: A 50 %, B 95 %, C 0.9 x 8 %, D and E 0.9 x 3 % each.
    EXPECT_NEAR(withA / double(draws), 0.50, 0.01);
    // B comes from its own roll at 90 % or, when both rolls fail, from the fallback: 0.9 + 0.1 x
    // 0.5 = 0.95. The factor 0.9 in the later shares shows that the fallback B gets no C, D or E.
    // Tolerances are about 3.5 to 4.6 standard deviations at 40000 draws.
    EXPECT_NEAR(withB / double(draws), 0.95, 0.005);
    EXPECT_NEAR(withC / double(draws), 0.072, 0.0045);
    EXPECT_NEAR(withD / double(draws), 0.027, 0.003);
    EXPECT_NEAR(withE / double(draws), 0.027, 0.003);
}

// ---- licence validity ----

TEST(LicenceValidity, AlwaysARealDateInTheYear) {
    srand(7);
    std::map<int, std::set<int>> daysByMonth;
    for (int i = 0; i < 20000; ++i) {
        // Giving the same year twice leaves only day and month to vary, and covers the smallest
        // possible range.
        const Date date = ParseDate(gerarValidadeCNH(2020, 2020));
        ASSERT_EQ(date.year, 2020);
        ASSERT_GE(date.month, 1);
        ASSERT_LE(date.month, 12);
        ASSERT_GE(date.day, 1);
        ASSERT_LE(date.day, DaysInRealMonth(date.month)) << date.day << "/" << date.month;
        daysByMonth[date.month].insert(date.day);
    }
    // Every day of every month turns up, so the last days are really reachable.
    ASSERT_EQ(daysByMonth.size(), 12u);
    // With 20000 draws each day is expected about 54 times, so a missing one points to a wrong
    // limit rather than bad luck.
    for (const auto& month : daysByMonth) {
        EXPECT_EQ(int(month.second.size()), DaysInRealMonth(month.first)) << "month " << month.first;
    }
}

TEST(LicenceValidity, YearsCoverTheWholeRange) {
    srand(99);
    std::set<int> years;
    for (int i = 0; i < 3000; ++i) {
        const std::string text = gerarValidadeCNH(2022, 2035);
        // The size is asserted first because substr(6) throws on a text shorter than six
        // characters.
        ASSERT_EQ(text.size(), 10u) << text;
        const int year = std::stoi(text.substr(6));
        ASSERT_GE(year, 2022);
        ASSERT_LE(year, 2035);
        years.insert(year);
    }
    // 2022 to 2035 is 14 years with both ends counted.
    EXPECT_EQ(years.size(), 14u);
}

TEST(LicenceValidity, ReversedRangeDoesNotDivideByZero) {
    for (int i = 0; i < 100; ++i) {
        // Only the limits are checked, not which year comes out; reaching the comparison at all
        // shows that the reversed call returned a date.
        const int year = std::stoi(gerarValidadeCNH(2030, 2020).substr(6));
        EXPECT_GE(year, 2020);
        EXPECT_LE(year, 2030);
    }
}

// ---- plate and chassis ----

TEST(Plate, PrefixFromTheListSpaceAndFourDigits) {
    // Repeats the generator's list. The set comparison after the loop works both ways, so a prefix
    // added or dropped on either side fails the test.
    const std::set<std::string> prefixes = {"EGC", "BRA", "MNT", "CPU", "LVR", "SJP", "FGT", "QXZ", "HJK", "VPE",
                                            "NDO", "RSC", "YAB", "ZGM", "PQL", "TJS", "WFM", "LXN", "CBF", "GVN"};
    std::set<std::string> seenPrefixes;
    bool sawLeadingZero = false;
    // Counts distinct plates. Among 3000 even draws from 20 x 10000 combinations about 22 repeats
    // are expected, so the limit of 2900 leaves ample room, while a generator restarting from the
    // same state would fall far below it.
    std::set<std::string> plates;
    for (int i = 0; i < 3000; ++i) {
        const std::string plate = randomPlate();
        ASSERT_TRUE(HasShape(plate, "AAA 9999")) << plate;
        ASSERT_EQ(prefixes.count(plate.substr(0, 3)), 1u) << plate;
        seenPrefixes.insert(plate.substr(0, 3));
        // Index 4 is the first digit, after three letters and the space.
        sawLeadingZero = sawLeadingZero || plate[4] == '0';
        plates.insert(plate);
    }
    EXPECT_EQ(seenPrefixes, prefixes);
    EXPECT_TRUE(sawLeadingZero) << "numbers below 1000 keep their leading zeros";
    // 200000 possible plates: a continuing sequence repeats very few of 3000.
    EXPECT_GT(plates.size(), 2900u);
}

TEST(Chassis, NineBdAndFourteenCharactersWithoutIOQ) {
    // Ten digits and 23 letters, 33 characters in all. The last check needs each of them to turn
    // up, and 14000 drawn characters give each about 424 chances.
    const std::string alphabet = "0123456789ABCDEFGHJKLMNPRSTUVWXYZ";
    std::set<char> seen;
    std::string previous;
    for (int i = 0; i < 1000; ++i) {
        const std::string vin = randomVIN();
        ASSERT_EQ(vin.size(), 17u) << vin;
        ASSERT_EQ(vin.substr(0, 3), "9BD");
        // Starts after the fixed "9BD", so the prefix does not count towards the characters seen.
        for (size_t p = 3; p < vin.size(); ++p) {
            ASSERT_NE(alphabet.find(vin[p]), std::string::npos) << vin;
            seen.insert(vin[p]);
        }
        // Compares neighbours only. The first pass compares against an empty string and therefore
        // succeeds.
        EXPECT_NE(vin, previous) << "consecutive calls use independent seeds";
        previous = vin;
    }
    EXPECT_EQ(seen.size(), alphabet.size());
}

TEST(VehicleDocuments, NewDocumentsHaveNumbersAndNoIrregularity) {
    // Nothing is passed in: default construction alone has to fill in the numbers and leave both
    // flags false.
    const VehicleDocInfo docs;
    EXPECT_TRUE(HasShape(docs.plate, "AAA 9999")) << docs.plate;
    EXPECT_EQ(docs.chassis.size(), 17u);
    EXPECT_EQ(docs.chassis.substr(0, 3), "9BD");
    ASSERT_EQ(docs.renavam.size(), 11u);
    EXPECT_EQ(docs.renavam[10] - '0', RenavamCheckDigit(Digits(docs.renavam)));
    EXPECT_FALSE(docs.stolen);
    EXPECT_FALSE(docs.docExpired);
    const VehicleDocInfo other;
    // Two objects made one after the other must not share a number. The chassis is compared
    // because its range is vast, while two plates could occasionally be equal by chance.
    EXPECT_NE(docs.chassis, other.chassis);
}
