#pragma once
#include <string>

#include "platform/core/Component.h"

namespace cellkeep::data {

class LevelsManager;

// The scene transition: registers itself with the level list on start; a transition sets the
// animator trigger "Start", waits transitionTime seconds of game time, then loads the scene.
class LevelLoader : public platform::Component {
    CELLKEEP_REFLECTED(LevelLoader);

public:
    static constexpr const char* START_TRIGGER = "Start";

    void OnStart() override;
    // Starts the transition routine to sceneName.
    void LoadScene(const std::string& sceneName);

    platform::Ref<platform::Component> animator;
    float transitionTime = 1.0f;
    LevelsManager* levelsManager = nullptr;

private:
    platform::TimedRoutine Transition(std::string sceneName);
};

} // namespace cellkeep::data
