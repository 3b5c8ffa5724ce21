/*
 * Defines the TutorialView component type, with no data fields of its own.
 */
#include "level/TutorialView.h"

namespace cellkeep::level {

CELLKEEP_DEFINE_COMPONENT(TutorialView, platform::Component) {}

} // namespace cellkeep::level
