// The behaviours' controller: attaching and replacing behaviours, removal, and the per-frame pass
// that walks a copy and looks at the live maps before every call.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "support/ai_controller.h"
#include "suspect_fixture.h"

namespace {

using emu::game::Vec3;

// Writes what happens to it into a journal shared by the test.
class ProbePedAI : public AIPed {
public:
    // The journal is kept by reference and must outlive the probe, because the destructor still
    // writes to it.
    ProbePedAI(std::vector<std::string>& journal, std::string name) : m_journal(journal), m_name(std::move(name)) {}
    // The tests see a destruction through this entry, so they never have to touch a pointer that
    // may already be deleted.
    ~ProbePedAI() override { m_journal.push_back(m_name + " destroyed"); }
    void Start() override { m_journal.push_back(m_name + " start"); }
    void Update() override {
        m_journal.push_back(m_name + " update");
        ++updates;
        // The hook lets a test attach, replace or remove behaviours from inside a running pass. It
        // is optional: an empty function tests false and is skipped.
        if (onUpdate) onUpdate(*this);
        // Still writing to itself after its update may have removed it.
        ++updatesFinished;
    }

    std::function<void(ProbePedAI&)> onUpdate;
    // Raised before the hook runs, so a hook reads 1 during its first update.
    int updates = 0;
    // Raised after the hook, so it equals updates once every started update has also come to its
    // end.
    int updatesFinished = 0;

private:
    std::vector<std::string>& m_journal;
    std::string m_name;
};

// Has no hook and does not journal a start; the vehicle test needs only the order of updates and
// the moment of destruction.
class ProbeVehicleAI : public AIVehicle {
public:
    ProbeVehicleAI(std::vector<std::string>& journal, std::string name) : m_journal(journal), m_name(std::move(name)) {}
    ~ProbeVehicleAI() override { m_journal.push_back(m_name + " destroyed"); }
    void Update() override { m_journal.push_back(m_name + " update"); }

private:
    std::vector<std::string>& m_journal;
    std::string m_name;
};

class AIControllerTest : public SuspectTest {
protected:
    void SetUp() override {
        SuspectTest::SetUp();
        BootReady();
    }

    // Runs a frame as well as creating the ped, so behaviours attached earlier may be updated by
    // this call.
    Ped* NewPed(float ahead) { return TrackedPedAt(InFrontOfPlayer(ahead)); }

    // Matches whole entries, so "a update" does not count "spare update".
    size_t Count(const std::string& entry) const {
        return static_cast<size_t>(std::count(journal.begin(), journal.end(), entry));
    }

    // Belongs to the fixture and therefore lives through TearDown, where a probe that is still
    // attached may yet write its last entry.
    std::vector<std::string> journal;
};

TEST_F(AIControllerTest, AttachingFillsTheHandleAndNullArgumentsChangeNothing) {
    Ped* ped = NewPed(10.0f);
    ASSERT_NE(ped, nullptr);
    auto* ai = new ProbePedAI(journal, "a");
    EXPECT_EQ(ai->pedRef, -1);
    AIController::AddAIToPed(ped, ai);
    EXPECT_EQ(ai->pedRef, ped->ref);
    ASSERT_EQ(AIController::pedsAI.size(), 1u);
    EXPECT_EQ(AIController::pedsAI.at(ped), ai);
    EXPECT_TRUE(journal.empty()) << "attaching does not start the behaviour";

    // A refused attach leaves the behaviour with the caller: its handle stays -1, and the test has
    // to delete it itself.
    auto* spare = new ProbePedAI(journal, "spare");
    AIController::AddAIToPed(nullptr, spare);
    AIController::AddAIToPed(ped, nullptr);
    AIController::AddAIToVehicle(nullptr, nullptr);
    EXPECT_EQ(AIController::pedsAI.size(), 1u);
    EXPECT_EQ(AIController::pedsAI.at(ped), ai);
    EXPECT_TRUE(AIController::vehicleAIs.empty());
    EXPECT_EQ(spare->pedRef, -1);
    delete spare;

    AIController::RemoveAIsFromPed(nullptr);
    // A ped without a behaviour is accepted and changes nothing. Creating it runs a frame that may
    // update "a", so the checks below count destructions and no longer expect an empty journal.
    AIController::RemoveAIsFromPed(NewPed(14.0f));
    AIController::RemoveAIsFromVehicle(nullptr);
    EXPECT_EQ(AIController::pedsAI.size(), 1u);
    EXPECT_EQ(Count("a destroyed"), 0u);

    AIController::RemoveAIsFromPed(ped);
    EXPECT_TRUE(AIController::pedsAI.empty());
    EXPECT_EQ(Count("a destroyed"), 1u) << "removal destroys the behaviour at once";
}

TEST_F(AIControllerTest, ASecondBehaviourForThePedDestroysTheReplacedOne) {
    Ped* ped = NewPed(10.0f);
    auto* first = new ProbePedAI(journal, "first");
    auto* second = new ProbePedAI(journal, "second");
    AIController::AddAIToPed(ped, first);
    // Replacing must compare the pointers first: destroying the old entry blindly would here
    // destroy the very behaviour being attached.
    AIController::AddAIToPed(ped, first);
    EXPECT_EQ(Count("first destroyed"), 0u) << "attaching the same behaviour again keeps it";

    AIController::AddAIToPed(ped, second);
    // The whole journal is compared: no frame has run since the attaching, so the destruction is
    // the only entry.
    EXPECT_EQ(journal, (std::vector<std::string>{"first destroyed"}));
    EXPECT_EQ(AIController::pedsAI.at(ped), second);

    RunBehaviours(33);
    EXPECT_EQ(Count("second update"), 1u);
    EXPECT_EQ(Count("first update"), 0u);
}

TEST_F(AIControllerTest, ABehaviourRemovingItselfIsNeverUpdatedAgainAndThePassGoesOn) {
    Ped* selfRemoving = NewPed(10.0f);
    Ped* other = NewPed(12.0f);
    auto* removing = new ProbePedAI(journal, "removing");
    // Takes the behaviour out of the map while its own update is on the stack. Outside a pass
    // removal destroys at once, but here the object must last until that update returns, since the
    // probe still writes to updatesFinished.
    removing->onUpdate = [selfRemoving](ProbePedAI&) { AIController::RemoveAIsFromPed(selfRemoving); };
    auto* bystander = new ProbePedAI(journal, "bystander");
    AIController::AddAIToPed(selfRemoving, removing);
    AIController::AddAIToPed(other, bystander);

    RunBehaviours(33);
    EXPECT_EQ(Count("removing update"), 1u);
    EXPECT_EQ(Count("bystander update"), 1u);
    const auto update = std::find(journal.begin(), journal.end(), "removing update");
    const auto destroyed = std::find(journal.begin(), journal.end(), "removing destroyed");
    ASSERT_NE(destroyed, journal.end()) << "destroyed in the pass that removed it";
    EXPECT_LT(update, destroyed) << "not while its own update still runs";
    EXPECT_EQ(AIController::pedsAI.count(selfRemoving), 0u);

    // Three more passes bring the bystander from 1 update to 4, while the removed behaviour stays
    // at 1.
    RunBehaviours(33, 3);
    EXPECT_EQ(Count("removing update"), 1u);
    EXPECT_EQ(Count("bystander update"), 4u);
}

TEST_F(AIControllerTest, ABehaviourRemovedByAnotherDuringThePassIsNotUpdatedInIt) {
    Ped* pedA = NewPed(10.0f);
    Ped* pedB = NewPed(12.0f);
    auto* a = new ProbePedAI(journal, "a");
    auto* b = new ProbePedAI(journal, "b");
    // Whichever runs first takes the other away.
    a->onUpdate = [pedB](ProbePedAI&) { AIController::RemoveAIsFromPed(pedB); };
    b->onUpdate = [pedA](ProbePedAI&) { AIController::RemoveAIsFromPed(pedA); };
    AIController::AddAIToPed(pedA, a);
    AIController::AddAIToPed(pedB, b);

    RunBehaviours(33);
    // The test does not depend on which ped comes first, so it checks sums. If a runs first it
    // removes b: a has 1 update, b has 0, b is destroyed and a stays in the map. A pass that
    // trusted its copy alone would give 2 updates.
    EXPECT_EQ(Count("a update") + Count("b update"), 1u);
    EXPECT_EQ(Count("a destroyed") + Count("b destroyed"), 1u);
    EXPECT_EQ(AIController::pedsAI.size(), 1u);
}

TEST_F(AIControllerTest, BehavioursAttachedOrReplacedDuringAPassFirstRunInTheNextFrame) {
    Ped* spawner = NewPed(10.0f);
    Ped* newcomer = NewPed(12.0f);
    Ped* replaced = NewPed(14.0f);
    auto* old = new ProbePedAI(journal, "old");
    auto* starter = new ProbePedAI(journal, "starter");
    starter->onUpdate = [&, newcomer, replaced](ProbePedAI& self) {
        // The counter is already raised when the hook runs, so only the first update gets past
        // this. Without it the second pass would attach new probes again and replace the ones
        // whose first update is being checked.
        if (self.updates != 1) return;
        AIController::AddAIToPed(newcomer, new ProbePedAI(journal, "newcomer"));
        AIController::AddAIToPed(replaced, new ProbePedAI(journal, "replacement"));
    };
    AIController::AddAIToPed(spawner, starter);
    AIController::AddAIToPed(replaced, old);

    RunBehaviours(33);
    EXPECT_EQ(Count("newcomer update"), 0u);
    EXPECT_EQ(Count("replacement update"), 0u);
    EXPECT_EQ(Count("old destroyed"), 1u);
    // Zero or one, depending on whether the pass reaches the replaced ped before or after the
    // starter.
    EXPECT_LE(Count("old update"), 1u) << "at most the update it had before being replaced";
    // Kept because the number is not fixed in advance; the second pass must leave it unchanged.
    const size_t oldUpdates = Count("old update");

    RunBehaviours(33);
    EXPECT_EQ(Count("newcomer update"), 1u);
    EXPECT_EQ(Count("replacement update"), 1u);
    EXPECT_EQ(Count("old update"), oldUpdates);
}

TEST_F(AIControllerTest, AVanishedPedsBehaviourIsDestroyedInTheNextPassAndOnlyThen) {
    Ped* deletedByGame = NewPed(10.0f);
    Ped* recordRemoved = NewPed(12.0f);
    // Copied now, because the record can no longer be read once RemovePed has dropped it.
    const int recordRemovedHandle = recordRemoved->ref;
    AIController::AddAIToPed(deletedByGame, new ProbePedAI(journal, "game"));
    AIController::AddAIToPed(recordRemoved, new ProbePedAI(journal, "record"));
    // One normal pass first, so that the later count of 1 means "updated before, but not again".
    RunBehaviours(33);
    ASSERT_EQ(Count("game update"), 1u);

    game().DeletePed(deletedByGame->ref);  // the record stays until the game reports it
    // The opposite case to the line above: here the record goes while the game still has the ped.
    // Either loss alone must end the behaviour.
    Peds::RemovePed(recordRemovedHandle);
    EXPECT_EQ(Count("game destroyed") + Count("record destroyed"), 0u) << "nothing happens before the pass";

    RunBehaviours(33);
    EXPECT_EQ(Count("game destroyed"), 1u);
    EXPECT_EQ(Count("record destroyed"), 1u);
    EXPECT_EQ(Count("game update"), 1u) << "not updated once its ped is gone";
    EXPECT_EQ(Count("record update"), 1u);
    EXPECT_TRUE(AIController::pedsAI.empty());
}

// Behaviours are keyed by the record's address, so an address that is used again would make the
// old entry look as if it belonged to the new ped.
TEST_F(AIControllerTest, ABehaviourIsNotHandedToANewRecordThatReusesItsPedsAddress) {
    Ped* ped = NewPed(10.0f);
    const int handle = ped->ref;
    AIController::AddAIToPed(ped, new ProbePedAI(journal, "old"));
    Peds::RemovePed(handle);
    // A record made right after may well take the freed address.
    Ped* successor = TrackedPedAt(InFrontOfPlayer(12.0f));
    ASSERT_NE(successor, nullptr);

    // Creating the successor already ran a frame, so the old behaviour may be gone before this
    // pass. The counts cover both and hold whether or not the address was reused.
    RunBehaviours(33);
    EXPECT_EQ(Count("old update"), 0u);
    EXPECT_EQ(Count("old destroyed"), 1u);
    EXPECT_EQ(AIController::pedsAI.count(successor), 0u);
}

TEST_F(AIControllerTest, VehicleBehavioursFollowTheSameRulesAndRunFirst) {
    Ped* ped = NewPed(10.0f);
    const int car = CarNearPlayer(15.0f);
    Vehicle* vehicle = Vehicles::GetVehicle(car);
    ASSERT_NE(vehicle, nullptr);
    auto* vehicleAI = new ProbeVehicleAI(journal, "car");
    AIController::AddAIToPed(ped, new ProbePedAI(journal, "ped"));
    AIController::AddAIToVehicle(vehicle, vehicleAI);
    EXPECT_EQ(vehicleAI->vehicleRef, car);

    RunBehaviours(33);
    // The ped's behaviour was attached first, yet the car's runs first: the order comes from the
    // pass, not from the attaching.
    EXPECT_EQ(journal, (std::vector<std::string>{"car update", "ped update"}));

    AIController::AddAIToVehicle(vehicle, new ProbeVehicleAI(journal, "second car"));
    EXPECT_EQ(Count("car destroyed"), 1u);

    game().DeleteVehicle(car);
    journal.clear();
    RunBehaviours(33);
    // The deleted car's behaviour is destroyed without another update, and the ped's half of the
    // pass still follows.
    EXPECT_EQ(journal, (std::vector<std::string>{"second car destroyed", "ped update"}));
    EXPECT_TRUE(AIController::vehicleAIs.empty());

    AIController::AddAIToVehicle(Vehicles::GetVehicle(CarNearPlayer(20.0f)), new ProbeVehicleAI(journal, "third"));
    // Relies on the newest car being last in the game's list. No pass runs in between, so the
    // destruction counted below comes from the removal itself.
    AIController::RemoveAIsFromVehicle(Vehicles::GetVehicle(game().Vehicles().back()));
    EXPECT_EQ(Count("third destroyed"), 1u);
    EXPECT_TRUE(AIController::vehicleAIs.empty());
}

TEST_F(AIControllerTest, TheMainUpdateRunsThePassEveryReadyFrame) {
    Ped* ped = NewPed(10.0f);
    auto* ai = new ProbePedAI(journal, "probe");
    AIController::AddAIToPed(ped, ai);
    // Ten updates in 330 ms means one pass for each 33 ms frame. The frame run by NewPed came
    // before the attaching and is not counted.
    RunFor(330);
    EXPECT_EQ(ai->updates, 10);
    EXPECT_EQ(ai->updatesFinished, 10);
}

}  // namespace
