/*
 * Emits a trace line for each store write, analytics report, vibration and sound, and makes the
 * same call on the wrapped service. The store is written before its line is emitted; the others
 * emit first.
 */
#include "app/TracingServices.h"

namespace cellkeep::app {

using platform::Json;

void TracingStore::Write(const std::string& key, int32_t value) {
    inner->Write(key, value);
    trace.Emit("store", Json{{"key", key}, {"value", value}});
}

void TracingAnalytics::Report(const std::string& name, platform::AnalyticsParameters parameters) {
    // Spares building the JSON when the trace is not enabled.
    if (trace.Enabled()) {
        Json params = Json::object();
        for (const auto& p : parameters) {
            if (auto* i = std::get_if<int32_t>(&p.Value)) {
                params[p.Name] = *i;
            } else {
                params[p.Name] = std::get<std::string>(p.Value);
            }
        }
        trace.Emit("analytics", Json{{"name", name}, {"params", params}});
    }
    // Moved only now, after the trace has read the parameters.
    inner->Report(name, std::move(parameters));
}

void TracingHaptics::Vibrate(int milliseconds) {
    trace.Emit("haptic", Json{{"ms", milliseconds}});
    inner->Vibrate(milliseconds);
}

void TracingHaptics::VibratePattern(std::vector<int> offOnMilliseconds) {
    trace.Emit("haptic", Json{{"pattern", offOnMilliseconds}});
    inner->VibratePattern(std::move(offOnMilliseconds));
}

void TracingAudio::Play(std::string_view name) {
    trace.Emit("sound", Json{{"name", std::string(name)}});
    inner->Play(name);
}

} // namespace cellkeep::app
