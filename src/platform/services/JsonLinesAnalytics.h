#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/services/AnalyticsService.h"

namespace cellkeep::platform {

// Keeps events on the device: Send appends one JSON object per event and line to a file, e.g.
//   {"event":"level_finish","at":"2026-12-23T04:50:00Z","parameters":{"level_number":3,"result":"win"}}
// with the parameters in the order reported. Nothing is sent anywhere else. If the file cannot be
// written the events stay buffered for the next Send, and one message goes to stderr and Messages().
// The destructor sends what is still buffered.
//
// Bounded: when a send would take the file past MaxBytes, the file is first renamed to "<path>.1"
// (replacing an older one), so the log never holds more than about twice MaxBytes; while the file
// refuses writes at most MaxPending events are buffered, the oldest dropped first.
class JsonLinesAnalytics : public AnalyticsService {
public:
    static constexpr std::size_t MaxBytes = std::size_t(1) << 20;
    static constexpr std::size_t MaxPending = 1000;

    // clock gives the UTC time stamp written as "at"; the default reads the system clock.
    explicit JsonLinesAnalytics(std::string path, std::function<std::string()> clock = {});
    ~JsonLinesAnalytics() override;
    JsonLinesAnalytics(const JsonLinesAnalytics&) = delete;
    JsonLinesAnalytics& operator=(const JsonLinesAnalytics&) = delete;

    void Report(const std::string& name, AnalyticsParameters parameters) override;
    void Send() override;

    // One event as the line Send writes (without the newline); text that is not valid UTF-8 is written
    // with replacement characters rather than refused.
    static std::string Line(const std::string& name, AnalyticsParameters parameters, const std::string& at);

    const std::string& Path() const { return path; }
    // Events reported and not yet written.
    std::size_t PendingCount() const { return pending.size(); }
    const std::vector<std::string>& Messages() const { return messages; }

private:
    std::string path;
    std::function<std::string()> clock;
    std::vector<std::string> pending; // one finished line per event, without the newline
    std::vector<std::string> messages;
    bool reportedFailure = false;
};

} // namespace cellkeep::platform
