#pragma once
#include <memory>

#include "platform/world/NavigationSurface.h"

namespace cellkeep::platform {

// Navigation surface built with Recast (voxelised into a single-tile polygon mesh with a height detail
// mesh) and queried with Detour. Boxes are rasterised as closed solids, so only their top faces are
// walkable. Every polygon is walkable at cost 1; there are no areas or off-mesh links.
class RecastNavigationSurface : public NavigationSurface {
public:
    RecastNavigationSurface();
    ~RecastNavigationSurface() override;
    RecastNavigationSurface(const RecastNavigationSurface&) = delete;
    RecastNavigationSurface& operator=(const RecastNavigationSurface&) = delete;

    NavBuildResult Build(const NavBuildInput& input) override;
    bool IsBuilt() const override;

    using NavigationSurface::FindPath;
    NavPathStatus FindPath(const glm::vec3& start, const glm::vec3& end, NavPath& path) const override;

    std::optional<glm::vec3> NearestPoint(const glm::vec3& point, float maxDistance) const override;

    // Number of polygons of the built surface; 0 before a successful build.
    int PolygonCount() const;

    // Longest path the queries follow, in polygons; a longer one is cut and reported Partial.
    static constexpr int MaxPathPolygons = 512;

private:
    struct Mesh;
    std::unique_ptr<Mesh> mesh;
};

} // namespace cellkeep::platform
