#pragma once
#include <cmath>
#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/core/TweenTargets.h"
#include "platform/world/PhysicsLayers.h"
#include "platform/world/PhysicsShapes.h"

namespace cellkeep::platform {

// A collider of a PhysicsWorld: index + generation. The default value and a handle whose collider was
// removed read as none (IsAlive false).
struct ColliderHandle {
    uint32_t Index = 0;
    uint32_t Generation = 0;
    friend bool operator==(const ColliderHandle&, const ColliderHandle&) = default;
};

// Shapes in the collider's local frame, before its pose's scale, rotation and position apply.
struct SphereShape {
    glm::vec3 Center{0.0f};
    float Radius = 0.5f;
};

enum class CapsuleAxis : uint8_t { X, Y, Z };

// Height is the total length including both caps; a height below 2 * Radius gives a sphere.
struct CapsuleShape {
    glm::vec3 Center{0.0f};
    float Radius = 0.5f;
    float Height = 2.0f;
    CapsuleAxis Axis = CapsuleAxis::Y;
};

struct BoxShape {
    glm::vec3 Center{0.0f};
    glm::vec3 HalfExtents{0.5f};
};

using ColliderShape = std::variant<SphereShape, CapsuleShape, BoxShape>;

struct ColliderDesc {
    ColliderShape Shape = SphereShape{};
    int Layer = 0;          // 0..31
    bool IsTrigger = false; // seen by queries only while the world's QueriesHitTriggers is true
    ObjectId UserId = 0;    // the owning scene object, handed back with every hit
};

// One result of a ray or sphere query. Point and Normal are in world space, Normal is the collider's
// outward unit normal at Point; Distance is along the query's direction (0 for a start overlap).
struct PhysicsHit {
    ColliderHandle Collider;
    ObjectId UserId = 0;
    glm::vec3 Point{0.0f};
    glm::vec3 Normal{0.0f};
    float Distance = 0.0f;
};
using RayHit = PhysicsHit;
using SweepHit = PhysicsHit;

// The ground-plane grid of the broadphase. Colliders and queries beyond its rectangle still work (they
// fall into its border cells), only slower.
struct PhysicsGridSettings {
    glm::vec2 Min{-48.0f, -48.0f}; // world X, Z of the grid's lower corner
    glm::vec2 Max{48.0f, 48.0f};
    float CellSize = 2.0f; // world units per square cell
};

// A query-only physics world: colliders with a pose and a layer, queried by rays, sphere sweeps and
// sphere overlaps through a uniform grid over the XZ plane. Not thread-safe; queries reuse internal
// scratch memory. Results of every multi-hit query are ordered by distance along the query, ties by
// collider creation order (the earlier-added collider first). Touching counts as hitting.
class PhysicsWorld {
public:
    PhysicsWorld() : PhysicsWorld(PhysicsGridSettings{}) {}
    // Throws std::invalid_argument when the grid has no area or a non-positive or non-finite cell size.
    explicit PhysicsWorld(const PhysicsGridSettings& grid);

    // Whether trigger colliders are seen by queries (true by default); one setting for every query.
    bool QueriesHitTriggers = true;

    // --- Colliders ---
    // Adds a collider at the identity pose. Throws std::invalid_argument (naming the field) for a layer
    // outside 0..31 or a negative or non-finite size or offset; nothing is added then.
    ColliderHandle Add(const ColliderDesc& desc);
    // Removes the collider; its handle and copies of it read as none afterwards. False for a stale handle.
    bool Remove(ColliderHandle handle);
    bool IsAlive(ColliderHandle handle) const;
    // Moves the collider: world position, unit rotation, local scale per axis (signs ignored). A sphere
    // scales by the largest scale component; a capsule's radius by the larger of its two cross-axis
    // components and its height by the axis component; a box's half extents per axis. False, with the
    // pose unchanged, for a stale handle or a non-finite value.
    bool SetPose(ColliderHandle handle, const glm::vec3& position, const glm::quat& rotation,
                 const glm::vec3& scale = glm::vec3(1.0f));
    // Replaces the shape, keeping the pose. Same validation as Add; false for a stale handle.
    bool SetShape(ColliderHandle handle, const ColliderShape& shape);
    // A disabled collider is kept but seen by no query. False for a stale handle.
    bool SetEnabled(ColliderHandle handle, bool enabled);
    // Moves the collider to another layer (0..31; throws std::invalid_argument otherwise).
    bool SetLayer(ColliderHandle handle, int layer);
    // The collider's owner, or 0 (no object) for a stale handle.
    ObjectId GetUserId(ColliderHandle handle) const;
    // The collider's layer, or -1 for a stale handle.
    int GetLayer(ColliderHandle handle) const;
    int ColliderCount() const { return aliveCount; }

    // --- Queries ---
    // Directions need not be unit length; a zero or non-finite direction casts nothing (a sphere sweep
    // with one is still an overlap test at its origin). A negative radius counts as 0, a negative or NaN
    // maxDistance as 0; an infinite maxDistance is allowed. Non-finite origins or radii hit nothing. Queries
    // see every pose set before them.

    // Sweeps a sphere from origin along direction by up to maxDistance and writes the nearest hits into
    // buffer, at most buffer.size(), nearest first; returns the number written. A collider the sphere
    // already overlaps at origin is a hit at distance 0 with Point = origin and Normal = -direction
    // (unit; zero for a zero direction). A sweep of length 0 is exactly an overlap test.
    int SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction, float maxDistance,
                   std::span<SweepHit> buffer, LayerMask mask);
    // Every collider the ray enters within maxDistance, nearest first, at most buffer.size() (the nearest
    // ones kept); returns the number written. A collider containing the ray's origin is not hit by it;
    // a ray starting on a surface and heading in hits it at distance 0.
    int RaycastAll(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                   std::span<RayHit> buffer, LayerMask mask);
    // The nearest hit of RaycastAll; false (hit untouched) when there is none.
    bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, RayHit& hit,
                 LayerMask mask);
    // A fresh list of the colliders overlapping (or touching) the sphere, ordered by creation.
    std::vector<ColliderHandle> OverlapSphere(const glm::vec3& center, float radius, LayerMask mask);

private:
    enum class Kind : uint8_t { Sphere, Capsule, Box };

    // The local shape, flattened so that a pose update reads a few floats and no variant.
    struct LocalShape {
        Kind ShapeKind = Kind::Sphere;
        uint8_t Axis = 1;       // capsule axis 0..2
        glm::vec3 Center{0.0f}; // offset in the collider's frame
        glm::vec3 Size{0.0f};   // sphere: radius, -, -; capsule: radius, height, -; box: half extents
        static LocalShape From(const ColliderShape& shape);
    };

    struct Collider {
        LocalShape Local;
        glm::vec3 Position{0.0f};
        glm::quat Rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 Scale{1.0f};
        uint64_t Sequence = 0; // creation order, never reused
        ObjectId UserId = 0;
        uint32_t Generation = 1;
        int Layer = 0;
        bool Alive = false;
        bool IsTrigger = false;
        bool Enabled = true;
    };

    // The world-space shape and bounds that queries read, kept apart from the authoring data and laid out
    // so that the filter, the bounds and a capsule share the first cache line.
    struct alignas(64) WorldShape {
        uint32_t QueryStamp = 0;
        uint32_t Filter = 0; // layer bit, or 0 when the collider is removed or disabled
        bool IsTrigger = false;
        Kind ShapeKind = Kind::Sphere;
        glm::vec3 BoundsMin{0.0f};
        glm::vec3 BoundsMax{0.0f};
        shapes::Capsule AsCapsule;
        uint64_t Sequence = 0; // the collider's creation order
        shapes::Sphere AsSphere;
        shapes::Box AsBox;
    };

    // A hit before sorting; its point and normal are worked out only for the hits that are kept.
    struct Candidate {
        float Distance;
        uint64_t Sequence;
        uint32_t Index;
    };

    Collider* Find(ColliderHandle handle);
    const Collider* Find(ColliderHandle handle) const;
    void UpdateWorldShape(uint32_t index);
    glm::vec3 NormalAt(uint32_t index, const glm::vec3& point, const glm::vec3& fallback) const;
    void RefreshFilter(uint32_t index);
    // Files the collider into the grid cells its bounds cover (or none when removed or disabled); cheap
    // when the cells have not changed.
    void Place(uint32_t index);
    void Unplace(uint32_t index);
    int CellX(float x) const;
    int CellZ(float z) const;
    // Calls visit(index) once for every collider passing mask and the trigger setting whose grid cells
    // meet the XZ footprint of the segment origin..origin + direction * length inflated by radius.
    template <class Visit>
    void VisitCandidates(const glm::vec3& origin, const glm::vec3& direction, float length, float radius,
                         LayerMask mask, Visit&& visit);
    // Sorts scratch by distance, then creation, and writes the first buffer.size() entries through
    // complete(candidate, hit), which fills Point and Normal.
    template <class Complete> int WriteSorted(std::span<PhysicsHit> buffer, Complete&& complete);
    void BeginScratch() {
        scratchCount = 0;
        if (scratch.size() < colliders.size()) {
            scratch.resize(colliders.size());
        }
    }
    // Each collider is visited at most once per query, so scratch never overflows.
    void PushScratch(const Candidate& candidate) { scratch[scratchCount++] = candidate; }

    PhysicsGridSettings grid;
    int cellsX = 1;
    int cellsZ = 1;
    float inverseCellSize = 1.0f;

    std::vector<Collider> colliders;
    std::vector<WorldShape> worldShapes;
    std::vector<uint32_t> freeSlots;
    uint64_t nextSequence = 1;
    int aliveCount = 0;

    // The colliders whose bounds meet each cell, row-major (z * cellsX + x); colliders covering more
    // than LargeColliderCells cells live in largeItems instead. Order within a list does not matter:
    // results are sorted.
    std::vector<std::vector<uint32_t>> cells;
    std::vector<uint32_t> largeItems;
    // Per collider: where it is filed. x0, z0, x1, z1; NotFiled when nowhere, LargeFiled in largeItems.
    std::vector<glm::ivec4> cellRanges;
    // Per collider filed in cells: the intervals (x lo, x hi, z lo, z hi) within which its bounds' min
    // and max corners keep the same cells, shrunk a little so that a pose change inside them certainly
    // keeps the filing. Empty intervals for colliders not in cells.
    struct KeepWindow {
        glm::vec4 Min{INFINITY, -INFINITY, INFINITY, -INFINITY};
        glm::vec4 Max{INFINITY, -INFINITY, INFINITY, -INFINITY};
    };
    std::vector<KeepWindow> keepWindows;
    glm::vec2 CellInterval(int cell, int cellCount, float gridMin) const;
    uint32_t queryStamp = 0;
    // Query results before sorting: scratch[0 .. scratchCount), sized to hold every collider once.
    std::vector<Candidate> scratch;
    size_t scratchCount = 0;
    std::vector<uint32_t> deferred; // sweep candidates not overlapping at the start
};

} // namespace cellkeep::platform
