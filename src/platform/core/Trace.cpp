#include "platform/core/Trace.h"

#include <cmath>

#include "platform/core/GameClock.h"

namespace cellkeep::platform {

void Trace::Emit(const std::string& event, const Json& fields) {
    if (!Sink) {
        return;
    }
    Json line = Json::object();
    // Microsecond rounding keeps the clock readable and identical across runs.
    line["t"] = std::round(clock.Time() * 1e6) / 1e6;
    line["frame"] = clock.Frame();
    line["ev"] = event;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        line[it.key()] = it.value();
    }
    Sink(line);
}

} // namespace cellkeep::platform
