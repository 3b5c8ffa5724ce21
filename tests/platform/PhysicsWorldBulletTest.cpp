/*
 * Puts the same random colliders into PhysicsWorld and into a Bullet collision world, then checks
 * that sweeps, all-hit rays and overlaps return the same ids from both. Build gives a collider the
 * same id on both sides, so results reduce to sets of ints; hit order and distances are not
 * compared. Each test also repeats our query with slightly more and slightly less reach, and the
 * ids that only the longer reach finds may differ. A minimum on the total hits keeps a test from
 * passing on empty results.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <btBulletCollisionCommon.h>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/services/Random.h"
#include "platform/world/PhysicsWorld.h"

// Our world and Bullet's collision world hold the same random scene; every query must find the same
// set of colliders, apart from grazes that a sub-millimetre change of the query would decide either way.

using namespace cellkeep::platform;
using glm::vec3;

namespace {

// Half-width of the borderline band. The smallest query radius drawn below is 0.1, so subtracting
// this never makes a radius negative.
constexpr float Graze = 1e-3f;

btVector3 ToBullet(const vec3& v) {
    return btVector3(v.x, v.y, v.z);
}

// The two constructors order their arguments differently: glm::quat takes w first, btQuaternion
// takes it last.
btQuaternion ToBullet(const glm::quat& q) {
    return btQuaternion(q.x, q.y, q.z, q.w);
}

// Rotation taking +Z onto a unit direction.
glm::quat FromZ(const vec3& direction) {
    const vec3 z(0, 0, 1);
    float cosine = glm::dot(z, direction);
    // Near -Z both 1 + cosine and the cross product approach zero, and at exactly -Z normalising
    // would divide by zero. Directions within about 0.8 degrees of -Z therefore all get the same
    // half turn.
    if (cosine < -0.9999f) {
        return glm::quat(0, 1, 0, 0); // half a turn about X
    }
    vec3 axis = glm::cross(z, direction);
    // With t the angle between the vectors, (1 + cos t, sin t * axis) is a multiple of (cos t/2,
    // sin t/2 * axis), so normalising gives the rotation without trigonometry. For +X the cosine
    // is 0 and the cross product is +Y, giving (1, 0, 1, 0) normalised, a quarter turn about Y.
    return glm::normalize(glm::quat(1 + cosine, axis.x, axis.y, axis.z));
}

// Declaration order matters: the world keeps pointers to the dispatcher, broadphase and
// configuration, so they must be built before it and outlive it. Shapes and objects are owned by
// the vectors here, because Bullet holds only raw pointers to them.
struct BulletScene {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &configuration};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;

    // The vectors are declared after the world and so are destroyed before it. Taking the objects
    // out first keeps the world from reaching freed objects in its own destructor.
    ~BulletScene() {
        for (auto& object : objects) {
            world.removeCollisionObject(object.get());
        }
    }

    btCollisionObject* Add(std::unique_ptr<btCollisionShape> shape, const vec3& position,
                           const glm::quat& rotation, int id) {
        auto object = std::make_unique<btCollisionObject>();
        object->setCollisionShape(shape.get());
        // The transform is set before the object joins the world, so its bounds are computed at
        // the right place from the start.
        object->setWorldTransform(btTransform(ToBullet(rotation), ToBullet(position)));
        object->setUserIndex(id);
        world.addCollisionObject(object.get());
        world.updateSingleAabb(object.get());
        // Moving a unique_ptr does not move what it points to, so the raw pointers already handed
        // to Bullet stay valid, even when a vector grows.
        shapes.push_back(std::move(shape));
        objects.push_back(std::move(object));
        return objects.back().get();
    }

    // Objects touched by a convex query object (distance <= 0), deduplicated.
    std::set<int> Contacts(btCollisionShape& shape, const vec3& position, const glm::quat& rotation) {
        // The query object is never added to the world, so it needs no removal and cannot turn up
        // in later queries.
        btCollisionObject query;
        query.setCollisionShape(&shape);
        query.setWorldTransform(btTransform(ToBullet(rotation), ToBullet(position)));
        struct Collect : btCollisionWorld::ContactResultCallback {
            const btCollisionObject* self;
            std::set<int> ids;
            btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int, int,
                                     const btCollisionObjectWrapper* b, int, int) override {
                // Bullet can report a point with a small positive distance, which is a gap and not
                // a touch. One collider can also give several points, which the set merges.
                if (point.getDistance() <= 0) {
                    // The query may arrive as either a or b, so the other side is found by
                    // comparing with self.
                    const btCollisionObject* other =
                        a->getCollisionObject() == self ? b->getCollisionObject() : a->getCollisionObject();
                    ids.insert(other->getUserIndex());
                }
                return 0;
            }
        } collect;
        // Has no initialiser in the struct, so it must be set before contactTest starts calling
        // back.
        collect.self = &query;
        world.contactTest(&query, collect);
        return collect.ids;
    }

    std::set<int> Ray(const vec3& from, const vec3& to) {
        btCollisionWorld::AllHitsRayResultCallback callback(ToBullet(from), ToBullet(to));
        world.rayTest(ToBullet(from), ToBullet(to), callback);
        std::set<int> ids;
        for (int i = 0; i < callback.m_collisionObjects.size(); ++i) {
            ids.insert(callback.m_collisionObjects[i]->getUserIndex());
        }
        return ids;
    }
};

struct Scene {
    // The corners leave 2 units around the area Build draws positions from, x 0 to 15 and z -24 to
    // 0.
    PhysicsWorld ours{PhysicsGridSettings{glm::vec2(-2, -26), glm::vec2(17, 2), 1.5f}};
    BulletScene bullet;
};

// A board-sized scene of spheres, capsules along each axis and turned boxes, at uniform random scales.
void Build(Scene& scene, Random& random, int count) {
    for (int id = 1; id <= count; ++id) {
        vec3 position(random.Range(0.0f, 15.0f), random.Range(-0.5f, 2.0f), random.Range(-24.0f, 0.0f));
        glm::quat rotation = glm::normalize(glm::quat(random.Range(-1.0f, 1.0f), random.Range(-1.0f, 1.0f),
                                                      random.Range(-1.0f, 1.0f), random.Range(-1.0f, 1.0f)));
        // Our world receives the scale through SetPose, while Bullet gets dimensions already
        // multiplied by it. The comparison therefore covers our scaling too.
        float scale = random.Range(0.5f, 1.5f);
        ColliderDesc desc;
        desc.UserId = static_cast<ObjectId>(id);
        std::unique_ptr<btCollisionShape> shape;
        // Ids run from 1, so 150 colliders make 50 of each shape.
        switch (id % 3) {
        case 0: {
            float radius = random.Range(0.2f, 0.8f);
            desc.Shape = SphereShape{vec3(0), radius};
            shape = std::make_unique<btSphereShape>(radius * scale);
            break;
        }
        case 1: {
            float radius = random.Range(0.15f, 0.5f);
            // Height includes both caps. The lower bound of 2 * radius keeps the cylinder length
            // below from going negative.
            float height = random.Range(2 * radius, 2.5f);
            int axis = random.Range(0, 3);
            desc.Shape = CapsuleShape{vec3(0), radius, height, static_cast<CapsuleAxis>(axis)};
            float r = radius * scale;
            // Bullet wants only the length between the cap centres. Radius 0.3, height 1.2 and
            // scale 1.5 give r 0.45 and cylinder 0.9, which add up to 1.8, or 1.2 * 1.5.
            float cylinder = (height - 2 * radius) * scale;
            if (axis == 0) {
                shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
            } else if (axis == 1) {
                // The plain Bullet capsule stands along Y. The branches must agree with the
                // CapsuleAxis value cast from the same number above.
                shape = std::make_unique<btCapsuleShape>(r, cylinder);
            } else {
                shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
            }
            break;
        }
        default: {
            vec3 half(random.Range(0.2f, 1.0f), random.Range(0.2f, 1.0f), random.Range(0.2f, 1.0f));
            desc.Shape = BoxShape{vec3(0), half};
            shape = std::make_unique<btBoxShape>(ToBullet(half * scale));
            shape->setMargin(0); // Bullet rounds box corners by the margin otherwise
            break;
        }
        }
        ColliderHandle handle = scene.ours.Add(desc);
        scene.ours.SetPose(handle, position, rotation, vec3(scale));
        scene.bullet.Add(std::move(shape), position, rotation, id);
    }
}

std::set<int> IdSet(std::span<const PhysicsHit> hits) {
    std::set<int> ids;
    for (const PhysicsHit& hit : hits) {
        ids.insert(static_cast<int>(hit.UserId));
    }
    return ids;
}

// OverlapSphere returns handles and not hits, so the ids have to be looked up in the world.
std::set<int> IdSet(PhysicsWorld& world, const std::vector<ColliderHandle>& handles) {
    std::set<int> ids;
    for (ColliderHandle handle : handles) {
        ids.insert(static_cast<int>(world.GetUserId(handle)));
    }
    return ids;
}

// a and b must agree outside the uncertain set.
void ExpectSameOutside(const std::set<int>& ours, const std::set<int>& theirs, const std::set<int>& uncertain,
                       const std::string& what) {
    // Both directions are checked with non-fatal expectations, so one bad query lists all its
    // differing colliders.
    for (int id : ours) {
        EXPECT_TRUE(theirs.count(id) || uncertain.count(id)) << what << ": only ours hit " << id;
    }
    for (int id : theirs) {
        EXPECT_TRUE(ours.count(id) || uncertain.count(id)) << what << ": only Bullet hit " << id;
    }
}

std::set<int> Minus(const std::set<int>& a, const std::set<int>& b) {
    std::set<int> result;
    // set_difference needs sorted input, which std::set iteration provides.
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(result, result.end()));
    return result;
}

vec3 RandomDirection(Random& random) {
    vec3 v = random.InsideUnitSphere();
    // Very short vectors are replaced by +Z, since normalising a zero vector would give NaN.
    return glm::length(v) < 0.05f ? vec3(0, 0, 1) : glm::normalize(v);
}

} // namespace

TEST(PhysicsWorldBullet, SphereSweepsFindTheSameColliders) {
    Random random(11);
    Scene scene;
    Build(scene, random, 150);
    // Larger than the 150 colliders, so a full buffer cannot drop ids and look like a
    // disagreement.
    std::array<SweepHit, 256> hits;
    size_t compared = 0;
    for (int q = 0; q < 200; ++q) {
        vec3 origin(random.Range(0.0f, 15.0f), random.Range(0.0f, 1.5f), random.Range(-24.0f, 0.0f));
        float radius = random.Range(0.3f, 4.0f);
        vec3 direction = q % 2 ? vec3(0, 0, 1) : RandomDirection(random);
        // One query in five has zero length, which makes the sweep a plain overlap at its origin.
        float length = q % 5 == 0 ? 0.0f : random.Range(0.5f, 6.0f);
        // The ids are copied into a set before returning, so the calls below can share one buffer.
        auto ours = [&](float r, float l) {
            int n = scene.ours.SphereCast(origin, r, direction, l, hits, AllLayers);
            return IdSet(std::span<const PhysicsHit>(hits.data(), n));
        };
        std::set<int> found = ours(radius, length);
        // The max keeps a zero-length query from going negative. Radius 2 and length 0 become
        // 2.001 and 0.001 for the larger query, 1.999 and 0 for the smaller.
        std::set<int> uncertain =
            Minus(ours(radius + Graze, length + Graze), ours(radius - Graze, std::max(0.0f, length - Graze)));
        // The swept volume is a capsule along the direction; Bullet tests that capsule for contact.
        btCapsuleShapeZ volume(radius, length);
        // A Bullet capsule is centred on its middle, so it is placed half the length along the
        // direction. With length 4 its cap centres land at 0 and 4, the two ends of the sweep.
        std::set<int> theirs =
            scene.bullet.Contacts(volume, origin + direction * (0.5f * length), FromZ(direction));
        ExpectSameOutside(found, theirs, uncertain, "sweep " + std::to_string(q));
        compared += found.size();
    }
    EXPECT_GT(compared, 500u);
}

TEST(PhysicsWorldBullet, RayAllHitsFindTheSameColliders) {
    Random random(12);
    Scene scene;
    Build(scene, random, 150);
    std::array<RayHit, 256> hits;
    std::array<SweepHit, 256> swept;
    size_t compared = 0;
    int arbitrated = 0;
    for (int q = 0; q < 800; ++q) {
        vec3 origin(random.Range(-1.0f, 16.0f), random.Range(-1.0f, 3.0f), random.Range(-25.0f, 1.0f));
        // One ray in three is level, which leaves a zero Y component in the direction.
        vec3 direction = q % 3 == 0
                             ? glm::normalize(vec3(random.Range(-1.0f, 1.0f), 0, random.Range(-1.0f, 1.0f)))
                             : RandomDirection(random);
        float length = random.Range(1.0f, 20.0f);
        int n = scene.ours.RaycastAll(origin, direction, length, hits, AllLayers);
        std::set<int> found = IdSet(std::span<const PhysicsHit>(hits.data(), n));
        // Uncertain: what a thin sweep reaches but a shorter ray misses, and whatever holds the origin.
        int m = scene.ours.SphereCast(origin, Graze, direction, length + Graze, swept, AllLayers);
        // This overwrites hits, so found had to be extracted first.
        int k = scene.ours.RaycastAll(origin, direction, length - Graze, hits, AllLayers);
        // Our rays skip a collider that holds the origin while sweeps report it, so such colliders
        // end up in this difference by themselves.
        std::set<int> uncertain = Minus(IdSet(std::span<const PhysicsHit>(swept.data(), m)),
                                        IdSet(std::span<const PhysicsHit>(hits.data(), k)));
        std::set<int> theirs = scene.bullet.Ray(origin, origin + direction * length);
        // Bullet casts rays against convex shapes with an approximate iterative cast (seen here: a hit
        // on a ray 6 cm beside a box, a miss of a box 7 mm ahead of the origin). Where its ray and ours
        // disagree, Bullet's contact test of the ray as a hair-thin capsule decides.
        std::set<int> disputed = Minus(Minus(found, theirs), uncertain);
        // Together with the ids only we found, this makes the full disagreement outside the
        // uncertain set.
        std::set<int> bulletOnly = Minus(Minus(theirs, found), uncertain);
        disputed.insert(bulletOnly.begin(), bulletOnly.end());
        if (!disputed.empty()) {
            btCapsuleShapeZ hair(Graze / 10, length);
            std::set<int> touched =
                scene.bullet.Contacts(hair, origin + direction * (0.5f * length), FromZ(direction));
            for (int id : disputed) {
                EXPECT_EQ(found.count(id), touched.count(id)) << "ray " << q << ": collider " << id;
                // Once the contact test has judged an id, theirs is made to match ours for it, so
                // ExpectSameOutside does not report the same id a second time.
                theirs.erase(id);
                if (found.count(id)) {
                    theirs.insert(id);
                }
                ++arbitrated;
            }
        }
        ExpectSameOutside(found, theirs, uncertain, "ray " + std::to_string(q));
        compared += found.size();
    }
    EXPECT_GT(compared, 300u);
    // Counts disputed colliders, not rays. The cap keeps arbitration from hiding a widespread
    // disagreement.
    EXPECT_LE(arbitrated, 24); // about two rays in a hundred with this seed; the rest agree outright
}

TEST(PhysicsWorldBullet, OverlapSpheresFindTheSameColliders) {
    Random random(13);
    Scene scene;
    Build(scene, random, 150);
    size_t compared = 0;
    for (int q = 0; q < 300; ++q) {
        vec3 center(random.Range(0.0f, 15.0f), random.Range(-0.5f, 2.0f), random.Range(-24.0f, 0.0f));
        float radius = random.Range(0.1f, 3.0f);
        std::set<int> found = IdSet(scene.ours, scene.ours.OverlapSphere(center, radius, AllLayers));
        std::set<int> uncertain =
            Minus(IdSet(scene.ours, scene.ours.OverlapSphere(center, radius + Graze, AllLayers)),
                  IdSet(scene.ours, scene.ours.OverlapSphere(center, radius - Graze, AllLayers)));
        btSphereShape sphere(radius);
        // A sphere looks the same however it is turned, so the identity rotation is enough.
        std::set<int> theirs = scene.bullet.Contacts(sphere, center, glm::quat(1, 0, 0, 0));
        ExpectSameOutside(found, theirs, uncertain, "overlap " + std::to_string(q));
        compared += found.size();
    }
    EXPECT_GT(compared, 300u);
}
