#pragma once
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace cellkeep::platform {

// A parameter value: a 32-bit integer or a text.
using AnalyticsValue = std::variant<int32_t, std::string>;

struct AnalyticsParameter {
    std::string Name;
    AnalyticsValue Value;

    bool operator==(const AnalyticsParameter&) const = default;
};

// Parameters in the order the caller gave them.
using AnalyticsParameters = std::vector<AnalyticsParameter>;

struct AnalyticsEvent {
    std::string Name;
    AnalyticsParameters Parameters;

    // The value of the first parameter called name, or null; valid while the event is unchanged.
    const AnalyticsValue* Find(const std::string& name) const;
    bool operator==(const AnalyticsEvent&) const = default;
};

// Where the game reports what the player did. Events are buffered by Report and leave only on Send.
class AnalyticsService {
public:
    virtual ~AnalyticsService() = default;
    // Buffers one event; names are lower case with underscores ("level_finish").
    virtual void Report(const std::string& name, AnalyticsParameters parameters) = 0;
    // Sends every buffered event, oldest first; events that cannot be sent stay buffered.
    virtual void Send() = 0;
};

} // namespace cellkeep::platform
