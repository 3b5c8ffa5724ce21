#pragma once
#include "platform/world/NavigationSurface.h"

namespace cellkeep::platform {

// Navigation surface of the web build: the same Recast build and Detour queries as
// RecastNavigationSurface, run by the browser's Recast/Detour module (web/navigation.js, loaded before
// main), with the same checks and triangle soup (NavBuildPlan). The surface lives in the module; this
// object holds its handle.
class WebNavigationSurface : public NavigationSurface {
public:
    WebNavigationSurface() = default;
    ~WebNavigationSurface() override;
    WebNavigationSurface(const WebNavigationSurface&) = delete;
    WebNavigationSurface& operator=(const WebNavigationSurface&) = delete;

    NavBuildResult Build(const NavBuildInput& input) override;
    bool IsBuilt() const override { return handle > 0; }

    using NavigationSurface::FindPath;
    NavPathStatus FindPath(const glm::vec3& start, const glm::vec3& end, NavPath& path) const override;

    std::optional<glm::vec3> NearestPoint(const glm::vec3& point, float maxDistance) const override;

    // Number of polygons of the built surface; 0 before a successful build.
    int PolygonCount() const { return polygonCount; }

    // Longest path the queries follow, in polygons, as RecastNavigationSurface::MaxPathPolygons.
    static constexpr int MaxPathPolygons = 512;

private:
    int handle = 0;
    int polygonCount = 0;
    glm::vec3 halfExtents{1.0f};
    glm::vec3 boundsMin{0.0f};
    glm::vec3 boundsMax{0.0f};
};

} // namespace cellkeep::platform
