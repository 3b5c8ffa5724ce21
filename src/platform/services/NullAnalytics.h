#pragma once
#include "platform/services/AnalyticsService.h"

namespace cellkeep::platform {

// Drops every event: bots and runs that must leave no trace.
class NullAnalytics : public AnalyticsService {
public:
    void Report(const std::string&, AnalyticsParameters) override {}
    void Send() override {}
};

} // namespace cellkeep::platform
