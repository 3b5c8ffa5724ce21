// The physics world. Sections: helpers, sweeps (reach, contact, buffer order, ties), rays, filters
// and removal, shapes and poses, degenerate and bad input, far and moving colliders.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/services/Random.h"
#include "platform/world/PhysicsWorld.h"

using namespace cellkeep::platform;
using glm::vec3;

namespace {

const glm::quat Identity(1.0f, 0.0f, 0.0f, 0.0f);
const vec3 Forward(0, 0, 1);
constexpr int UnitLayer = 8;
// A layer is a bit position in the mask, so layer 8 is the value 256.
constexpr LayerMask UnitMask = LayerMask{1} << UnitLayer;

// --- Helpers ---

// An enemy-like collider: a vertical capsule 1.2 tall, radius 0.3, centred 0.6 above its object.
ColliderHandle AddEnemy(PhysicsWorld& world, const vec3& position, ObjectId id, int layer = UnitLayer) {
    // The offset equals half the height, so the capsule stands on its object's position. Its
    // straight part runs from y 0.3 to 0.9, so a level query at y 0.6 meets the side, and its
    // horizontal reach is simply the sum of the radii.
    ColliderHandle handle =
        world.Add(ColliderDesc{CapsuleShape{vec3(0, 0.6f, 0), 0.3f, 1.2f}, layer, false, id});
    world.SetPose(handle, position, Identity);
    return handle;
}

// Keeps the order of the hits, since the tests below check ranking as well as membership. The
// caller must pass only the filled part of a buffer.
std::vector<ObjectId> Ids(std::span<const PhysicsHit> hits) {
    std::vector<ObjectId> ids;
    for (const PhysicsHit& hit : hits) {
        ids.push_back(hit.UserId);
    }
    return ids;
}

} // namespace

// --- Sweeps ---

// A tower's search: a sphere of radius 4 at height 0.6 swept 4 units along +Z against one enemy.
TEST(PhysicsWorld, TowerSweepReachesExactlyTheSearchedCapsule) {
    // Negative, so it cannot be confused with a real distance, the smallest of which is 0.
    const float noHit = -1.0f;
    struct Case {
        std::string name;
        vec3 enemy;
        float distance; // noHit when not found
    };
    // Reach is 4 + 0.3 = 4.3 around a segment from z 0 to z 4, so the limits are 4.3 beside and
    // behind and 8.3 ahead. An enemy at z 6 is met after 6 - 4.3 = 1.7. The one beside the end is
    // 5 from the segment's end point, sqrt(9 + 16), and so out of reach. The one below has the top
    // of its straight part at y -3.3, 3.9 under the sphere's centre.
    const Case cases[] = {
        {"inside at the start", vec3(1, 0, 1), 0},
        {"touching at the start, beside", vec3(4.3f - 1e-4f, 0, 0), 0},
        {"just out of reach beside", vec3(4.3f + 1e-3f, 0, 0), noHit},
        {"touching at the start, behind", vec3(0, 0, -4.3f + 1e-4f), 0},
        {"just out of reach behind (-Z)", vec3(0, 0, -4.3f - 1e-3f), noHit},
        {"far behind the origin", vec3(0, 0, -7), noHit},
        {"met during the sweep", vec3(0, 0, 6), 1.7f},
        {"met at the very end (+Z)", vec3(0, 0, 8.3f - 1e-4f), 4},
        {"just out of reach along +Z", vec3(0, 0, 8.3f + 1e-3f), noHit},
        {"beside the end", vec3(3, 0, 8), noHit},
        {"below, reached by the sphere", vec3(0, -4.2f, 0), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each case, so an enemy from an earlier case cannot be found.
        PhysicsWorld world;
        ColliderHandle enemy = AddEnemy(world, c.enemy, 42);
        std::array<SweepHit, 10> hits;
        int n = world.SphereCast(vec3(0, 0.6f, 0), 4.0f, Forward, 4.0f, hits, UnitMask);
        if (c.distance == noHit) {
            EXPECT_EQ(n, 0);
            continue;
        }
        // Fatal, because the lines below read hits[0], which is only filled when something was
        // found.
        ASSERT_EQ(n, 1);
        EXPECT_EQ(hits[0].Collider, enemy);
        EXPECT_EQ(hits[0].UserId, 42u);
        EXPECT_NEAR(hits[0].Distance, c.distance, 1e-3f);
        if (c.distance == 0) {
            // A sweep that starts in overlap has no moment of contact, so fixed values are
            // expected: the sweep's origin as the point and the reversed direction as the normal.
            // They are compared exactly.
            EXPECT_EQ(hits[0].Point, vec3(0, 0.6f, 0));
            EXPECT_EQ(hits[0].Normal, -Forward);
        }
    }
}

TEST(PhysicsWorld, SweepContactPointAndNormalLieOnTheCollider) {
    PhysicsWorld world;
    world.SetPose(world.Add(ColliderDesc{SphereShape{vec3(0), 1.0f}}), vec3(0, 0, 10), Identity);
    std::array<SweepHit, 1> hits;
    ASSERT_EQ(world.SphereCast(vec3(0), 0.5f, Forward, 20, hits, AllLayers), 1);
    // The surfaces meet when the centres are 1 + 0.5 apart, so the sphere travels 10 - 1.5 = 8.5.
    // The point lies on the collider's near side at z 9, and the normal faces back towards the
    // sweep.
    EXPECT_NEAR(hits[0].Distance, 8.5f, 1e-4f);
    EXPECT_NEAR(glm::distance(hits[0].Point, vec3(0, 0, 9)), 0, 1e-4f);
    EXPECT_NEAR(glm::distance(hits[0].Normal, vec3(0, 0, -1)), 0, 1e-4f);
}

TEST(PhysicsWorld, FullBufferKeepsTheNearestInOrder) {
    PhysicsWorld world;
    // Fifteen enemies ahead at distinct distances, created in a scrambled order.
    const int order[15] = {7, 2, 12, 0, 9, 14, 4, 11, 1, 6, 13, 3, 10, 5, 8};
    for (int k : order) {
        // k sets both the distance and the id, so rank k must carry id 100 + k whatever the
        // creation order was.
        AddEnemy(world, vec3(0, 0, 2.0f + 0.5f * k), static_cast<ObjectId>(100 + k));
    }
    std::array<SweepHit, 10> hits;
    int n = world.SphereCast(vec3(0, 0.6f, 0), 0.2f, Forward, 20, hits, UnitMask);
    ASSERT_EQ(n, 10);
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(hits[k].UserId, static_cast<ObjectId>(100 + k)) << "rank " << k;
        // The last 0.5 is the sweep radius 0.2 plus the capsule radius 0.3. Rank 0 is at z 2 and
        // is met at 1.5.
        EXPECT_NEAR(hits[k].Distance, 2.0f + 0.5f * k - 0.5f, 1e-4f);
    }
    // With room to spare all fifteen come back, so the return value is the number of hits written.
    // An empty buffer therefore gives 0, even with enemies in the way.
    std::array<SweepHit, 20> roomy;
    EXPECT_EQ(world.SphereCast(vec3(0, 0.6f, 0), 0.2f, Forward, 20, roomy, UnitMask), 15);
    EXPECT_EQ(world.SphereCast(vec3(0, 0.6f, 0), 0.2f, Forward, 20, std::span<SweepHit>(), UnitMask), 0);
}

TEST(PhysicsWorld, EqualDistancesFollowCreationOrder) {
    PhysicsWorld world;
    // Fifteen enemies inside the sphere at the start: all at distance 0.
    std::vector<ColliderHandle> created;
    for (int k = 0; k < 15; ++k) {
        // Later enemies stand closer to the origin along X, so sorting by how near their centres
        // are would not give creation order. All of them are well within the reach of 4.3.
        created.push_back(AddEnemy(world, vec3(0.1f * (14 - k), 0, 0.05f * k), static_cast<ObjectId>(k + 1)));
    }
    // A reused slot is still the newest collider.
    world.Remove(created[3]);
    // Takes the place of id 4 but must rank as the newest of the fifteen.
    AddEnemy(world, vec3(0), 99);
    std::array<SweepHit, 10> hits;
    ASSERT_EQ(world.SphereCast(vec3(0, 0.6f, 0), 4.0f, Forward, 4.0f, hits, UnitMask), 10);
    // Id 4 is gone, and with ten slots the list ends at 11. Id 99 is cut off because it was
    // created last.
    EXPECT_EQ(Ids(hits), (std::vector<ObjectId>{1, 2, 3, 5, 6, 7, 8, 9, 10, 11}));
    std::vector<ColliderHandle> overlapping = world.OverlapSphere(vec3(0, 0.6f, 0), 4.0f, UnitMask);
    // OverlapSphere returns a vector and has no buffer limit, so all fifteen appear and the newest
    // can be seen in last place.
    ASSERT_EQ(overlapping.size(), 15u);
    EXPECT_EQ(world.GetUserId(overlapping.front()), 1u);
    EXPECT_EQ(world.GetUserId(overlapping.back()), 99u);
}

TEST(PhysicsWorld, StartOverlapsComeBeforeSweptHits) {
    PhysicsWorld world;
    // Ahead first, so that creation order alone would put them first.
    for (int k = 0; k < 12; ++k) {
        // At z 6 to 11.5 these are all beyond the starting reach of 2 + 0.3, so each has a
        // distance above 0.
        AddEnemy(world, vec3(0, 0, 6.0f + 0.5f * k), static_cast<ObjectId>(100 + k));
    }
    for (int k = 0; k < 3; ++k) {
        AddEnemy(world, vec3(0.5f * k, 0, 0), static_cast<ObjectId>(k + 1));
    }
    std::array<SweepHit, 10> hits;
    ASSERT_EQ(world.SphereCast(vec3(0, 0.6f, 0), 2.0f, Forward, 20, hits, UnitMask), 10);
    // The three start overlaps take the first places, and the seven nearest of the twelve ahead
    // fill the rest.
    EXPECT_EQ(Ids(hits), (std::vector<ObjectId>{1, 2, 3, 100, 101, 102, 103, 104, 105, 106}));
    EXPECT_EQ(hits[2].Distance, 0.0f);
    EXPECT_GT(hits[3].Distance, 0.0f);
    // With the buffer full of start overlaps, nothing ahead is reported.
    for (int k = 3; k < 12; ++k) {
        // Nine more make twelve start overlaps. That is more than the buffer holds, so ids 11 and
        // 12 are cut off as well.
        AddEnemy(world, vec3(0.1f * k, 0, -0.5f), static_cast<ObjectId>(k + 1));
    }
    ASSERT_EQ(world.SphereCast(vec3(0, 0.6f, 0), 2.0f, Forward, 20, hits, UnitMask), 10);
    EXPECT_EQ(Ids(hits), (std::vector<ObjectId>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

// --- Rays ---

TEST(PhysicsWorld, NearestRayHitIsTheFirstOfAllHits) {
    PhysicsWorld world;
    ColliderDesc box{BoxShape{vec3(0), vec3(0.5f)}, 0, false, 0};
    // The boxes are created out of distance order, and each id equals its z, so the expected ids
    // read as positions.
    for (float z : {9.0f, 3.0f, 6.0f}) {
        box.UserId = static_cast<ObjectId>(z);
        world.SetPose(world.Add(box), vec3(0, 0, z), Identity);
    }
    std::array<RayHit, 10> all;
    int n = world.RaycastAll(vec3(0), vec3(0, 0, 2), 100, all, AllLayers); // direction need not be unit
    ASSERT_EQ(n, 3);
    // Only the first three of the ten slots were filled; Ids would read the unused ones as hits
    // too.
    EXPECT_EQ(Ids(std::span(all).first(3)), (std::vector<ObjectId>{3, 6, 9}));
    // The near face of the box at z 3 is at 3 - 0.5 = 2.5. The direction has length 2, so a
    // distance counted in multiples of it would be 1.25.
    EXPECT_NEAR(all[0].Distance, 2.5f, 1e-5f);
    EXPECT_NEAR(glm::distance(all[0].Point, vec3(0, 0, 2.5f)), 0, 1e-5f);
    EXPECT_NEAR(glm::distance(all[0].Normal, vec3(0, 0, -1)), 0, 1e-5f);
    RayHit nearest;
    ASSERT_TRUE(world.Raycast(vec3(0), Forward, 100, nearest, AllLayers));
    EXPECT_EQ(nearest.Collider, all[0].Collider);
    EXPECT_EQ(nearest.UserId, 3u);
    // Too short to reach the first box.
    RayHit untouched;
    // A marker value, to show that a miss leaves the caller's hit as it was. The ray of 2.4 stops
    // 0.1 before the first face.
    untouched.UserId = 77;
    EXPECT_FALSE(world.Raycast(vec3(0), Forward, 2.4f, untouched, AllLayers));
    EXPECT_EQ(untouched.UserId, 77u);
}

TEST(PhysicsWorld, RayStartingInsideSkipsThatCollider) {
    PhysicsWorld world;
    ColliderDesc sphere{SphereShape{vec3(0), 1.0f}, 0, false, 1};
    // No pose is set, so the test relies on a new collider starting at the origin, where it holds
    // the ray's start at z 0.5.
    world.Add(sphere);
    // The description is reused for the second collider. The first must keep id 1, as the sweep
    // below confirms.
    sphere.UserId = 2;
    world.SetPose(world.Add(sphere), vec3(0, 0, 5), Identity);
    std::array<RayHit, 4> hits;
    int n = world.RaycastAll(vec3(0, 0, 0.5f), Forward, 10, hits, AllLayers);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(hits[0].UserId, 2u);
    // A sweep from the same place reports the containing collider at distance 0 first.
    std::array<SweepHit, 4> swept;
    ASSERT_EQ(world.SphereCast(vec3(0, 0, 0.5f), 0.1f, Forward, 10, swept, AllLayers), 2);
    EXPECT_EQ(Ids(std::span(swept).first(2)), (std::vector<ObjectId>{1, 2}));
}

// --- Filters and removal ---

TEST(PhysicsWorld, MasksAndTriggersFilterEveryQuery) {
    PhysicsWorld world;
    AddEnemy(world, vec3(0, 0, 2), 1, 3);
    AddEnemy(world, vec3(0, 0, 3), 2, 5);
    // The trigger shares layer 3 with the first enemy, so the mask and the trigger switch can be
    // told apart.
    ColliderHandle trigger = world.Add(ColliderDesc{SphereShape{vec3(0), 0.5f}, 3, true, 3});
    world.SetPose(trigger, vec3(0, 0.6f, 4), Identity);
    const LayerMask layer3 = LayerMask{1} << 3;
    std::array<PhysicsHit, 8> hits;
    // The sweep runs while the argument of first is evaluated, so hits is filled before Ids reads
    // it, and the returned count trims the unused slots.
    EXPECT_EQ(Ids(std::span(hits).first(world.SphereCast(vec3(0, 0.6f, 0), 0.1f, Forward, 10, hits, layer3))),
              (std::vector<ObjectId>{1, 3}));
    EXPECT_EQ(Ids(std::span(hits).first(world.RaycastAll(vec3(0, 0.6f, 0), Forward, 10, hits, layer3))),
              (std::vector<ObjectId>{1, 3}));
    // The enemy on layer 5 stands at the very centre of this sphere and is still left out. The two
    // colliders counted are 1 unit away on either side.
    EXPECT_EQ(world.OverlapSphere(vec3(0, 0.6f, 3), 1.5f, layer3).size(), 2u);
    EXPECT_EQ(world.RaycastAll(vec3(0, 0.6f, 0), Forward, 10, hits, 0), 0);
    world.QueriesHitTriggers = false;
    EXPECT_EQ(Ids(std::span(hits).first(world.SphereCast(vec3(0, 0.6f, 0), 0.1f, Forward, 10, hits, layer3))),
              (std::vector<ObjectId>{1}));
    EXPECT_EQ(world.OverlapSphere(vec3(0, 0.6f, 3), 1.5f, layer3).size(), 1u);
    // The mask now admits all layers, so the two are the enemies and only the trigger is missing.
    EXPECT_EQ(world.RaycastAll(vec3(0, 0.6f, 0), Forward, 10, hits, AllLayers), 2);
    // Moving a collider to another layer and disabling one take effect at once.
    world.QueriesHitTriggers = true;
    world.SetLayer(trigger, 5);
    // The trigger has left layer 3, so only the first enemy remains on it.
    EXPECT_EQ(world.RaycastAll(vec3(0, 0.6f, 0), Forward, 10, hits, layer3), 1);
    world.SetEnabled(trigger, false);
    // A disabled collider is skipped by queries but keeps its handle, and enabling it again brings
    // it back without a new Add.
    EXPECT_EQ(world.RaycastAll(vec3(0, 0.6f, 0), Forward, 10, hits, AllLayers), 2);
    world.SetEnabled(trigger, true);
    EXPECT_EQ(world.RaycastAll(vec3(0, 0.6f, 0), Forward, 10, hits, AllLayers), 3);
}

TEST(PhysicsWorld, RemovedCollidersVanishAndTheirHandlesReadAsNone) {
    PhysicsWorld world;
    ColliderHandle first = AddEnemy(world, vec3(0, 0, 2), 1);
    // Handles are plain values, and Remove cannot reach the copies, so the world itself has to
    // recognise a stale one.
    ColliderHandle copy = first;
    EXPECT_TRUE(world.IsAlive(first));
    EXPECT_FALSE(world.IsAlive(ColliderHandle{}));
    EXPECT_TRUE(world.Remove(first));
    EXPECT_FALSE(world.IsAlive(copy));
    // Calls with a dead handle do not throw: changes return false, GetUserId gives 0 and GetLayer
    // gives -1.
    EXPECT_FALSE(world.Remove(copy));
    EXPECT_FALSE(world.SetPose(copy, vec3(0), Identity));
    EXPECT_FALSE(world.SetEnabled(copy, true));
    EXPECT_EQ(world.GetUserId(copy), 0u);
    EXPECT_EQ(world.GetLayer(copy), -1);
    EXPECT_EQ(world.ColliderCount(), 0);
    std::array<RayHit, 2> hits;
    EXPECT_EQ(world.RaycastAll(vec3(0, 0.6f, 0), Forward, 10, hits, AllLayers), 0);
    // The slot is reused by a new collider; the old handle stays dead.
    ColliderHandle second = AddEnemy(world, vec3(0, 0, 3), 2);
    // Both handles carry the same Index, yet only the newer is alive. Comparing Index alone is
    // therefore not enough to tell whether two handles mean the same collider.
    EXPECT_EQ(second.Index, first.Index);
    EXPECT_FALSE(world.IsAlive(first));
    EXPECT_TRUE(world.IsAlive(second));
    ASSERT_EQ(world.RaycastAll(vec3(0, 0.6f, 0), Forward, 10, hits, AllLayers), 1);
    EXPECT_EQ(hits[0].Collider, second);
    EXPECT_EQ(world.GetUserId(hits[0].Collider), 2u);
}

// --- Shapes and poses ---

TEST(PhysicsWorld, PoseScalesAndTurnsShapes) {
    PhysicsWorld world;
    // Shoots from x 50 back towards the origin, so 50 minus the distance is the X coordinate of
    // the outermost surface. The handle check makes sure the shape under test was the one hit.
    auto reachAlongX = [&](ColliderHandle handle) {
        RayHit hit;
        EXPECT_TRUE(world.Raycast(vec3(50, 0, 0), vec3(-1, 0, 0), 100, hit, AllLayers));
        EXPECT_EQ(hit.Collider, handle);
        return 50 - hit.Distance;
    };
    auto reachAlongY = [&] {
        RayHit hit;
        EXPECT_TRUE(world.Raycast(vec3(0, 50, 0), vec3(0, -1, 0), 100, hit, AllLayers));
        return 50 - hit.Distance;
    };
    ColliderHandle sphere = world.Add(ColliderDesc{SphereShape{vec3(1, 0, 0), 0.5f}});
    world.SetPose(sphere, vec3(0), Identity, vec3(1, -3, 2)); // largest |component|
    // The radius becomes 0.5 * 3 = 1.5, as the sign of the scale is dropped. The centre moves by
    // the X scale alone, 1 * 1.
    EXPECT_NEAR(reachAlongX(sphere), 1 + 1.5f, 1e-4f);        // the offset scales too
    // Each shape is removed before the next is added, otherwise the rays could stop at the old
    // one.
    world.Remove(sphere);

    ColliderHandle capsule = world.Add(ColliderDesc{CapsuleShape{vec3(0), 0.5f, 2.0f, CapsuleAxis::Y}});
    world.SetPose(capsule, vec3(0), Identity, vec3(2, 3, 1));
    EXPECT_NEAR(reachAlongX(capsule), 1.0f, 1e-4f); // radius 0.5 * max(2, 1)
    // Half of the scaled height 6 lies above the centre, so the surface is reached at 3.
    EXPECT_NEAR(reachAlongY(), 3.0f, 1e-4f);        // total height 2 * 3
    // The handle stays valid across a change of shape. The pose is then set again to bring the
    // scale back to 1, which leaves a reach of 1 along X and the bare radius 0.5 along Y.
    world.SetShape(capsule, CapsuleShape{vec3(0), 0.5f, 2.0f, CapsuleAxis::X});
    world.SetPose(capsule, vec3(0), Identity, vec3(1));
    EXPECT_NEAR(reachAlongX(capsule), 1.0f, 1e-4f);
    EXPECT_NEAR(reachAlongY(), 0.5f, 1e-4f);
    world.Remove(capsule);

    ColliderHandle box = world.Add(ColliderDesc{BoxShape{vec3(0), vec3(1, 0.5f, 3)}});
    // Scale applies along the box's own axes before it is turned. The half extent 3 along Z has
    // scale 1 and stays 3 on world X; scaling after the turn would make it 6.
    world.SetPose(box, vec3(0), glm::angleAxis(glm::radians(90.0f), vec3(0, 1, 0)), vec3(2, 1, 1));
    EXPECT_NEAR(reachAlongX(box), 3.0f, 1e-4f); // the Z extent turned onto X
    EXPECT_NEAR(reachAlongY(), 0.5f, 1e-4f);
}

// --- Degenerate and bad input ---

TEST(PhysicsWorld, DegenerateQueriesHitNothingAndNeverNaN) {
    PhysicsWorld world;
    // Stands just ahead of the origin, so a valid ray would hit it. The zeros below therefore come
    // from the bad input and not from an empty path.
    AddEnemy(world, vec3(0, 0, 0.5f), 1);
    AddEnemy(world, vec3(0, 0, 3), 2);
    std::array<PhysicsHit, 4> hits;
    // A zero vector cannot be normalised, so it has to be caught before the division turns it into
    // NaN.
    EXPECT_EQ(world.RaycastAll(vec3(0, 0.6f, 0), vec3(0), 10, hits, AllLayers), 0);
    EXPECT_EQ(world.RaycastAll(vec3(0, 0.6f, 0), vec3(NAN, 0, 1), 10, hits, AllLayers), 0);
    EXPECT_EQ(world.RaycastAll(vec3(NAN, 0.6f, 0), Forward, 10, hits, AllLayers), 0);
    EXPECT_EQ(world.RaycastAll(vec3(0, 0.6f, -2), Forward, -5, hits, AllLayers), 0);
    // A zero-direction sweep is an overlap test at its origin.
    ASSERT_EQ(world.SphereCast(vec3(0, 0.6f, 0), 0.5f, vec3(0), 10, hits, AllLayers), 1);
    // The sphere reaches 0.5 + 0.3 = 0.8, which includes the enemy at z 0.5 and not the one at z
    // 3.
    EXPECT_EQ(hits[0].UserId, 1u);
    // With a zero direction, the usual reversed-direction normal must not be computed by dividing
    // by its length.
    EXPECT_FALSE(std::isnan(hits[0].Normal.x));
    EXPECT_EQ(world.SphereCast(vec3(0, 0.6f, 0), NAN, Forward, 10, hits, AllLayers), 0);
    EXPECT_TRUE(world.OverlapSphere(vec3(0, 0.6f, 0), NAN, AllLayers).empty());
    // An infinite ray is fine.
    EXPECT_EQ(world.RaycastAll(vec3(0, 0.6f, -2), Forward, INFINITY, hits, AllLayers), 2);
}

TEST(PhysicsWorld, BadCollidersAndPosesAreRejectedWithoutChange) {
    PhysicsWorld world;
    EXPECT_THROW(world.Add(ColliderDesc{SphereShape{vec3(0), -1.0f}}), std::invalid_argument);
    EXPECT_THROW(world.Add(ColliderDesc{BoxShape{vec3(0), vec3(1, NAN, 1)}}), std::invalid_argument);
    EXPECT_THROW(world.Add(ColliderDesc{CapsuleShape{vec3(0), 0.5f, -2.0f}}), std::invalid_argument);
    EXPECT_THROW(world.Add(ColliderDesc{SphereShape{}, 32}), std::invalid_argument);
    // A refused Add must leave nothing behind, not even a collider that is counted but never hit.
    EXPECT_EQ(world.ColliderCount(), 0);
    ColliderHandle enemy = AddEnemy(world, vec3(0, 0, 3), 1);
    EXPECT_THROW(world.SetShape(enemy, SphereShape{vec3(0), INFINITY}), std::invalid_argument);
    EXPECT_THROW(world.SetLayer(enemy, -1), std::invalid_argument);
    // Unlike a bad shape or layer, a pose that is not finite is refused with false and not with an
    // exception, so callers must look at the return value.
    EXPECT_FALSE(world.SetPose(enemy, vec3(NAN), Identity));
    EXPECT_FALSE(world.SetPose(enemy, vec3(0), glm::quat(NAN, 0, 0, 0)));
    EXPECT_EQ(world.GetLayer(enemy), UnitLayer);
    RayHit hit;
    ASSERT_TRUE(world.Raycast(vec3(0, 0.6f, 0), Forward, 10, hit, AllLayers));
    // The enemy at z 3 is still met at 3 - 0.3 = 2.7, so neither the refused shape nor the refused
    // poses left a trace.
    EXPECT_NEAR(hit.Distance, 2.7f, 1e-4f);
    // Both corners are equal, so the grid covers no area. The next case has a valid area but a
    // cell size of zero.
    EXPECT_THROW(PhysicsWorld(PhysicsGridSettings{glm::vec2(0), glm::vec2(0), 1.0f}), std::invalid_argument);
    EXPECT_THROW(PhysicsWorld(PhysicsGridSettings{glm::vec2(0), glm::vec2(10), 0.0f}), std::invalid_argument);
}

// --- Far and moving colliders ---

TEST(PhysicsWorld, CollidersBeyondTheGridAndHugeCollidersAreStillFound) {
    // A small grid on purpose: the enemy stands far outside it, and the ground reaches far past it
    // on all sides.
    PhysicsWorld world(PhysicsGridSettings{glm::vec2(-5), glm::vec2(5), 1.0f});
    ColliderHandle far = AddEnemy(world, vec3(100, 0, -60), 1);
    // The half height is 0, so the ground is a flat sheet at y 0. Zero is an accepted extent,
    // while negative ones are refused.
    ColliderHandle ground = world.Add(ColliderDesc{BoxShape{vec3(0), vec3(500, 0, 500)}, 2, false, 2});
    RayHit hit;
    ASSERT_TRUE(world.Raycast(vec3(100, 10, -60), vec3(0, -1, 0), 100, hit, AllLayers));
    // Both colliders lie under this ray. The enemy's top at y 1.2 comes before the ground at y 0.
    EXPECT_EQ(hit.Collider, far);
    ASSERT_TRUE(world.Raycast(vec3(-300, 10, 200), vec3(0.1f, -1, 0), 100, hit, AllLayers));
    EXPECT_EQ(hit.Collider, ground);
    // A long ray running outside the grid, parallel to its edge.
    ASSERT_TRUE(world.Raycast(vec3(100, 0.6f, 50), vec3(0, 0, -1), 1000, hit, LayerMask{1} << UnitLayer));
    EXPECT_EQ(hit.Collider, far);
    // From z 50 to the enemy's centre at z -60 is 110, less its radius 0.3.
    EXPECT_NEAR(hit.Distance, 109.7f, 1e-3f);
    EXPECT_EQ(world.OverlapSphere(vec3(100, 0.6f, -59), 1, UnitMask).size(), 1u);
    // The ground is 0.6 below the sphere's centre and so within its radius of 1, which adds it to
    // the enemy counted above.
    EXPECT_EQ(world.OverlapSphere(vec3(100, 0.6f, -59), 1, AllLayers).size(), 2u);
}

// Enemies walking every step: after each move the queries see the new poses only, and a world fed the
// same moves gives the same answers.
TEST(PhysicsWorld, MovingCollidersGiveRepeatableResults) {
    // The world, the random source and the positions are all created inside, so nothing carries
    // over from the first run to the second.
    auto run = [] {
        PhysicsWorld world(PhysicsGridSettings{glm::vec2(-2, -26), glm::vec2(17, 2), 1.5f});
        Random random(2024);
        std::vector<ColliderHandle> enemies;
        std::vector<vec3> positions;
        for (int i = 0; i < 120; ++i) {
            positions.push_back(vec3(random.Range(0.0f, 15.0f), 0, random.Range(-24.0f, 0.0f)));
            // Enemy i gets id i + 1 and keeps its place in both vectors. The checks below use this
            // to go from a hit back to its position.
            enemies.push_back(AddEnemy(world, positions.back(), static_cast<ObjectId>(i + 1)));
        }
        std::vector<ObjectId> trace;
        std::array<SweepHit, 10> hits;
        for (int step = 0; step < 50; ++step) {
            for (size_t i = 0; i < enemies.size(); ++i) {
                positions[i] += vec3(random.Range(-0.2f, 0.2f), 0, random.Range(-0.2f, 0.2f));
                // The query below follows directly, with no update call between, so a new pose has
                // to count from the moment SetPose returns.
                world.SetPose(enemies[i], positions[i], Identity);
            }
            vec3 tower(random.Range(0.0f, 15.0f), 0.6f, random.Range(-24.0f, 0.0f));
            int n = world.SphereCast(tower, 3.0f, Forward, 3.0f, hits, UnitMask);
            // Exactly the enemies within 3.3 (sweep radius + capsule radius) of the swept segment, in XZ.
            auto gap = [&](const vec3& p) {
                // The sweep runs along +Z, so the nearest point of its segment differs from the
                // tower only in z. With the tower at x 0, z 0 and an enemy at x 3, z 5, z is
                // clamped to 3, and hypot(3, 2) - 3.3 is about 0.31, out of reach. Negative
                // results are inside.
                float z = std::clamp(p.z, tower.z, tower.z + 3.0f);
                return std::hypot(p.x - tower.x, p.z - z) - 3.3f;
            };
            for (int k = 0; k < n; ++k) {
                // The tolerance of 1e-3 lets an enemy right on the edge go either way, here and in
                // the opposite check below.
                EXPECT_LE(gap(positions[hits[k].UserId - 1]), 1e-3f);
                trace.push_back(hits[k].UserId);
            }
            // Only a buffer with room left proves that nothing was cut off. With ten hits, an
            // enemy in reach may be missing legitimately.
            if (n < 10) {
                for (size_t i = 0; i < positions.size(); ++i) {
                    bool found = std::any_of(hits.begin(), hits.begin() + n,
                                             [&](const SweepHit& h) { return h.UserId == i + 1; });
                    EXPECT_TRUE(found || gap(positions[i]) > -1e-3f) << "enemy " << i + 1 << " missed";
                }
            }
            // Ids start at 1, so 0 marks the end of a step. Without it, a hit that moved from one
            // step to the next could leave the trace unchanged.
            trace.push_back(0);
        }
        return trace;
    };
    std::vector<ObjectId> first = run();
    // The zeros are left out of the count, so two traces with hardly any hits cannot pass as
    // repeatable.
    EXPECT_GT(std::count_if(first.begin(), first.end(), [](ObjectId id) { return id != 0; }), 100);
    // Compares the order of the hits within each step as well as which enemies were found.
    EXPECT_EQ(first, run());
}
