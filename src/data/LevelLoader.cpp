#include "data/LevelLoader.h"

#include "data/LevelsManager.h"
#include "platform/Engine.h"

namespace cellkeep::data {

CELLKEEP_DEFINE_COMPONENT(LevelLoader, platform::Component) {
    type.Field("animator", &LevelLoader::animator);
    type.Field("transitionTime", &LevelLoader::transitionTime);
    type.Field("levelsManager", &LevelLoader::levelsManager);
    type.Operation("LoadScene", &LevelLoader::LoadScene);
}

void LevelLoader::OnStart() {
    if (levelsManager) {
        levelsManager->LevelLoader.Reset(this);
    }
}

void LevelLoader::LoadScene(const std::string& sceneName) {
    StartRoutine(Transition(sceneName));
}

platform::TimedRoutine LevelLoader::Transition(std::string sceneName) {
    // The animator's trigger comes with the animator component.
    co_await platform::WaitSeconds{transitionTime};
    GetEngine().RequestScene(sceneName);
}

} // namespace cellkeep::data
