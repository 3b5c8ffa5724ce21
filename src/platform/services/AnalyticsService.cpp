/*
 * Searches an event's parameters linearly by exact, case-sensitive name and returns a pointer into
 * the event, not a copy.
 */
#include "platform/services/AnalyticsService.h"

namespace cellkeep::platform {

const AnalyticsValue* AnalyticsEvent::Find(const std::string& name) const {
    for (const AnalyticsParameter& parameter : Parameters) {
        if (parameter.Name == name) {
            return &parameter.Value;
        }
    }
    return nullptr;
}

} // namespace cellkeep::platform
