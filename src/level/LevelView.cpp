#include "level/LevelView.h"

namespace cellkeep::level {

CELLKEEP_DEFINE_COMPONENT(LevelView, platform::Component) {}
CELLKEEP_DEFINE_COMPONENT(TutorialView, platform::Component) {}
CELLKEEP_DEFINE_COMPONENT(BossWarningView, platform::Component) {}

} // namespace cellkeep::level
