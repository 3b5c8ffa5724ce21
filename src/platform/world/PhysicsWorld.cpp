/*
 * Keeps collision shapes in world space, files them by their X and Z bounds in a uniform grid, and
 * answers sphere sweeps, rays and overlap tests. A change of pose or shape rebuilds the world
 * shape and its bounds, then refiles it. A query walks the cells under its path, filters each
 * collider once, runs the exact shape test and gathers candidates in a shared scratch list, which
 * is then sorted and turned into hits. Colliders, world shapes, cell ranges and keep windows are
 * parallel arrays under one slot index, and a generation tells a slot's present owner from earlier
 * ones. Queries write stamps and scratch data into the world, so they must not nest or run at the
 * same time.
 */
#include "platform/world/PhysicsWorld.h"

// Sections: construction and validation; colliders; broadphase grid; queries.

#include <algorithm>
#include <bit>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <stdexcept>
#include <string>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

namespace cellkeep::platform {

namespace {

// A collider whose bounds cover more grid cells than this is tested by every query instead of being
// stored in each cell (a ground plane, say).
constexpr int LargeColliderCells = 64;
// cellRanges values for colliders in no cell.
const glm::ivec4 NotFiled(1, 0, 0, 0);
// Both special values have x > z, an empty column span, so loops over a range visit no cell for
// them.
const glm::ivec4 LargeFiled(2, 0, 0, 0);
// The broadphase walks at most this far along a query; an infinite query still tests every collider
// nearer than that.
constexpr float MaxBroadphaseLength = 1e6f;

bool IsFinite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The detail text is built by the caller before the test, so a passing check pays for its message
// too.
void Require(bool condition, const char* what, const std::string& detail) {
    if (!condition) {
        throw std::invalid_argument(std::string("PhysicsWorld::") + what + ": " + detail);
    }
}

// Runs before a caller changes any state, so a rejected shape leaves the world as it was. Sizes of
// zero are accepted.
void ValidateShape(const ColliderShape& shape, const char* where) {
    auto size = [&](float value, const char* field) {
        Require(std::isfinite(value) && value >= 0.0f, where,
                std::string(field) + " must be finite and >= 0, got " + std::to_string(value));
    };
    auto offset = [&](const glm::vec3& value) {
        Require(IsFinite(value), where, "shape center offset must be finite");
    };
    if (const auto* sphere = std::get_if<SphereShape>(&shape)) {
        offset(sphere->Center);
        size(sphere->Radius, "sphere radius");
    } else if (const auto* capsule = std::get_if<CapsuleShape>(&shape)) {
        offset(capsule->Center);
        size(capsule->Radius, "capsule radius");
        size(capsule->Height, "capsule height");
        Require(capsule->Axis == CapsuleAxis::X || capsule->Axis == CapsuleAxis::Y ||
                    capsule->Axis == CapsuleAxis::Z,
                where, "capsule axis must be X, Y or Z");
    } else if (const auto* box = std::get_if<BoxShape>(&shape)) {
        offset(box->Center);
        size(box->HalfExtents.x, "box half extent x");
        size(box->HalfExtents.y, "box half extent y");
        size(box->HalfExtents.z, "box half extent z");
    }
}

void ValidateLayer(int layer, const char* where) {
    // The layer later serves as a shift count in RefreshFilter, so its range has to be settled
    // here.
    Require(layer >= 0 && layer < LayerCount, where,
            "layer " + std::to_string(layer) + " is outside 0.." + std::to_string(LayerCount - 1));
}

bool BoundsOverlap(const glm::vec3& minA, const glm::vec3& maxA, const glm::vec3& minB,
                   const glm::vec3& maxB) {
    // Bounds that merely touch count as overlapping, which leaves contact cases to the exact shape
    // tests. A NaN bound makes the result false.
    return minA.x <= maxB.x && minB.x <= maxA.x && minA.y <= maxB.y && minB.y <= maxA.y && minA.z <= maxB.z &&
           minB.z <= maxA.z;
}

// Unit direction of v, or zero when v has no usable length.
glm::vec3 UnitOrZero(const glm::vec3& v) {
    // Very long vectors also give zero: (1e20, 0, 0) squares to 1e40, beyond the float range, so
    // its length is infinite.
    float length = glm::length(v);
    return std::isfinite(length) && length > 1e-12f ? v / length : glm::vec3(0.0f);
}

// How far a cast may skip ahead before it can touch bounds inflated by radius: solving from nearer the
// collider keeps float precision on long rays. Negative when the cast cannot reach the bounds at all.
float SkipAhead(const glm::vec3& boundsMin, const glm::vec3& boundsMax, float radius, const glm::vec3& origin,
                const glm::vec3& unit, float maxDistance) {
    glm::vec3 center = 0.5f * (boundsMin + boundsMax);
    // Measures to the sphere around the bounds, whose radius is half their diagonal. For bounds
    // (9,-1,-1) to (11,1,1), a cast from the origin along +X with radius 0.5 may skip 10 - 1.732 -
    // 0.5 = 7.768. Callers start the exact test there and add the skip back to the distance it
    // finds.
    float skip = glm::dot(center - origin, unit) - 0.5f * glm::length(boundsMax - boundsMin) - radius;
    if (skip <= 0.0f) {
        // The start is already near, inside or past the bounds; the exact test decides from the
        // true origin.
        return 0.0f;
    }
    return skip <= maxDistance ? skip : -1.0f;
}

float ClampDistance(float maxDistance) {
    return maxDistance > 0.0f ? maxDistance : 0.0f; // NaN and negatives give 0
}

} // namespace

// --- Construction and validation ---

PhysicsWorld::PhysicsWorld(const PhysicsGridSettings& settings) : grid(settings) {
    Require(std::isfinite(grid.CellSize) && grid.CellSize > 0.0f, "PhysicsWorld",
            "grid cell size must be finite and > 0, got " + std::to_string(grid.CellSize));
    Require(std::isfinite(grid.Min.x) && std::isfinite(grid.Min.y) && std::isfinite(grid.Max.x) &&
                std::isfinite(grid.Max.y) && grid.Max.x > grid.Min.x && grid.Max.y > grid.Min.y,
            "PhysicsWorld", "grid rectangle must be finite with Max > Min on X and Z");
    // The rectangle's y component holds world Z. Counts round up, so the last cell may reach past
    // Max: a width of 100 with cells of 8 gives 12.5, hence 13 columns.
    float cellsAlongX = std::ceil((grid.Max.x - grid.Min.x) / grid.CellSize);
    float cellsAlongZ = std::ceil((grid.Max.y - grid.Min.y) / grid.CellSize);
    // Compared as floats, ahead of the conversions to int. The limit is 4194304 cells, so 2048 x
    // 2048 still passes.
    Require(cellsAlongX * cellsAlongZ <= 1 << 22, "PhysicsWorld",
            "grid of " + std::to_string(cellsAlongX) + " x " + std::to_string(cellsAlongZ) +
                " cells is too large; raise the cell size");
    cellsX = std::max(1, static_cast<int>(cellsAlongX));
    cellsZ = std::max(1, static_cast<int>(cellsAlongZ));
    inverseCellSize = 1.0f / grid.CellSize;
    cells.resize(static_cast<size_t>(cellsX) * cellsZ);
}

// --- Colliders ---

PhysicsWorld::Collider* PhysicsWorld::Find(ColliderHandle handle) {
    // A handle is valid while its slot is alive and the generations match; the generation test is
    // what rejects a handle to an earlier owner of a reused slot.
    if (handle.Index >= colliders.size()) {
        return nullptr;
    }
    Collider& collider = colliders[handle.Index];
    return collider.Alive && collider.Generation == handle.Generation ? &collider : nullptr;
}

const PhysicsWorld::Collider* PhysicsWorld::Find(ColliderHandle handle) const {
    return const_cast<PhysicsWorld*>(this)->Find(handle);
}

// Both validations come first, so a throw from them consumes no slot. Freed slots are reused last
// in, first out: if slot 3 was removed at generation 5, the next Add returns index 3 with
// generation 6, and the old handle no longer resolves.
ColliderHandle PhysicsWorld::Add(const ColliderDesc& desc) {
    ValidateShape(desc.Shape, "Add");
    ValidateLayer(desc.Layer, "Add");
    uint32_t index;
    if (!freeSlots.empty()) {
        index = freeSlots.back();
        freeSlots.pop_back();
    } else {
        index = static_cast<uint32_t>(colliders.size());
        // The four arrays grow together, since one index addresses them all.
        colliders.emplace_back();
        worldShapes.emplace_back();
        cellRanges.emplace_back(NotFiled);
        keepWindows.emplace_back();
    }
    Collider& collider = colliders[index];
    uint32_t generation = collider.Generation;
    // Wipes the former owner's pose and flags, but the generation must survive or old handles
    // would match again.
    collider = Collider{};
    collider.Generation = generation;
    collider.Local = LocalShape::From(desc.Shape);
    // Slots are reused, so their indices say nothing about age. This counter gives creation order,
    // by which queries break ties; the copy in the world shape spares them a look at the collider
    // record.
    collider.Sequence = nextSequence++;
    worldShapes[index].Sequence = collider.Sequence;
    collider.UserId = desc.UserId;
    collider.Layer = desc.Layer;
    collider.IsTrigger = desc.IsTrigger;
    // Must be set before UpdateWorldShape, because the Place call at its end files living
    // colliders only.
    collider.Alive = true;
    ++aliveCount;
    UpdateWorldShape(index);
    RefreshFilter(index);
    return ColliderHandle{index, generation};
}

bool PhysicsWorld::Remove(ColliderHandle handle) {
    Collider* collider = Find(handle);
    if (!collider) {
        return false;
    }
    collider->Alive = false;
    // The bump makes outstanding handles to this slot stale. On wraparound it goes to 1 and passes
    // over 0.
    collider->Generation = collider->Generation == UINT32_MAX ? 1 : collider->Generation + 1;
    RefreshFilter(handle.Index);
    // Also resets the slot's range and keep window, so the next owner is filed from scratch.
    Unplace(handle.Index);
    freeSlots.push_back(handle.Index);
    --aliveCount;
    return true;
}

bool PhysicsWorld::IsAlive(ColliderHandle handle) const {
    return Find(handle) != nullptr;
}

bool PhysicsWorld::SetPose(ColliderHandle handle, const glm::vec3& position, const glm::quat& rotation,
                           const glm::vec3& scale) {
    Collider* collider = Find(handle);
    // A dead handle or a non-finite value returns false and keeps the previous pose, so bad
    // numbers do not get into the bounds from here.
    if (!collider || !IsFinite(position) || !IsFinite(scale) ||
        !IsFinite(glm::vec3(rotation.x, rotation.y, rotation.z)) || !std::isfinite(rotation.w)) {
        return false;
    }
    collider->Position = position;
    // A rotation close to unit length is stored untouched. Others are normalized, as the axis
    // formulas in UpdateWorldShape need a unit quaternion: w = 2 with x, y, z = 0 has squared
    // length 4 and is divided by 2. A near-zero quaternion becomes the identity.
    float lengthSq = glm::dot(rotation, rotation);
    if (std::abs(lengthSq - 1.0f) <= 1e-5f) {
        collider->Rotation = rotation;
    } else {
        collider->Rotation =
            lengthSq > 1e-12f ? rotation / std::sqrt(lengthSq) : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    }
    collider->Scale = scale;
    UpdateWorldShape(handle.Index);
    return true;
}

bool PhysicsWorld::SetShape(ColliderHandle handle, const ColliderShape& shape) {
    // Validated ahead of the handle lookup, so a bad shape throws even when the handle is dead.
    // The stored pose is kept and applied to the new shape.
    ValidateShape(shape, "SetShape");
    Collider* collider = Find(handle);
    if (!collider) {
        return false;
    }
    collider->Local = LocalShape::From(shape);
    UpdateWorldShape(handle.Index);
    return true;
}

bool PhysicsWorld::SetEnabled(ColliderHandle handle, bool enabled) {
    Collider* collider = Find(handle);
    if (!collider) {
        return false;
    }
    if (collider->Enabled != enabled) {
        collider->Enabled = enabled;
        RefreshFilter(handle.Index);
        // Place takes a disabled collider out of the grid and files an enabled one by its current
        // bounds. Those are up to date, because SetPose and SetShape rebuild the world shape while
        // it is disabled too.
        Place(handle.Index);
    }
    return true;
}

bool PhysicsWorld::SetLayer(ColliderHandle handle, int layer) {
    ValidateLayer(layer, "SetLayer");
    Collider* collider = Find(handle);
    if (!collider) {
        return false;
    }
    collider->Layer = layer;
    // The layer affects the query filter only, so the collider stays in the same cells.
    RefreshFilter(handle.Index);
    return true;
}

ObjectId PhysicsWorld::GetUserId(ColliderHandle handle) const {
    const Collider* collider = Find(handle);
    return collider ? collider->UserId : 0;
}

int PhysicsWorld::GetLayer(ColliderHandle handle) const {
    const Collider* collider = Find(handle);
    return collider ? collider->Layer : -1;
}

// Has to run after a change to Alive, Enabled or Layer, since queries read this copy. The filter
// holds the layer's single bit, so layer 3 gives 8; dead or disabled colliders get 0, which no
// mask matches.
void PhysicsWorld::RefreshFilter(uint32_t index) {
    const Collider& collider = colliders[index];
    WorldShape& world = worldShapes[index];
    world.Filter = collider.Alive && collider.Enabled ? LayerMask{1} << collider.Layer : 0;
    world.IsTrigger = collider.IsTrigger;
}

// Packs the shape kinds into one Size vector: a sphere uses x for its radius, a capsule x for
// radius and y for height, and a box all three as half extents.
PhysicsWorld::LocalShape PhysicsWorld::LocalShape::From(const ColliderShape& shape) {
    LocalShape local;
    if (const auto* sphere = std::get_if<SphereShape>(&shape)) {
        local.ShapeKind = Kind::Sphere;
        local.Center = sphere->Center;
        local.Size = glm::vec3(sphere->Radius, 0.0f, 0.0f);
    } else if (const auto* capsule = std::get_if<CapsuleShape>(&shape)) {
        local.ShapeKind = Kind::Capsule;
        local.Center = capsule->Center;
        local.Size = glm::vec3(capsule->Radius, capsule->Height, 0.0f);
        // Used as a vector component index in UpdateWorldShape, so the enum values must stay 0, 1
        // and 2 for X, Y and Z.
        local.Axis = static_cast<uint8_t>(capsule->Axis);
    } else if (const auto* box = std::get_if<BoxShape>(&shape)) {
        local.ShapeKind = Kind::Box;
        local.Center = box->Center;
        local.Size = box->HalfExtents;
    }
    return local;
}

// Derives the world shape and its bounds from the local shape and pose, then refiles the collider.
// Whatever changes either input has to call this, as queries read only the derived copy.
void PhysicsWorld::UpdateWorldShape(uint32_t index) {
    const Collider& collider = colliders[index];
    const LocalShape& local = collider.Local;
    WorldShape& world = worldShapes[index];
    const glm::quat& q = collider.Rotation;
    // Sizes use the absolute scale so that mirroring cannot make them negative. The center offset
    // uses the signed scale, so a mirrored offset moves to the other side.
    glm::vec3 absScale = glm::abs(collider.Scale);
    glm::vec3 center = collider.Position;
    if (local.Center != glm::vec3(0.0f)) {
        center += q * (local.Center * collider.Scale);
    }
    world.ShapeKind = local.ShapeKind;
    switch (local.ShapeKind) {
    case Kind::Sphere: {
        // A sphere stays a sphere under uneven scale and takes the largest factor: radius 0.5 with
        // scale (1, 2, 3) becomes 1.5.
        float radius = local.Size.x * std::max(std::max(absScale.x, absScale.y), absScale.z);
        world.AsSphere.Center = center;
        world.AsSphere.Radius = radius;
        world.BoundsMin = center - glm::vec3(radius);
        world.BoundsMax = center + glm::vec3(radius);
        break;
    }
    case Kind::Capsule: {
        int axis = local.Axis;
        // Picks the two axes across the capsule: 1 and 2 for X, 0 and 2 for Y, 0 and 1 for Z.
        int other1 = axis == 0 ? 1 : 0;
        int other2 = axis == 2 ? 1 : 2;
        float radius = local.Size.x * std::max(absScale[other1], absScale[other2]);
        // Height includes both caps, so the radius comes off half of it. Height 2 with radius 0.5
        // leaves a half segment of 0.5; height 0.8 would give -0.1, is clamped to 0, and the
        // capsule becomes a sphere.
        float halfSegment = std::max(0.0f, 0.5f * local.Size.y * absScale[axis] - radius);
        // The rotated local axis: one column of the rotation matrix.
        glm::vec3 direction;
        if (axis == 0) {
            direction = glm::vec3(1 - 2 * (q.y * q.y + q.z * q.z), 2 * (q.x * q.y + q.w * q.z),
                                  2 * (q.x * q.z - q.w * q.y));
        } else if (axis == 1) {
            direction = glm::vec3(2 * (q.x * q.y - q.w * q.z), 1 - 2 * (q.x * q.x + q.z * q.z),
                                  2 * (q.y * q.z + q.w * q.x));
        } else {
            direction = glm::vec3(2 * (q.x * q.z + q.w * q.y), 2 * (q.y * q.z - q.w * q.x),
                                  1 - 2 * (q.x * q.x + q.y * q.y));
        }
        glm::vec3 half = direction * halfSegment;
        // The bounds must hold both end points, one half segment either way from the center, plus
        // the radius around them.
        glm::vec3 reach = glm::abs(half) + glm::vec3(radius);
        world.AsCapsule.A = center - half;
        world.AsCapsule.B = center + half;
        world.AsCapsule.Radius = radius;
        world.BoundsMin = center - reach;
        world.BoundsMax = center + reach;
        break;
    }
    case Kind::Box: {
        glm::mat3 axes = glm::mat3_cast(q);
        glm::vec3 half = local.Size * absScale;
        world.AsBox.Center = center;
        world.AsBox.Axes = axes;
        world.AsBox.HalfExtents = half;
        // Sums how far each rotated half extent reaches along the world axes. A box with half
        // extents of 1, turned 45 degrees about Y, reaches 0.707 + 0.707 = 1.414 on X and Z and 1
        // on Y.
        glm::vec3 reach =
            glm::abs(axes[0]) * half.x + glm::abs(axes[1]) * half.y + glm::abs(axes[2]) * half.z;
        world.BoundsMin = center - reach;
        world.BoundsMax = center + reach;
        break;
    }
    }
    // Comes last because it reads the bounds written above.
    Place(index);
}

// --- Broadphase grid ---

// Branch-free: std::max(0, NaN) is 0, so a NaN coordinate files into the first cell.
int PhysicsWorld::CellX(float x) const {
    // Clamped while still a float, since converting an out-of-range float to int is undefined.
    // With Min.x = -50 and a cell size of 10, x = -23 gives 2.7 and so column 2; positions outside
    // the grid land in a border column.
    float cell = std::min(std::max(0.0f, (x - grid.Min.x) * inverseCellSize), static_cast<float>(cellsX - 1));
    return static_cast<int>(cell);
}

int PhysicsWorld::CellZ(float z) const {
    float cell = std::min(std::max(0.0f, (z - grid.Min.y) * inverseCellSize), static_cast<float>(cellsZ - 1));
    return static_cast<int>(cell);
}

void PhysicsWorld::Unplace(uint32_t index) {
    // The range must name exactly the cells that hold this index: the removal below relies on
    // finding it in each of them.
    glm::ivec4& range = cellRanges[index];
    if (range == LargeFiled) {
        largeItems.erase(std::find(largeItems.begin(), largeItems.end(), index));
    }
    for (int z = range.y; z <= range.w && range.x <= range.z; ++z) {
        for (int x = range.x; x <= range.z; ++x) {
            std::vector<uint32_t>& cell = cells[static_cast<size_t>(z) * cellsX + x];
            *std::find(cell.begin(), cell.end(), index) = cell.back();
            // Removal overwrites the entry with the cell's last one and drops the tail. This
            // changes the order within the cell, which is harmless because queries sort their
            // results.
            cell.pop_back();
        }
    }
    range = NotFiled;
    // A window left behind would let Place return early while the collider is in no cell.
    keepWindows[index] = KeepWindow{};
}

// Gives the coordinates that surely stay in a cell. The small margin at each end keeps rounding
// from disagreeing with CellX and CellZ: cell 3 of size 10 from 0 gives 30.001 to 39.999. Border
// cells are open to infinity, matching the clamping there.
glm::vec2 PhysicsWorld::CellInterval(int cell, int cellCount, float gridMin) const {
    float margin = 1e-4f * grid.CellSize;
    float lo = cell == 0 ? -INFINITY : gridMin + grid.CellSize * static_cast<float>(cell) + margin;
    float hi =
        cell == cellCount - 1 ? INFINITY : gridMin + grid.CellSize * static_cast<float>(cell + 1) - margin;
    return glm::vec2(lo, hi);
}

// Brings the grid entry in line with the collider's state and bounds. It works for moves, enabling
// and disabling alike, and costs little when the cells stay the same.
void PhysicsWorld::Place(uint32_t index) {
    const Collider& collider = colliders[index];
    const WorldShape& world = worldShapes[index];
    glm::ivec4 range = NotFiled;
    if (collider.Alive && collider.Enabled) {
        // The common case of a small move: both corners stay in their cells.
        const KeepWindow& keep = keepWindows[index];
        // Each window vector is packed as X low, X high, Z low, Z high, so x and y limit the X
        // coordinate while z and w limit Z.
        if (world.BoundsMin.x >= keep.Min.x && world.BoundsMin.x <= keep.Min.y &&
            world.BoundsMin.z >= keep.Min.z && world.BoundsMin.z <= keep.Min.w &&
            world.BoundsMax.x >= keep.Max.x && world.BoundsMax.x <= keep.Max.y &&
            world.BoundsMax.z >= keep.Max.z && world.BoundsMax.z <= keep.Max.w) {
            return;
        }
        range = glm::ivec4(CellX(world.BoundsMin.x), CellZ(world.BoundsMin.z), CellX(world.BoundsMax.x),
                           CellZ(world.BoundsMax.z));
        // A footprint of 8 x 8 cells is still filed cell by cell; 9 x 8 = 72 goes to the large
        // list instead.
        if ((range.z - range.x + 1) * (range.w - range.y + 1) > LargeColliderCells) {
            range = LargeFiled;
        }
    }
    // Catches what the window cannot: corners inside the margin, and colliders that stay large or
    // stay disabled, for which no window is stored.
    if (range == cellRanges[index]) {
        return;
    }
    // Must run before the new range is stored, because it reads the old one to find the entries to
    // remove.
    Unplace(index);
    cellRanges[index] = range;
    if (range == LargeFiled) {
        largeItems.push_back(index);
    }
    // True for both special values, which have no cells to fill and get no keep window.
    if (range.x > range.z) {
        return;
    }
    for (int z = range.y; z <= range.w; ++z) {
        for (int x = range.x; x <= range.z; ++x) {
            cells[static_cast<size_t>(z) * cellsX + x].push_back(index);
        }
    }
    glm::vec2 minX = CellInterval(range.x, cellsX, grid.Min.x);
    glm::vec2 minZ = CellInterval(range.y, cellsZ, grid.Min.y);
    glm::vec2 maxX = CellInterval(range.z, cellsX, grid.Min.x);
    glm::vec2 maxZ = CellInterval(range.w, cellsZ, grid.Min.y);
    keepWindows[index] = KeepWindow{glm::vec4(minX, minZ), glm::vec4(maxX, maxZ)};
}

// Calls visit once for each collider that passes the filter and is either large or filed in a cell
// the inflated path may touch. Height is ignored here, so visitors compare full bounds themselves.
// The visitor must not add, move or remove colliders, since the cell lists are being iterated.
template <class Visit>
void PhysicsWorld::VisitCandidates(const glm::vec3& origin, const glm::vec3& direction, float length,
                                   float radius, LayerMask mask, Visit&& visit) {
    // When the counter wraps to 0, old stamps could match new queries, so they are cleared and
    // counting restarts at 1.
    if (++queryStamp == 0) {
        for (WorldShape& world : worldShapes) {
            world.QueryStamp = 0;
        }
        queryStamp = 1;
    }
    auto consider = [&](uint32_t index) {
        WorldShape& world = worldShapes[index];
        // A collider spanning several cells turns up repeatedly. The stamp is set before the
        // filter test, so rejected ones are not examined again either.
        if (world.QueryStamp == queryStamp) {
            return;
        }
        world.QueryStamp = queryStamp;
        if ((world.Filter & mask) == 0 || (world.IsTrigger && !QueriesHitTriggers)) {
            return;
        }
        visit(index);
    };
    for (uint32_t index : largeItems) {
        consider(index);
    }
    float x0 = origin.x;
    float z0 = origin.z;
    float dx = direction.x * length;
    float dz = direction.z * length;
    int row0 = CellZ(std::min(z0, z0 + dz) - radius);
    int row1 = CellZ(std::max(z0, z0 + dz) + radius);
    for (int row = row0; row <= row1; ++row) {
        // Border rows reach to infinity, as colliders beyond the grid are clamped into them.
        float zLo = row == 0 ? -INFINITY : grid.Min.y + grid.CellSize * static_cast<float>(row);
        float zHi = row == cellsZ - 1 ? INFINITY : grid.Min.y + grid.CellSize * static_cast<float>(row + 1);
        // Fractions of the path between which the inflated query can touch this row; they narrow
        // the columns to visit. From z = 5 with dz = 20 and radius 1, a row from 10 to 20 gives (9
        // - 5) / 20 = 0.2 to (21 - 5) / 20 = 0.8.
        float sLo = 0.0f;
        float sHi = 1.0f;
        // Without movement in Z the division is unusable, and the whole path counts for the row.
        if (std::abs(dz) > 1e-12f) {
            float a = (zLo - radius - z0) / dz;
            float b = (zHi + radius - z0) / dz;
            sLo = std::max(0.0f, std::min(a, b));
            sHi = std::min(1.0f, std::max(a, b));
            if (sLo > sHi) {
                continue;
            }
        }
        float xa = x0 + dx * sLo;
        float xb = x0 + dx * sHi;
        // Widened by the radius again, since the fractions describe only the path of the center.
        int col0 = CellX(std::min(xa, xb) - radius);
        int col1 = CellX(std::max(xa, xb) + radius);
        const std::vector<uint32_t>* cell = cells.data() + static_cast<size_t>(row) * cellsX;
        for (int col = col0; col <= col1; ++col) {
            for (uint32_t index : cell[col]) {
                consider(index);
            }
        }
    }
}

// --- Queries ---

template <class Complete> int PhysicsWorld::WriteSorted(std::span<PhysicsHit> buffer, Complete&& complete) {
    // Equal distances fall back to creation order, so the result does not depend on the order in
    // which cells were walked.
    auto nearer = [](const Candidate& a, const Candidate& b) {
        return a.Distance < b.Distance || (a.Distance == b.Distance && a.Sequence < b.Sequence);
    };
    auto first = scratch.begin();
    // Only the first scratchCount entries belong to the current query, so the end comes from the
    // counter and not from the vector's size.
    auto last = first + static_cast<std::ptrdiff_t>(scratchCount);
    size_t count = std::min(scratchCount, buffer.size());
    auto kept = first + static_cast<std::ptrdiff_t>(count);
    // With more candidates than room, the nearest ones are first partitioned to the front and only
    // those are sorted: 500 candidates for a buffer of 8 need a full sort of just 8.
    if (kept < last) {
        std::nth_element(first, kept, last, nearer);
    }
    std::sort(first, kept, nearer);
    for (size_t i = 0; i < count; ++i) {
        const Candidate& candidate = scratch[i];
        const Collider& collider = colliders[candidate.Index];
        PhysicsHit& hit = buffer[i];
        hit.Collider = ColliderHandle{candidate.Index, collider.Generation};
        hit.UserId = collider.UserId;
        hit.Distance = candidate.Distance;
        // Points and normals are worked out here, for the hits that are kept, so dropped
        // candidates never pay for them.
        complete(candidate, hit);
    }
    return static_cast<int>(count);
}

// The point is the sphere's center at contact for sweeps and the hit point itself for rays; both
// callers pass the reversed direction as fallback.
glm::vec3 PhysicsWorld::NormalAt(uint32_t index, const glm::vec3& point, const glm::vec3& fallback) const {
    const WorldShape& world = worldShapes[index];
    switch (world.ShapeKind) {
    case Kind::Sphere:
        return shapes::SurfaceNormal(world.AsSphere, point, fallback);
    case Kind::Capsule:
        return shapes::SurfaceNormal(world.AsCapsule, point, fallback);
    case Kind::Box:
        break;
    }
    return shapes::SurfaceNormal(world.AsBox, point, fallback);
}

// Works in two passes: visited colliders are tested for overlap at the start, and those that miss
// are set aside for the costlier sweep. The buffer receives the nearest hits, and the return value
// is the number written, not the number found.
int PhysicsWorld::SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction,
                             float maxDistance, std::span<SweepHit> buffer, LayerMask mask) {
    if (!IsFinite(origin) || !std::isfinite(radius) || buffer.empty()) {
        return 0;
    }
    radius = std::max(0.0f, radius);
    glm::vec3 unit = UnitOrZero(direction);
    // A zero direction, or a distance that is zero, negative or NaN, turns the cast into an
    // overlap test at the origin.
    float distance = unit != glm::vec3(0.0f) ? ClampDistance(maxDistance) : 0.0f;
    bool moves = distance > 0.0f; // a sweep of length 0 is an overlap test
    // The cap also keeps the end point finite: an infinite distance times a zero direction
    // component would be NaN. The exact sweeps below still use the full distance.
    float broadLength = std::min(distance, MaxBroadphaseLength);
    glm::vec3 end = origin + unit * broadLength;
    glm::vec3 sweepMin = glm::min(origin, end) - glm::vec3(radius);
    glm::vec3 sweepMax = glm::max(origin, end) + glm::vec3(radius);
    BeginScratch();
    VisitCandidates(origin, unit, broadLength, radius, mask, [&](uint32_t index) {
        const WorldShape& world = worldShapes[index];
        if (!BoundsOverlap(world.BoundsMin, world.BoundsMax, sweepMin, sweepMax)) {
            return;
        }
        bool overlaps = false;
        switch (world.ShapeKind) {
        case Kind::Sphere:
            overlaps = shapes::SphereOverlaps(world.AsSphere, origin, radius);
            break;
        case Kind::Capsule:
            overlaps = shapes::SphereOverlaps(world.AsCapsule, origin, radius);
            break;
        case Kind::Box:
            overlaps = shapes::SphereOverlaps(world.AsBox, origin, radius);
            break;
        }
        if (overlaps) {
            PushScratch(Candidate{0.0f, worldShapes[index].Sequence, index});
        } else if (moves) {
            deferred.push_back(index);
        }
    });
    // Start overlaps come first (distance 0), so when they alone fill the buffer the sweep itself cannot
    // change the result: a tower among many enemies pays for overlap tests only.
    if (scratchCount < buffer.size()) {
        for (uint32_t index : deferred) {
            const WorldShape& world = worldShapes[index];
            float skip = SkipAhead(world.BoundsMin, world.BoundsMax, radius, origin, unit, distance);
            if (skip < 0.0f) {
                continue;
            }
            glm::vec3 from = origin + unit * skip;
            float t = 0.0f;
            bool swept = false;
            switch (world.ShapeKind) {
            case Kind::Sphere:
                // The sweep starts at the advanced point, so it gets only the remaining distance,
                // and its result counts from there.
                swept = shapes::SphereSweepDistance(world.AsSphere, from, radius, unit, distance - skip, t);
                break;
            case Kind::Capsule:
                swept = shapes::SphereSweepDistance(world.AsCapsule, from, radius, unit, distance - skip, t);
                break;
            case Kind::Box:
                swept = shapes::SphereSweepDistance(world.AsBox, from, radius, unit, distance - skip, t);
                break;
            }
            if (swept) {
                // Strictly after every start overlap, even when rounding puts the contact at 0.
                float at = std::max(t + skip, std::numeric_limits<float>::min());
                PushScratch(Candidate{at, world.Sequence, index});
            }
        }
    }
    // Emptied even when the sweeps were skipped, or these indices would leak into the next cast.
    deferred.clear();
    return WriteSorted(buffer, [&](const Candidate& candidate, PhysicsHit& hit) {
        // Exactly 0 marks a start overlap, which has no first contact to report: the point is the
        // origin and the normal opposes the motion, or is zero without a direction.
        if (candidate.Distance == 0.0f) {
            hit.Point = origin;
            hit.Normal = -unit;
            return;
        }
        // The sphere's center at contact; stepping back along the normal by the radius reaches the
        // surface. With radius 0.5 along +X and a wall at x = 10, distance 9.5 and normal (-1, 0,
        // 0) give a point at x = 10.
        glm::vec3 center = origin + unit * candidate.Distance;
        hit.Normal = NormalAt(candidate.Index, center, -unit);
        hit.Point = center - hit.Normal * radius;
    });
}

int PhysicsWorld::RaycastAll(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                             std::span<RayHit> buffer, LayerMask mask) {
    glm::vec3 unit = UnitOrZero(direction);
    // Unlike SphereCast, a ray without a usable direction finds nothing.
    if (!IsFinite(origin) || unit == glm::vec3(0.0f) || buffer.empty()) {
        return 0;
    }
    float distance = ClampDistance(maxDistance);
    float broadLength = std::min(distance, MaxBroadphaseLength);
    glm::vec3 end = origin + unit * broadLength;
    glm::vec3 rayMin = glm::min(origin, end);
    glm::vec3 rayMax = glm::max(origin, end);
    BeginScratch();
    VisitCandidates(origin, unit, broadLength, 0.0f, mask, [&](uint32_t index) {
        const WorldShape& world = worldShapes[index];
        if (!BoundsOverlap(world.BoundsMin, world.BoundsMax, rayMin, rayMax)) {
            return;
        }
        // The grid walk and the bounds test are both coarse, so a candidate may still lie out of
        // reach; a negative skip drops it before the exact test.
        float skip = SkipAhead(world.BoundsMin, world.BoundsMax, 0.0f, origin, unit, distance);
        if (skip < 0.0f) {
            return;
        }
        glm::vec3 from = origin + unit * skip;
        float t = 0.0f;
        bool found = false;
        switch (world.ShapeKind) {
        case Kind::Sphere:
            found = shapes::RaycastDistance(world.AsSphere, from, unit, distance - skip, t);
            break;
        case Kind::Capsule:
            found = shapes::RaycastDistance(world.AsCapsule, from, unit, distance - skip, t);
            break;
        case Kind::Box:
            found = shapes::RaycastDistance(world.AsBox, from, unit, distance - skip, t);
            break;
        }
        if (found) {
            // Adding the skip restores the distance from the real origin, which the sorting and
            // the hit point both depend on.
            PushScratch(Candidate{t + skip, worldShapes[index].Sequence, index});
        }
    });
    return WriteSorted(buffer, [&](const Candidate& candidate, PhysicsHit& hit) {
        hit.Point = origin + unit * candidate.Distance;
        hit.Normal = NormalAt(candidate.Index, hit.Point, -unit);
    });
}

bool PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                           RayHit& hit, LayerMask mask) {
    RayHit nearest;
    // With room for one hit, WriteSorted keeps just the nearest candidate. The caller's hit is
    // left unchanged on a miss.
    if (RaycastAll(origin, direction, maxDistance, std::span<RayHit>(&nearest, 1), mask) == 0) {
        return false;
    }
    hit = nearest;
    return true;
}

// Returns every match in creation order, without a buffer limit. A center or radius that is not
// finite gives an empty list, and a negative radius counts as 0.
std::vector<ColliderHandle> PhysicsWorld::OverlapSphere(const glm::vec3& center, float radius,
                                                        LayerMask mask) {
    std::vector<ColliderHandle> result;
    if (!IsFinite(center) || !std::isfinite(radius)) {
        return result;
    }
    radius = std::max(0.0f, radius);
    glm::vec3 queryMin = center - glm::vec3(radius);
    glm::vec3 queryMax = center + glm::vec3(radius);
    BeginScratch();
    // With no direction and no length, the walk covers the cells of the square around the center.
    VisitCandidates(center, glm::vec3(0.0f), 0.0f, radius, mask, [&](uint32_t index) {
        const WorldShape& world = worldShapes[index];
        if (!BoundsOverlap(world.BoundsMin, world.BoundsMax, queryMin, queryMax)) {
            return;
        }
        bool overlaps = false;
        switch (world.ShapeKind) {
        case Kind::Sphere:
            overlaps = shapes::SphereOverlaps(world.AsSphere, center, radius);
            break;
        case Kind::Capsule:
            overlaps = shapes::SphereOverlaps(world.AsCapsule, center, radius);
            break;
        case Kind::Box:
            overlaps = shapes::SphereOverlaps(world.AsBox, center, radius);
            break;
        }
        if (overlaps) {
            PushScratch(Candidate{0.0f, worldShapes[index].Sequence, index});
        }
    });
    auto last = scratch.begin() + static_cast<std::ptrdiff_t>(scratchCount);
    // There is no distance to rank by, so creation order alone keeps the result independent of the
    // cell layout.
    std::sort(scratch.begin(), last,
              [](const Candidate& a, const Candidate& b) { return a.Sequence < b.Sequence; });
    result.reserve(scratchCount);
    for (auto it = scratch.begin(); it != last; ++it) {
        const Candidate& candidate = *it;
        result.push_back(ColliderHandle{candidate.Index, colliders[candidate.Index].Generation});
    }
    return result;
}

} // namespace cellkeep::platform
