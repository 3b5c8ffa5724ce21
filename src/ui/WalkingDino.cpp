#include "ui/WalkingDino.h"

#include "platform/core/Engine.h"
#include "platform/motion/Animator.h"
#include "platform/world/NavAgent.h"
#include "platform/world/NavSurface.h"

namespace cellkeep::ui {

using namespace platform;

CELLKEEP_DEFINE_COMPONENT(WalkingDino, Component) {
    type.Field("agent", &WalkingDino::agent);
    type.Field("animator", &WalkingDino::animator);
}

void WalkingDino::OnStart() {
    const float offset = GetEngine().GetRandom().Range(0.0f, 1.0f);
    if (Animator* a = animator.Get()) {
        a->SetFloat(OFFSET_PARAMETER, offset);
    }
    StartRoutine(Walk());
}

TimedRoutine WalkingDino::Walk() {
    // One routine that loops stands for a chain of routines each starting the next: stopping the
    // owner's routines ends it either way.
    for (;;) {
        Random& random = GetEngine().GetRandom();
        const glm::vec3 wanted = random.InsideUnitSphere() * WANDER_RADIUS + GetTransform().GetPosition();
        NavSurface* surface = NavSurface::Of(GetScene());
        const auto point = surface ? surface->NearestPoint(wanted, SURFACE_SEARCH_RADIUS) : std::nullopt;
        // No surface near the wanted point: keep walking to the last destination and try again after
        // the pause.
        if (point) {
            if (NavAgent* a = agent.Get()) {
                a->SetDestination(*point);
                ++picked;
            }
        }
        co_await WaitSeconds{random.Range(MIN_PAUSE_SECONDS, MAX_PAUSE_SECONDS)};
    }
}

} // namespace cellkeep::ui
