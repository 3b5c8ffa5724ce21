#pragma once
#include <functional>
#include <string>

#include "platform/core/Reflection.h"

namespace cellkeep::platform {

class GameClock;

// Game events for tools and tests, as JSON lines: {"t": game seconds, "frame": n, "ev": name, ...}.
// Emitting costs nothing but a check while no sink is attached.
class Trace {
public:
    explicit Trace(const GameClock& clock) : clock(clock) {}
    bool Enabled() const { return static_cast<bool>(Sink); }
    // fields must be a JSON object; its members follow "t", "frame" and "ev" in order.
    void Emit(const std::string& event, const Json& fields = Json::object());
    std::function<void(const Json&)> Sink;

private:
    const GameClock& clock;
};

} // namespace cellkeep::platform
