#pragma once
#include "platform/core/Component.h"

namespace cellkeep::platform {
class Animator;
class NavAgent;
} // namespace cellkeep::platform

namespace cellkeep::ui {

// A creature of the main menu that walks to random nearby points of the scene's navigation surface,
// picking a new one every 1 to 3 s whether or not it arrived, until its routines are stopped (the
// menu's play action); it then walks on to its last destination.
class WalkingDino : public platform::Component {
    CELLKEEP_REFLECTED(WalkingDino);

public:
    static constexpr float WANDER_RADIUS = 10.0f;         // world units around the creature
    static constexpr float SURFACE_SEARCH_RADIUS = 10.0f; // world units around the wanted point
    static constexpr float MIN_PAUSE_SECONDS = 1.0f;
    static constexpr float MAX_PAUSE_SECONDS = 3.0f;
    static constexpr const char* OFFSET_PARAMETER = "offset";

    void OnStart() override;

    // --- Scene data ---
    platform::Ref<platform::NavAgent> agent;
    platform::Ref<platform::Animator> animator;

    // How many destinations were picked (tests and tools).
    int DestinationsPicked() const { return picked; }

private:
    platform::TimedRoutine Walk();
    int picked = 0;
};

} // namespace cellkeep::ui
