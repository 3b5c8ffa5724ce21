/*
 * Registers Show and Hide by name, so data can call them on a component.
 */
#include "platform/core/ObjectSwitch.h"

namespace cellkeep::platform {

CELLKEEP_DEFINE_COMPONENT(ObjectSwitch, Component) {
    type.Operation("Show", &ObjectSwitch::Show);
    type.Operation("Hide", &ObjectSwitch::Hide);
}

} // namespace cellkeep::platform
