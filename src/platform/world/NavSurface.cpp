/*
 * Gathers the scene's shown walkable boxes, hands them with the agent settings to a navigation
 * backend picked at compile time, and forwards queries to it. The constructor creates the backend;
 * Build fills it, from OnStart or by direct call.
 */
#include "platform/world/NavSurface.h"

#include <cstdio>

#include "platform/world/NavWalkable.h"
#ifdef __EMSCRIPTEN__
#include "platform/world/WebNavigationSurface.h"
#else
#include "platform/world/RecastNavigationSurface.h"
#endif
#include "platform/core/Scene.h"

namespace cellkeep::platform {

CELLKEEP_DEFINE_COMPONENT(NavWalkable, Component) {
    type.Field("Size", &NavWalkable::Size);
    type.Field("Offset", &NavWalkable::Offset);
}

CELLKEEP_DEFINE_COMPONENT(NavSurface, Component) {
    type.Field("AgentRadius", &NavSurface::AgentRadius);
    type.Field("AgentHeight", &NavSurface::AgentHeight);
    type.Field("CellSize", &NavSurface::CellSize);
    type.Field("BuildOnStart", &NavSurface::BuildOnStart);
}

#ifdef __EMSCRIPTEN__
NavSurface::NavSurface() : surface(std::make_unique<WebNavigationSurface>()) {}
#else
NavSurface::NavSurface() : surface(std::make_unique<RecastNavigationSurface>()) {}
#endif
NavSurface::~NavSurface() = default;

void NavSurface::OnStart() {
    // A surface already built by an earlier direct call is kept.
    if (BuildOnStart && !IsBuilt()) {
        Build();
    }
}

bool NavSurface::Build() {
    // Settings not assigned below, such as AgentMaxClimb, keep the NavBuildSettings defaults.
    NavBuildInput input;
    input.Settings.AgentRadius = AgentRadius;
    input.Settings.AgentHeight = AgentHeight;
    input.Settings.CellSize = CellSize;
    for (NavWalkable* w : GetScene().FindAll<NavWalkable>()) {
        if (!w->Object().IsShownInHierarchy()) {
            continue;
        }
        const Transform& t = w->GetTransform();
        // Absolute scale keeps a mirrored object's extents positive: Size (1, 0.2, 1) at scale
        // (-2, 1, 3) gives (2, 0.2, 3).
        const glm::vec3 scale = glm::abs(t.LossyScale());
        // Rotation moves only the box's centre, since NavBox carries no orientation.
        input.Boxes.push_back(
            NavBox{t.GetPosition() + t.GetRotation() * (w->Offset * scale), w->Size * scale});
    }
    NavBuildResult result = surface->Build(input);
    // After a failed rebuild the earlier surface still answers, so IsBuilt may remain true.
    if (!result) {
        lastError = result.Error;
        std::fprintf(stderr, "cellkeep: %s\n", lastError.c_str());
        return false;
    }
    lastError.clear();
    return true;
}

bool NavSurface::IsBuilt() const {
    return surface->IsBuilt();
}

std::optional<glm::vec3> NavSurface::NearestPoint(const glm::vec3& point, float maxDistance) const {
    return surface->NearestPoint(point, maxDistance);
}

NavSurface* NavSurface::Of(Scene& scene) {
    return scene.FindFirst<NavSurface>();
}

} // namespace cellkeep::platform
