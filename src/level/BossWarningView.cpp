/*
 * Registers the boss warning component, which has no data fields.
 */
#include "level/BossWarningView.h"

namespace cellkeep::level {

CELLKEEP_DEFINE_COMPONENT(BossWarningView, platform::Component) {}

} // namespace cellkeep::level
