#pragma once
#include <vector>

#include "platform/services/AnalyticsService.h"

namespace cellkeep::platform {

// Keeps every event and every send for tests to inspect; nothing leaves the process.
class RecordingAnalytics : public AnalyticsService {
public:
    void Report(const std::string& name, AnalyticsParameters parameters) override;
    void Send() override;

    // Every event reported, oldest first.
    const std::vector<AnalyticsEvent>& Reported() const { return reported; }
    // One entry per Send call: the events it sent (empty when nothing was buffered).
    const std::vector<std::vector<AnalyticsEvent>>& Sends() const { return sends; }
    // Events reported and not sent yet.
    const std::vector<AnalyticsEvent>& Pending() const { return pending; }

private:
    std::vector<AnalyticsEvent> reported;
    std::vector<AnalyticsEvent> pending;
    std::vector<std::vector<AnalyticsEvent>> sends;
};

} // namespace cellkeep::platform
