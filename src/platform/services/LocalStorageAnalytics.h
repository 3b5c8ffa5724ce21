#pragma once
#include <string>
#include <vector>

#include "platform/services/AnalyticsService.h"

namespace cellkeep::platform {

// Analytics of the web build, kept in the page's window.localStorage: Send appends one JSON line per
// event (as JsonLinesAnalytics writes them: {"event", "at", "parameters"}) to the entry named key,
// keeping only the newest MaxLines lines. Nothing leaves the browser. If local storage refuses the
// write, the events stay buffered for the next Send. The destructor sends what is still buffered.
class LocalStorageAnalytics : public AnalyticsService {
public:
    static constexpr const char* DEFAULT_KEY = "cellkeep.analytics";
    static constexpr int MaxLines = 500;

    explicit LocalStorageAnalytics(std::string key = DEFAULT_KEY);
    ~LocalStorageAnalytics() override;
    LocalStorageAnalytics(const LocalStorageAnalytics&) = delete;
    LocalStorageAnalytics& operator=(const LocalStorageAnalytics&) = delete;

    void Report(const std::string& name, AnalyticsParameters parameters) override;
    void Send() override;

    std::size_t PendingCount() const { return pending.size(); }

private:
    std::string key;
    std::vector<std::string> pending; // one finished line per event
};

} // namespace cellkeep::platform
