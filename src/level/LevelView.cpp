/*
 * Defines the LevelView component type, with no data fields of its own.
 */
#include "level/LevelView.h"

namespace cellkeep::level {

CELLKEEP_DEFINE_COMPONENT(LevelView, platform::Component) {}

} // namespace cellkeep::level
