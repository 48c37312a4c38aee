// Sphere checkpoints: shown near the player, following their point, firing once per entry.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "bridge_fixture.h"
#include "support/checkpoints.h"

namespace {

// Counting both opcodes tells a sphere that stayed in place from one that was removed and made
// again, which the list of spheres alone cannot show.
constexpr uint16_t kAddSphere = 0x03BC;
constexpr uint16_t kRemoveSphere = 0x03BD;

class CheckpointTest : public BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        PlacePlayer(CVector(100.0f, 200.0f, 10.0f));
    }

    // The player's position, the middle of his body, at the point.
    void PlacePlayer(CVector position) {
        game().SetPedPosition(game().PlayerPed(),
                              emu::game::Vec3{position.x, position.y, position.z - emu::game::kPedBodyHeight});
    }

    // The game's spheres, as the game has them.
    static const std::vector<emu::game::Sphere>& Spheres() { return game().Spheres(); }

    // The comparison is exact, with no tolerance: the position and radius must reach the game's
    // sphere unchanged, and the smallest rounding on the way would make this false.
    static bool SphereAt(const CVector& position, float radius) {
        for (const auto& sphere : Spheres()) {
            if (sphere.position.x == position.x && sphere.position.y == position.y && sphere.position.z == position.z &&
                sphere.radius == radius)
                return true;
        }
        return false;
    }

    // A checkpoint near the player with its sphere already placed.
    Checkpoint* PlacedCheckpoint(CVector position = CVector(150.0f, 200.0f, 10.0f)) {
        // The default point is 50 m from the player's starting place, well inside the 100 m range,
        // so a single update is enough to place the sphere. A caller that passes its own point
        // must keep it in range.
        Checkpoint* checkpoint = Checkpoints::CreateCheckpoint(position);
        checkpoint->Update();
        // EXPECT is used because an ASSERT can only stand in a function that returns void.
        EXPECT_NE(checkpoint->handle, -1);
        // The commands of the set-up are dropped, so a test that goes on from here counts from
        // zero.
        commands.clear();
        return checkpoint;
    }
};

}  // namespace

// Creating a checkpoint only lists it and sends no command to the game; the sphere waits for an
// update. A handle of -1 stands for "no sphere", and the placed position stays at zero until one
// is placed.
TEST_F(CheckpointTest, NewCheckpointIsListedWithoutSphere) {
    Checkpoint* first = Checkpoints::CreateCheckpoint(CVector(1.0f, 2.0f, 3.0f));
    Checkpoint* second = Checkpoints::CreateCheckpoint(CVector(4.0f, 5.0f, 6.0f));
    ASSERT_EQ(Checkpoints::AllCheckpoints.size(), 2u);
    EXPECT_EQ(Checkpoints::AllCheckpoints[0].get(), first);
    EXPECT_EQ(Checkpoints::AllCheckpoints[1].get(), second);
    EXPECT_EQ(first->handle, -1);
    EXPECT_FALSE(first->inside);
    EXPECT_FLOAT_EQ(first->radius, 2.0f);
    EXPECT_FALSE(static_cast<bool>(first->onEnter));
    EXPECT_EQ(first->position.y, 2.0f);
    EXPECT_EQ(first->placedPosition.x, 0.0f);
    EXPECT_EQ(first->placedPosition.y, 0.0f);
    EXPECT_EQ(first->placedPosition.z, 0.0f);
    EXPECT_EQ(CountOpcode(kAddSphere), 0u);
    EXPECT_TRUE(Spheres().empty());
}

TEST_F(CheckpointTest, SphereShownWithin100MetresOfThePlayer) {
    struct Case {
        float east;
        bool shown;
    };
    // The limit itself still counts as near: x = 200.0 is exactly 100 m from the player and is
    // shown, x = 200.1 is not.
    const Case cases[] = {{100.0f, true}, {100.1f, false}, {99.0f, true}, {250.0f, false}};
    for (const Case& c : cases) {
        // The command log runs on across the cases, so it is emptied for each one; otherwise the
        // second shown case would count two creations.
        commands.clear();
        const CVector where(100.0f + c.east, 200.0f, 10.0f);
        Checkpoint* checkpoint = Checkpoints::CreateCheckpoint(where);
        checkpoint->Update();
        checkpoint->Update();
        EXPECT_EQ(checkpoint->handle != -1, c.shown) << c.east;
        EXPECT_EQ(SphereAt(where, 2.0f), c.shown) << c.east;
        // Staying in range does not create it again.
        EXPECT_EQ(CountOpcode(kAddSphere), c.shown ? 1u : 0u) << c.east;
        if (c.shown) {
            EXPECT_EQ(checkpoint->placedPosition.x, where.x);
            EXPECT_EQ(checkpoint->placedPosition.z, where.z);
        }
        // Destroying the checkpoint also takes its sphere out of the game, so the next case starts
        // with no sphere. For a case that was not shown this checks that destroying without a
        // sphere works too.
        Checkpoints::DestroyCheckpoint(checkpoint);
        EXPECT_TRUE(Spheres().empty()) << c.east;
    }
}

TEST_F(CheckpointTest, SphereRemovedWhenThePlayerGoesBeyond100MetresAndBackAgain) {
    Checkpoint* checkpoint = PlacedCheckpoint(CVector(200.0f, 200.0f, 10.0f));  // 100.0 m away
    PlacePlayer(CVector(99.9f, 200.0f, 10.0f));                                 // 100.1 m
    checkpoint->Update();
    // The handle must go back to -1 along with the sphere, since it is what tells a later update
    // that there is nothing left to remove.
    EXPECT_EQ(checkpoint->handle, -1);
    EXPECT_TRUE(Spheres().empty());
    EXPECT_EQ(CountOpcode(kRemoveSphere), 1u);
    // Out of range with no sphere: nothing more to remove.
    checkpoint->Update();
    EXPECT_EQ(CountOpcode(kRemoveSphere), 1u);

    // Now 10 m away: coming back into range places a sphere again for the same checkpoint.
    PlacePlayer(CVector(190.0f, 200.0f, 10.0f));
    checkpoint->Update();
    EXPECT_NE(checkpoint->handle, -1);
    EXPECT_EQ(Spheres().size(), 1u);
}

// The move is measured between the checkpoint's position and the position where its sphere was
// placed. A small move leaves the old sphere standing, so the two positions may differ by up to
// about half a metre.
TEST_F(CheckpointTest, SphereFollowsItsPointOnlyPastHalfAMetre) {
    struct Case {
        float move;
        bool recreated;
    };
    const Case cases[] = {{0.4f, false}, {0.6f, true}};
    for (const Case& c : cases) {
        Checkpoint* checkpoint = PlacedCheckpoint();
        const int before = checkpoint->handle;
        // Only the wanted position is changed here; the placed position and the sphere stay where
        // they were until the update compares them.
        checkpoint->position = CVector(150.0f, 200.0f + c.move, 10.0f);
        checkpoint->Update();
        ASSERT_EQ(Spheres().size(), 1u) << c.move;
        // The whole list of opcodes is compared, so one extra command fails as well. Removing
        // comes before creating, which leaves one sphere rather than two after the update.
        if (c.recreated) {
            // Removed and made again at the new point within the same update.
            EXPECT_EQ(Opcodes(), (std::vector<uint16_t>{0x01F5, 0x04C4, kRemoveSphere, kAddSphere}));
            EXPECT_NE(checkpoint->handle, before);
            EXPECT_TRUE(SphereAt(checkpoint->position, 2.0f));
            EXPECT_EQ(checkpoint->placedPosition.y, checkpoint->position.y);
        } else {
            EXPECT_EQ(CountOpcode(kAddSphere) + CountOpcode(kRemoveSphere), 0u) << c.move;
            EXPECT_EQ(checkpoint->handle, before);
            // The placed position must keep the old y of 200.0. If it crept along with each small
            // move, many small steps could carry the point far away without the sphere ever
            // following.
            EXPECT_EQ(checkpoint->placedPosition.y, 200.0f);
        }
        Checkpoints::DestroyCheckpoint(checkpoint);
    }
}

// The entry distance is the radius less 0.8: a radius of 2.0 gives 1.2 m and a radius of 5.0 gives
// 4.2 m. Each pair of cases puts one point at that limit and one 0.05 m beyond it.
TEST_F(CheckpointTest, EntryWithinRadiusLessPointEightOfThePlacedSphere) {
    struct Case {
        float radius;
        float offset;
        bool inside;
    };
    const Case cases[] = {
        {2.0f, 1.2f, true}, {2.0f, 1.25f, false}, {2.0f, 0.0f, true}, {5.0f, 4.2f, true}, {5.0f, 4.25f, false}};
    for (const Case& c : cases) {
        Checkpoint* checkpoint = Checkpoints::CreateCheckpoint(CVector(150.0f, 200.0f, 10.0f));
        // The radius is set before the first update because the sphere takes it when it is
        // created.
        checkpoint->radius = c.radius;
        checkpoint->Update();
        EXPECT_TRUE(SphereAt(checkpoint->position, c.radius));
        int entries = 0;
        checkpoint->onEnter = [&entries] { ++entries; };
        // The offset goes upwards, so the test also shows that height counts in the distance.
        const CVector point(150.0f, 200.0f, 10.0f + c.offset);
        EXPECT_EQ(checkpoint->IsInRange(point), c.inside) << c.radius << " " << c.offset;
        // The point is handed over directly, so the player stays 50 m away and the sphere stays
        // placed whatever the offset is.
        checkpoint->CheckEntered(point);
        EXPECT_EQ(checkpoint->inside, c.inside) << c.radius << " " << c.offset;
        EXPECT_EQ(entries, c.inside ? 1 : 0) << c.radius << " " << c.offset;
        Checkpoints::DestroyCheckpoint(checkpoint);
    }
}

TEST_F(CheckpointTest, ActionRunsOncePerEntry) {
    Checkpoint* checkpoint = PlacedCheckpoint();
    int entries = 0;
    checkpoint->onEnter = [&entries] { ++entries; };
    const CVector in(150.5f, 200.0f, 10.0f);
    const CVector out(155.0f, 200.0f, 10.0f);
    // The first call sets the inside flag and runs the action; the other 29 find the flag set and
    // do nothing. The point is 0.5 m from the centre, inside the 1.2 m limit.
    for (int frame = 0; frame < 30; ++frame) checkpoint->CheckEntered(in);
    EXPECT_EQ(entries, 1);
    // Five metres off the centre clears the flag, which is what lets the next entry run the action
    // again.
    checkpoint->CheckEntered(out);
    EXPECT_FALSE(checkpoint->inside);
    for (int frame = 0; frame < 5; ++frame) checkpoint->CheckEntered(in);
    EXPECT_EQ(entries, 2);
    // Without an action an entry is still noted.
    checkpoint->onEnter = nullptr;
    // Going out first clears the flag, so the true checked below comes from this entry and not
    // from the one before.
    checkpoint->CheckEntered(out);
    checkpoint->CheckEntered(in);
    EXPECT_TRUE(checkpoint->inside);
}

TEST_F(CheckpointTest, NoEntryWhileNoSphereIsPlaced) {
    // The player is far away, so the sphere was never placed: its placed position is still the
    // world origin, which must not count as the checkpoint.
    PlacePlayer(CVector(1000.0f, 1000.0f, 10.0f));
    Checkpoint* checkpoint = Checkpoints::CreateCheckpoint(CVector(150.0f, 200.0f, 10.0f));
    int entries = 0;
    checkpoint->onEnter = [&entries] { ++entries; };
    // The player is about 1167 m from the checkpoint, so this update places nothing.
    checkpoint->Update();
    ASSERT_EQ(checkpoint->handle, -1);
    checkpoint->CheckEntered(CVector(0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(checkpoint->IsInRange(CVector(0.0f, 0.0f, 0.0f)));
    EXPECT_EQ(entries, 0);

    // Placed, then the player leaves: the old spot no longer counts either.
    PlacePlayer(CVector(100.0f, 200.0f, 10.0f));
    checkpoint->Update();
    checkpoint->CheckEntered(CVector(150.0f, 200.0f, 10.0f));
    EXPECT_EQ(entries, 1);
    // Stepping 10 m away clears the inside flag. Without it the last count would prove nothing, as
    // a flag still set would hold back the action by itself.
    checkpoint->CheckEntered(CVector(160.0f, 200.0f, 10.0f));
    PlacePlayer(CVector(1000.0f, 1000.0f, 10.0f));
    checkpoint->Update();
    checkpoint->CheckEntered(CVector(150.0f, 200.0f, 10.0f));
    EXPECT_EQ(entries, 1);
}

// The three checkpoints are 20 m, 800 m and 10 m from the player. The spheres come out as 20 m and
// then 10 m, so the order is that of creation and not of distance.
TEST_F(CheckpointTest, UpdateAllInCreationOrderAndDestroy) {
    const CVector near(120.0f, 200.0f, 10.0f);
    const CVector nearer(110.0f, 200.0f, 10.0f);
    Checkpoint* first = Checkpoints::CreateCheckpoint(near);
    Checkpoint* far = Checkpoints::CreateCheckpoint(CVector(900.0f, 200.0f, 10.0f));
    Checkpoint* last = Checkpoints::CreateCheckpoint(nearer);
    Checkpoints::Update();
    ASSERT_EQ(CountOpcode(kAddSphere), 2u);
    ASSERT_EQ(Spheres().size(), 2u);
    EXPECT_EQ(Spheres()[0].position.x, near.x);
    EXPECT_EQ(Spheres()[1].position.x, nearer.x);
    EXPECT_EQ(far->handle, -1);

    // The sphere goes away with the checkpoint, and so does the checkpoint from the list.
    Checkpoints::DestroyCheckpoint(first);
    // The others move up and keep their order. From here on the first pointer must not be used, as
    // its checkpoint is gone.
    ASSERT_EQ(Checkpoints::AllCheckpoints.size(), 2u);
    EXPECT_EQ(Checkpoints::AllCheckpoints[0].get(), far);
    EXPECT_EQ(Checkpoints::AllCheckpoints[1].get(), last);
    ASSERT_EQ(Spheres().size(), 1u);
    EXPECT_EQ(Spheres()[0].position.x, nearer.x);

    // Removing only the sphere keeps the checkpoint, which shows it again on its next update.
    last->DestroyCheckpoint();
    // The member function clears just the sphere and the handle, so the pointer stays valid,
    // unlike after the function of the same name that takes a checkpoint.
    EXPECT_EQ(last->handle, -1);
    EXPECT_TRUE(Spheres().empty());
    EXPECT_EQ(Checkpoints::AllCheckpoints.size(), 2u);
    Checkpoints::Update();
    EXPECT_NE(last->handle, -1);
    EXPECT_EQ(Spheres().size(), 1u);

    // Null is accepted and leaves the list as it was.
    Checkpoints::DestroyCheckpoint(nullptr);
    EXPECT_EQ(Checkpoints::AllCheckpoints.size(), 2u);
}

TEST_F(CheckpointTest, ActionMayDestroyItsOwnCheckpoint) {
    Checkpoint* checkpoint = PlacedCheckpoint();
    int entries = 0;
    // The action's own captures must survive the checkpoint being freed while it runs.
    std::vector<int> captured(64, 7);
    // The vector is captured by value and so lives inside the action itself. It is read after the
    // destroy call, which works only if the running action is kept alive apart from the checkpoint
    // that held it.
    checkpoint->onEnter = [checkpoint, captured, &entries] {
        Checkpoints::DestroyCheckpoint(checkpoint);
        entries += captured[63];
    };
    checkpoint->CheckEntered(CVector(150.0f, 200.0f, 10.0f));
    // One run adds captured[63], which is 7, to zero. The checkpoint pointer is dangling by now,
    // so only the lists are looked at.
    EXPECT_EQ(entries, 7);
    EXPECT_TRUE(Checkpoints::AllCheckpoints.empty());
    EXPECT_TRUE(Spheres().empty());
}
