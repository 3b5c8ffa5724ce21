/*
 * Puts each event in reported for good and in pending until Send moves that batch, even an empty
 * one, into sends.
 */
#include "platform/services/RecordingAnalytics.h"

#include <utility>

namespace cellkeep::platform {

void RecordingAnalytics::Report(const std::string& name, AnalyticsParameters parameters) {
    reported.push_back({name, std::move(parameters)});
    pending.push_back(reported.back());
}

void RecordingAnalytics::Send() {
    sends.push_back(std::move(pending));
    pending.clear();
}

} // namespace cellkeep::platform
