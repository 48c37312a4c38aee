// The walk both registries share: in handle order, in place, and as safe as a walk over a copy
// taken at its start while records come and go.
#include <gtest/gtest.h>

#include <vector>

#include "world/registry.h"

namespace {

// Changes a registry of integer handles from inside its own ForEach walk and checks which records
// the callback still sees. The fixture fills it with four records, inserted out of order, and each
// record it inserts reports its destruction to one shared counter, so a test can tell a released
// record from a destroyed one. The walk tests compare the visited handles with a literal list,
// first for order, then for removals and insertions made mid-walk. The last test asks the registry
// about pointers it no longer holds.
struct Record {
    explicit Record(int ownHandle, int* destroyedCount = nullptr) : handle(ownHandle), destroyed(destroyedCount) {}
    ~Record() {
        if (destroyed) ++*destroyed;
    }
    int handle;
    int* destroyed;
};

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int handle : {300, 100, 200, 400}) registry.Insert(handle, new Record(handle, &destroyed));
    }
    // The handles are copied out first because Remove changes the container the loop over
    // Records() would still be reading.
    void TearDown() override {
        std::vector<int> handles;
        for (const auto& entry : registry.Records()) handles.push_back(entry.first);
        for (int handle : handles) registry.Remove(handle);
    }

    Registry<Record> registry;
    int destroyed = 0;
};

TEST_F(RegistryTest, WalksInHandleOrderAndFindsByHandle) {
    std::vector<int> seen;
    registry.ForEach([&](Record* record) { seen.push_back(record->handle); });
    EXPECT_EQ(seen, (std::vector<int>{100, 200, 300, 400}));
    ASSERT_NE(registry.Find(200), nullptr);
    EXPECT_EQ(registry.Find(200)->handle, 200);
    EXPECT_EQ(registry.Find(250), nullptr);
    EXPECT_EQ(registry.Find(-1), nullptr);
    EXPECT_EQ(registry.Size(), 4u);
}

// Each case removes records from inside the walk; the walk goes on with the records that are left.
TEST_F(RegistryTest, RecordsRemovedDuringTheWalkAreNotVisitedAfterwards) {
    struct Case {
        const char* what;
        int visitedWhenRemoving;
        std::vector<int> removed;
        std::vector<int> seen;
    };
    const std::vector<Case> cases = {
        {"itself", 200, {200}, {100, 200, 300, 400}},
        {"the next one", 200, {300}, {100, 200, 400}},
        {"itself and the last", 100, {100, 400}, {100, 200, 300}},
        {"an earlier one", 300, {100}, {100, 200, 300, 400}},
        {"every one", 100, {100, 200, 300, 400}, {100}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        // Earlier cases have removed records, so each case refills the registry to the same four
        // before it walks.
        TearDown();
        SetUp();
        std::vector<int> seen;
        registry.ForEach([&](Record* record) {
            seen.push_back(record->handle);
            if (record->handle != testCase.visitedWhenRemoving) return;
            for (int handle : testCase.removed) registry.Remove(handle);
        });
        EXPECT_EQ(seen, testCase.seen);
        for (int handle : testCase.removed) EXPECT_EQ(registry.Find(handle), nullptr);
    }
}

// Handle 250 lies ahead of the walk when it is added at 200, yet only the second walk visits it.
TEST_F(RegistryTest, RecordsAddedDuringTheWalkWaitForTheNextWalk) {
    std::vector<int> seen;
    registry.ForEach([&](Record* record) {
        seen.push_back(record->handle);
        if (record->handle == 200) {
            registry.Insert(250, new Record(250, &destroyed));
            // The same handle anew: the walk started with the old record, not this one.
            registry.Remove(300);
            registry.Insert(300, new Record(300, &destroyed));
        }
    });
    EXPECT_EQ(seen, (std::vector<int>{100, 200, 400}));
    seen.clear();
    registry.ForEach([&](Record* record) { seen.push_back(record->handle); });
    EXPECT_EQ(seen, (std::vector<int>{100, 200, 250, 300, 400}));
}

TEST_F(RegistryTest, HoldsAnswersForRecordsTakenOutWithoutTouchingThem) {
    Record* record = registry.Find(300);
    ASSERT_TRUE(registry.Holds(record));
    EXPECT_FALSE(registry.Holds(nullptr));
    Record stranger(300);
    EXPECT_FALSE(registry.Holds(&stranger));

    // Release hands the pointer back without deleting it, so the test owns the record until it
    // inserts it again.
    EXPECT_EQ(registry.Release(300), record);
    EXPECT_FALSE(registry.Holds(record));
    EXPECT_EQ(destroyed, 0) << "released, not destroyed";
    registry.Insert(300, record);
    EXPECT_TRUE(registry.Holds(record));

    registry.Remove(300);
    EXPECT_EQ(destroyed, 1);
    // The pointer dangles here, so Holds may only compare its address and must not read the handle
    // through it.
    EXPECT_FALSE(registry.Holds(record)) << "a destroyed record is not dereferenced";
    // Removing an absent handle does nothing; the counter stays at 1.
    registry.Remove(300);
    EXPECT_EQ(destroyed, 1);
}

}  // namespace
