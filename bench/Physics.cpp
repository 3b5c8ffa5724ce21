// Query costs on a board-sized scene: 300 enemy capsules and 40 tower boxes on a 15 x 24 area, ours
// against Bullet's collision world holding the same scene.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <set>
#include <vector>

#include <btBulletCollisionCommon.h>
#include <glm/gtc/quaternion.hpp>

#include "platform/services/Random.h"
#include "platform/world/PhysicsWorld.h"

using namespace cellkeep::platform;
using glm::vec3;

namespace {

// Two scenes with the same contents are built from the same random seed, one in PhysicsWorld and
// one in Bullet, and each is put through the same sweeps, moves and level rays. Scene construction
// stays outside the timed loops, and queries step through the towers in turn so that one crowded
// or empty spot does not decide the result. The hits counters give the average found per query,
// which shows whether two timings did comparable work. The shapes, offsets and order of random
// draws in the two scenes must stay in step, or the comparison loses its meaning.
constexpr int EnemyCount = 300;
constexpr int TowerCount = 40;
constexpr int UnitLayer = 8;
constexpr int TowerLayer = 9;
// A mask has one bit per layer, so layer 8 gives 256 and layer 9 gives 512; a query for one kind
// leaves the other out.
constexpr LayerMask UnitMask = LayerMask{1} << UnitLayer;
constexpr LayerMask TowerMask = LayerMask{1} << TowerLayer;
constexpr float TowerRadius = 4.0f;
const glm::quat Identity(1, 0, 0, 0);

// Both scenes draw their points here, so equal seeds and an equal order of calls give equal
// positions.
vec3 RandomOnBoard(Random& random) {
    return vec3(random.Range(0.0f, 15.0f), 0.0f, random.Range(-24.0f, 0.0f));
}

struct OurScene {
    PhysicsWorld world;
    std::vector<ColliderHandle> enemies;
    std::vector<vec3> enemyPositions;
    std::vector<vec3> towers;

    explicit OurScene(const PhysicsGridSettings& grid = PhysicsGridSettings{}) : world(grid) {
        // Same seed as in BulletScene, with all enemies drawn before the towers there too. An
        // extra draw in just one of them would shift every later position.
        Random random(7);
        for (int i = 0; i < EnemyCount; ++i) {
            enemyPositions.push_back(RandomOnBoard(random));
            // The shape's centre is 0.6 above the pose, so an enemy posed at y = 0 stands on the
            // ground and reaches up to 1.2. Ids run from 1 to 300, clear of the towers' 1000 to
            // 1039.
            enemies.push_back(world.Add(ColliderDesc{CapsuleShape{vec3(0, 0.6f, 0), 0.3f, 1.2f}, UnitLayer,
                                                     false, static_cast<ObjectId>(i + 1)}));
            world.SetPose(enemies.back(), enemyPositions.back(), Identity);
        }
        for (int i = 0; i < TowerCount; ++i) {
            // Stored as the point queries start from, 0.6 above the ground and level with the
            // middle of the enemies. The collider's pose below takes the 0.6 off again.
            towers.push_back(RandomOnBoard(random) + vec3(0, 0.6f, 0));
            ColliderHandle tower =
                world.Add(ColliderDesc{BoxShape{vec3(0, 0.5f, 0), vec3(0.6f, 0.5f, 0.6f)}, TowerLayer, false,
                                       static_cast<ObjectId>(1000 + i)});
            world.SetPose(tower, towers.back() - vec3(0, 0.6f, 0), Identity);
        }
    }
};

struct BulletScene {
    // Declaration order matters: the dispatcher needs the configuration, and the world keeps
    // pointers to all three parts, so they must be built before it and destroyed after it.
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &configuration};
    // Bullet's capsule height is the distance between the centres of its end spheres: 0.6 plus two
    // radii of 0.3 gives the same 1.2 as the capsule in OurScene.
    btCapsuleShape enemyShape{0.3f, 0.6f};
    btBoxShape towerShape{btVector3(0.6f, 0.5f, 0.6f)};
    std::vector<std::unique_ptr<btCollisionObject>> enemies;
    std::vector<std::unique_ptr<btCollisionObject>> towerObjects;
    std::vector<vec3> enemyPositions;
    std::vector<vec3> towers;
    static constexpr int UnitGroup = 1 << UnitLayer;
    static constexpr int TowerGroup = 1 << TowerLayer;

    BulletScene() {
        Random random(7);
        for (int i = 0; i < EnemyCount; ++i) {
            enemyPositions.push_back(RandomOnBoard(random));
            enemies.push_back(Make(enemyShape, enemyPositions.back() + vec3(0, 0.6f, 0), UnitGroup));
        }
        for (int i = 0; i < TowerCount; ++i) {
            towers.push_back(RandomOnBoard(random) + vec3(0, 0.6f, 0));
            // A Bullet box is centred on its object. 0.6 - 0.1 puts the centre at y = 0.5, where
            // the shape offset in OurScene puts it.
            towerObjects.push_back(Make(towerShape, towers.back() - vec3(0, 0.1f, 0), TowerGroup));
        }
    }
    // The object vectors are declared after the world and so are destroyed before it. Taking the
    // objects out first keeps the world's own destructor from reaching freed objects.
    ~BulletScene() {
        for (auto& object : enemies) {
            world.removeCollisionObject(object.get());
        }
        for (auto& object : towerObjects) {
            world.removeCollisionObject(object.get());
        }
    }
    // The world and the object keep plain pointers: the caller must hold the returned object as
    // long as it is in the world, and the shape must outlive the object.
    std::unique_ptr<btCollisionObject> Make(btCollisionShape& shape, const vec3& position, int group) {
        auto object = std::make_unique<btCollisionObject>();
        object->setCollisionShape(&shape);
        // Set before the object is added, because adding computes its bounding box from the
        // current transform.
        object->setWorldTransform(
            btTransform(btQuaternion::getIdentity(), btVector3(position.x, position.y, position.z)));
        world.addCollisionObject(object.get(), group, -1);
        return object;
    }
};

// Collects objects in contact (distance <= 0), at most once each, as the game's hit buffer would.
struct ContactCollector : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* self = nullptr;
    std::array<const btCollisionObject*, 64> found{};
    int count = 0;
    // Bullet calls this once per contact point, and one pair of objects can yield several points.
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override {
        if (point.getDistance() > 0) {
            return 0;
        }
        // The query object can arrive on either side of the pair, so the other side is picked by
        // comparing with self, which must be set before the test.
        const btCollisionObject* other =
            a->getCollisionObject() == self ? b->getCollisionObject() : a->getCollisionObject();
        for (int i = 0; i < count; ++i) {
            if (found[i] == other) {
                return 0;
            }
        }
        // Once 64 different objects are stored, further ones are dropped and count stays at 64.
        if (count < static_cast<int>(found.size())) {
            found[count++] = other;
        }
        return 0;
    }
};

// --- Tower search: sphere sweeps along +Z ---

template <size_t BufferSize = 10>
void OurSweep(benchmark::State& state, float distance, const PhysicsGridSettings& grid) {
    OurScene scene(grid);
    std::array<SweepHit, BufferSize> hits;
    size_t tower = 0;
    int64_t total = 0;
    for (auto _ : state) {
        int n =
            scene.world.SphereCast(scene.towers[tower], TowerRadius, vec3(0, 0, 1), distance, hits, UnitMask);
        benchmark::DoNotOptimize(n);
        total += n;
        tower = (tower + 1) % scene.towers.size();
    }
    state.counters["hits"] = benchmark::Counter(static_cast<double>(total) / state.iterations());
}

void BM_OurSweepDistance0(benchmark::State& state) {
    OurSweep(state, 0.0f, PhysicsGridSettings{});
}
void BM_OurSweepDistance5(benchmark::State& state) {
    OurSweep(state, 5.0f, PhysicsGridSettings{});
}
// Room for every hit: each enemy in reach gets its exact sweep distance.
void BM_OurSweepDistance5AllHits(benchmark::State& state) {
    // 64 is also the capacity of ContactCollector, so this hit count is the one to hold against
    // Bullet's.
    OurSweep<64>(state, 5.0f, PhysicsGridSettings{});
}
void BM_OurSweepDistance5BoardGrid(benchmark::State& state) {
    // The bounds are the 15 x 24 board with a margin of 1.5 on each side: 18 x 27, which cells of
    // 1.5 divide evenly into 12 x 18.
    OurSweep(state, 5.0f, PhysicsGridSettings{glm::vec2(-1.5f, -25.5f), glm::vec2(16.5f, 1.5f), 1.5f});
}

// Finds the enemies touching the whole swept volume in one overlap test. It tells which enemies
// are reached but gives no distance along the sweep.
void BulletSweep(benchmark::State& state, float distance) {
    BulletScene scene;
    // The swept sphere's volume: a capsule along +Z (a sphere when the distance is 0).
    btCapsuleShapeZ volume(TowerRadius, distance);
    btCollisionObject query;
    query.setCollisionShape(&volume);
    ContactCollector collector;
    collector.self = &query;
    // The query counts as a member of every group, and the mask below limits what it meets to
    // enemies.
    collector.m_collisionFilterGroup = -1;
    collector.m_collisionFilterMask = BulletScene::UnitGroup;
    size_t tower = 0;
    int64_t total = 0;
    for (auto _ : state) {
        const vec3& p = scene.towers[tower];
        // The capsule is centred on its object, so it is moved half the distance forward to put
        // its end spheres at the start and end of the sweep. With distance 5 it covers z from p.z
        // - 4 to p.z + 9.
        query.setWorldTransform(
            btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z + 0.5f * distance)));
        // The collector is reused, so without this reset enemies found by earlier towers would be
        // counted again.
        collector.count = 0;
        scene.world.contactTest(&query, collector);
        total += collector.count;
        tower = (tower + 1) % scene.towers.size();
    }
    state.counters["hits"] = benchmark::Counter(static_cast<double>(total) / state.iterations());
}

void BM_BulletSweepDistance0(benchmark::State& state) {
    BulletSweep(state, 0.0f);
}
void BM_BulletSweepDistance5(benchmark::State& state) {
    BulletSweep(state, 5.0f);
}

// --- Moving every enemy each fixed step ---

void BM_OurMove300AndRefresh(benchmark::State& state) {
    OurScene scene;
    // The same seed as in the Bullet version, so both move their enemies by the same steps.
    Random random(3);
    std::vector<vec3> steps;
    for (int i = 0; i < EnemyCount; ++i) {
        steps.push_back(vec3(random.Range(-0.02f, 0.02f), 0, random.Range(-0.02f, 0.02f)));
    }
    int phase = 0;
    for (auto _ : state) {
        // Bit 64 flips the direction every 64 frames: frames 0 to 63 go forward, 64 to 127 go
        // back. At no more than 0.02 per frame and axis, an enemy strays at most 1.28 along an
        // axis from where it began.
        float sign = (phase++ & 64) ? -1.0f : 1.0f; // walk back and forth to stay on the board
        for (int i = 0; i < EnemyCount; ++i) {
            scene.enemyPositions[i] += steps[i] * sign;
            scene.world.SetPose(scene.enemies[i], scene.enemyPositions[i], Identity);
        }
        // The first query after the moves rebuilds the grid; a point overlap costs next to nothing else.
        benchmark::DoNotOptimize(scene.world.OverlapSphere(vec3(-100, 0, -100), 0.0f, UnitMask));
    }
}

void BM_BulletMove300(benchmark::State& state) {
    BulletScene scene;
    Random random(3);
    std::vector<vec3> steps;
    for (int i = 0; i < EnemyCount; ++i) {
        steps.push_back(vec3(random.Range(-0.02f, 0.02f), 0, random.Range(-0.02f, 0.02f)));
    }
    int phase = 0;
    for (auto _ : state) {
        float sign = (phase++ & 64) ? -1.0f : 1.0f;
        for (int i = 0; i < EnemyCount; ++i) {
            vec3& p = scene.enemyPositions[i];
            p += steps[i] * sign;
            // enemyPositions holds points on the ground, while the object's origin is the middle
            // of the capsule, hence the 0.6.
            scene.enemies[i]->setWorldTransform(
                btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y + 0.6f, p.z)));
            // Setting the transform alone leaves the broadphase with the old bounding box; this
            // call brings it up to date.
            scene.world.updateSingleAabb(scene.enemies[i].get());
        }
        benchmark::ClobberMemory();
    }
}

// --- Rays: the slow tower's level ray and the pointer's pick ray ---

void BM_OurRaycastAllLevel(benchmark::State& state) {
    OurScene scene;
    std::array<RayHit, 10> hits;
    size_t tower = 0;
    int64_t total = 0;
    for (auto _ : state) {
        const vec3& p = scene.towers[tower];
        // The tower's index also picks an enemy to aim at, which works because there are fewer
        // towers than enemies. The enemy may be farther off than the ray is long, so a hit on it
        // is not certain.
        vec3 toward = scene.enemyPositions[tower] - p;
        // Dropping y keeps the ray level at 0.6, through the middle of the standing capsules.
        int n = scene.world.RaycastAll(p, vec3(toward.x, 0, toward.z), TowerRadius, hits, UnitMask);
        benchmark::DoNotOptimize(n);
        total += n;
        tower = (tower + 1) % scene.towers.size();
    }
    state.counters["hits"] = benchmark::Counter(static_cast<double>(total) / state.iterations());
}

void BM_BulletRaycastAllLevel(benchmark::State& state) {
    BulletScene scene;
    size_t tower = 0;
    int64_t total = 0;
    for (auto _ : state) {
        const vec3& p = scene.towers[tower];
        vec3 toward = scene.enemyPositions[tower] - p;
        // Bullet takes an end point instead of a direction and a length, so the direction is
        // brought to length 1 and then stretched to 4. Tower and enemy must differ in x or z, as a
        // zero vector has no direction.
        vec3 end = p + glm::normalize(vec3(toward.x, 0, toward.z)) * TowerRadius;
        btVector3 from(p.x, p.y, p.z);
        btVector3 to(end.x, end.y, end.z);
        // Made anew for each ray because it adds every hit to its lists and would otherwise carry
        // over those of earlier rays.
        btCollisionWorld::AllHitsRayResultCallback callback(from, to);
        callback.m_collisionFilterMask = BulletScene::UnitGroup;
        scene.world.rayTest(from, to, callback);
        total += callback.m_collisionObjects.size();
        tower = (tower + 1) % scene.towers.size();
    }
    state.counters["hits"] = benchmark::Counter(static_cast<double>(total) / state.iterations());
}

void BM_OurRaycastPick(benchmark::State& state) {
    OurScene scene;
    RayHit hit;
    size_t tower = 0;
    for (auto _ : state) {
        // A camera above and behind the board looking down at a tower, 1000 units long.
        vec3 camera(7.5f, 20.0f, -30.0f);
        // The target point at y = 0.6 lies inside the tower's box, which spans y from 0 to 1, so
        // the ray is aimed into a tower and not past its edge.
        benchmark::DoNotOptimize(
            scene.world.Raycast(camera, scene.towers[tower] - camera, 1000, hit, TowerMask));
        tower = (tower + 1) % scene.towers.size();
    }
}

} // namespace

// Benchmarks run and report in the order they are registered, which places our results next to
// Bullet's for the same work.
BENCHMARK(BM_OurSweepDistance0);
BENCHMARK(BM_BulletSweepDistance0);
BENCHMARK(BM_OurSweepDistance5);
BENCHMARK(BM_OurSweepDistance5AllHits);
BENCHMARK(BM_OurSweepDistance5BoardGrid);
BENCHMARK(BM_BulletSweepDistance5);
BENCHMARK(BM_OurMove300AndRefresh);
BENCHMARK(BM_BulletMove300);
BENCHMARK(BM_OurRaycastAllLevel);
BENCHMARK(BM_BulletRaycastAllLevel);
BENCHMARK(BM_OurRaycastPick);
