/*
 * Runs a scene change as a timed routine: LoadScene starts it, the closing trigger fires, the wait
 * passes, and only then is the scene requested from the engine.
 */
#include "data/LevelLoader.h"

#include "data/LevelsManager.h"
#include "platform/core/Engine.h"
#include "platform/motion/Animator.h"

namespace cellkeep::data {

CELLKEEP_DEFINE_COMPONENT(LevelLoader, platform::Component) {
    type.Field("animator", &LevelLoader::animator);
    type.Field("transitionTime", &LevelLoader::transitionTime);
    type.Field("levelsManager", &LevelLoader::levelsManager);
    type.Operation("LoadScene", &LevelLoader::LoadScene);
}

void LevelLoader::OnStart() {
    if (levelsManager) {
        // Until this is set, the level list sends its scene changes straight to the engine,
        // without a transition.
        levelsManager->LevelLoader.Reset(this);
    }
}

void LevelLoader::LoadScene(const std::string& sceneName) {
    StartRoutine(Transition(sceneName));
}

// Takes the name by value: the routine outlives the LoadScene call, whose argument may be gone
// after the wait.
platform::TimedRoutine LevelLoader::Transition(std::string sceneName) {
    // The closing animation (a fade in the shipped scenes) plays while the routine waits.
    if (auto* closing = dynamic_cast<platform::Animator*>(animator.Get())) {
        closing->SetTrigger(START_TRIGGER);
    }
    co_await platform::WaitSeconds{transitionTime};
    GetEngine().RequestScene(sceneName);
}

} // namespace cellkeep::data
