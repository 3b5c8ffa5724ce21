#pragma once
#include <memory>
#include <optional>
#include <string>

#include <glm/vec3.hpp>

#include "platform/core/Component.h"
#include "platform/world/NavigationSurface.h"

namespace cellkeep::platform {

// The scene's navigation surface. Build collects every shown NavWalkable of the scene and builds the
// navigation data from them; agents then find paths on it. Queries before a successful build find
// nothing.
class NavSurface : public Component {
    CELLKEEP_REFLECTED(NavSurface);

public:
    NavSurface();
    ~NavSurface() override;

    // Builds from the scene's walkable objects. Returns false, with LastError set, on failure (the
    // previous surface stays).
    bool Build();
    const std::string& LastError() const { return lastError; }
    bool IsBuilt() const;
    // The nearest surface point within maxDistance (3D), or nothing.
    std::optional<glm::vec3> NearestPoint(const glm::vec3& point, float maxDistance) const;
    const NavigationSurface& Surface() const { return *surface; }
    // The first NavSurface of the scene, or nullptr.
    static NavSurface* Of(Scene& scene);

    float AgentRadius = 0.25f;
    float AgentHeight = 1.0f;
    float CellSize = 0.125f;
    bool BuildOnStart = false;

    void OnStart() override;

private:
    std::unique_ptr<NavigationSurface> surface;
    std::string lastError;
};

} // namespace cellkeep::platform
