// The criminals list: additions without duplicates, each with its started criminal behaviour,
// removal that ends the behaviour at once, and the per-frame pruning of suspects who are gone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "suspect_fixture.h"

namespace {

using emu::game::Vec3;

// Boots the world for each test and places suspects at different distances ahead of the player, so
// that they do not stand on one another.
class CriminalsTest : public SuspectTest {
protected:
    void SetUp() override {
        SuspectTest::SetUp();
        BootReady();
    }

    Ped* NewPed(float ahead) { return TrackedPedAt(InFrontOfPlayer(ahead)); }
};

TEST_F(CriminalsTest, AddingGivesAStartedCriminalBehaviourOnceAndKeepsTheOrder) {
    Ped* first = NewPed(10.0f);
    Ped* second = NewPed(12.0f);
    // Listener counts are compared with this starting value, so the test does not depend on who
    // else is subscribed.
    const size_t listenersBefore = g_onPedLeaveVehicle.Count();
    // Cleared after the peds are made, so the exact list below holds only what adding the first
    // suspect logs.
    emu::log::ClearLines();

    EXPECT_EQ(Criminals::AddCriminal(first), first);
    EXPECT_EQ(LogTexts(), (std::vector<std::string>{"AICriminal: Start", "adding event", "event added"}));
    AICriminal* ai = CriminalAIOf(first);
    ASSERT_NE(ai, nullptr);
    EXPECT_EQ(ai->pedRef, first->ref);
    EXPECT_EQ(ai->targetRef, -1);
    EXPECT_EQ(ai->lastTargetRef, -1);
    EXPECT_EQ(ai->findTargetTimer, 0);
    // Starting as stopped means that a car already standing when its driver becomes a suspect does
    // not count as a fresh halt.
    EXPECT_TRUE(ai->carStopped);
    EXPECT_EQ(ai->surrenderDelay, 5000);
    EXPECT_EQ(ai->nearCopTime, 0);
    EXPECT_EQ(ai->chaseTime, 0);
    EXPECT_EQ(g_onPedLeaveVehicle.Count(), listenersBefore + 1);

    EXPECT_EQ(Criminals::AddCriminal(second), second);
    // The repeated addition returns the ped as if it had been added, but the list, the behaviours
    // and the listeners stay at two after three calls.
    EXPECT_EQ(Criminals::AddCriminal(first), first);
    EXPECT_EQ(Criminals::GetCriminals(), (std::vector<Ped*>{first, second}));
    EXPECT_EQ(CriminalAIOf(first), ai) << "a second addition makes no second behaviour";
    EXPECT_EQ(AIController::pedsAI.size(), 2u);
    EXPECT_EQ(g_onPedLeaveVehicle.Count(), listenersBefore + 2);
    EXPECT_EQ(CountLogged("AICriminal: Start"), 2u);

    EXPECT_TRUE(Criminals::IsCriminal(first));
    EXPECT_TRUE(Criminals::IsCriminal(second));
    EXPECT_FALSE(Criminals::IsCriminal(NewPed(14.0f)));
    EXPECT_FALSE(Criminals::IsCriminal(nullptr));
}

TEST_F(CriminalsTest, RemovalEndsTheBehaviourAtOnceAndIgnoresPedsNotOnTheList) {
    Ped* a = NewPed(10.0f);
    Ped* b = NewPed(12.0f);
    Ped* c = NewPed(14.0f);
    Ped* bystander = NewPed(16.0f);
    const size_t listenersBefore = g_onPedLeaveVehicle.Count();
    for (Ped* ped : {a, b, c}) Criminals::AddCriminal(ped);

    // Neither a ped who was never added nor a null pointer may disturb the list or the behaviours.
    Criminals::RemoveCriminal(bystander);
    Criminals::RemoveCriminal(nullptr);
    EXPECT_EQ(Criminals::GetCriminals(), (std::vector<Ped*>{a, b, c}));
    EXPECT_EQ(AIController::pedsAI.size(), 3u);

    Criminals::RemoveCriminal(b);
    EXPECT_EQ(Criminals::GetCriminals(), (std::vector<Ped*>{a, c}));
    EXPECT_EQ(Criminals::GetAIOfPed(b), nullptr);
    EXPECT_EQ(AIController::pedsAI.count(b), 0u);
    // Three additions less one removal leave two. No controller pass has run in between, so the
    // removal itself dropped the listener.
    EXPECT_EQ(g_onPedLeaveVehicle.Count(), listenersBefore + 2) << "its listener went with it";

    // The ended behaviour no longer hears the ped leave a car.
    emu::log::ClearLines();
    g_onPedLeaveVehicle.Emit(b->ref);
    EXPECT_EQ(CountLogged("Ped left vehicle"), 2u) << "only the two remaining suspects' listeners";
    EXPECT_FALSE(Logged("AICriminal: DoAction"));

    // Removing the same ped again must do nothing, just as for one who was never on the list.
    Criminals::RemoveCriminal(b);
    EXPECT_EQ(Criminals::GetCriminals(), (std::vector<Ped*>{a, c}));
}

TEST_F(CriminalsTest, PruningDropsSuspectsWhoseRecordOrGamePedIsGone) {
    Ped* kept = NewPed(10.0f);
    Ped* gameGone = NewPed(12.0f);
    Ped* recordGone = NewPed(14.0f);
    Ped* alsoKept = NewPed(16.0f);
    const int gameGoneHandle = gameGone->ref;
    for (Ped* ped : {kept, gameGone, recordGone, alsoKept}) Criminals::AddCriminal(ped);

    // Two separate ways to be gone: here the game ped vanishes while its record stays, and on the
    // next line the record goes while the game ped stays. Each must be enough for pruning.
    game().DeletePed(gameGoneHandle);
    Peds::RemovePed(recordGone->ref);
    Criminals::CheckIfCriminalsAreValid();
    EXPECT_EQ(Criminals::GetCriminals(), (std::vector<Ped*>{kept, alsoKept}));
    // Pruning shortens only the list. Unlike RemoveCriminal it leaves all four behaviours in place
    // until the controller's pass below drops two of them.
    EXPECT_EQ(AIController::pedsAI.size(), 4u) << "the behaviours go with the controller's next pass";

    RunBehaviours(33);
    EXPECT_EQ(AIController::pedsAI.size(), 2u);
    EXPECT_NE(CriminalAIOf(kept), nullptr);
    EXPECT_NE(CriminalAIOf(alsoKept), nullptr);
}

TEST_F(CriminalsTest, ANewRecordAtAFreedSuspectsAddressIsNoSuspect) {
    Ped* suspect = NewPed(10.0f);
    Criminals::AddCriminal(suspect);
    // Nothing prunes the list after this, so it still holds the old pointer when the new record is
    // made. If the allocator reuses the address, comparing pointers alone would take the newcomer
    // for the suspect.
    Peds::RemovePed(suspect->ref);
    Ped* successor = NewPed(12.0f);  // may take the freed address
    ASSERT_NE(successor, nullptr);
    EXPECT_FALSE(Criminals::IsCriminal(successor));

    // The leftover entry must not pass for a duplicate: the newcomer needs a behaviour of his own,
    // carrying his ref, and the list must end up with him once.
    Criminals::AddCriminal(successor);
    EXPECT_TRUE(Criminals::IsCriminal(successor));
    EXPECT_NE(CriminalAIOf(successor), nullptr);
    EXPECT_EQ(CriminalAIOf(successor)->pedRef, successor->ref);
    Criminals::CheckIfCriminalsAreValid();
    EXPECT_EQ(Criminals::GetCriminals(), (std::vector<Ped*>{successor}));
}

TEST_F(CriminalsTest, TheMainUpdatePrunesEveryFrame) {
    Ped* suspect = NewPed(10.0f);
    Criminals::AddCriminal(suspect);
    game().DeletePed(suspect->ref);
    // One whole frame does both halves, the pruning of the list and the controller's pass, so both
    // are empty after it.
    Frame();
    EXPECT_TRUE(Criminals::GetCriminals().empty());
    EXPECT_TRUE(AIController::pedsAI.empty());
}

}  // namespace
