#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/Lifetime.h"

namespace cellkeep::platform {

class ObservableInt;

// Delivers changes of ObservableInt values once per frame. The engine owns one and polls it in the
// frame after the routines resume.
class ObservationPoller {
public:
    using ObservationId = uint64_t;
    // Registers an observation; delivers holder's current value at once, inside this call.
    // It ends when the holder or the owner ends, or on Stop.
    ObservationId Observe(ObservableInt& holder, const Lifetime& owner,
                          std::function<void(int32_t)> callback);
    // Ends an observation; an unknown id does nothing.
    void Stop(ObservationId id);
    // Delivers, for each live observation, the holder's value when it differs from the last one
    // delivered. Observations added during the poll are polled from the next poll on.
    void Poll();
    size_t Count() const { return observations.size(); }

private:
    struct Observation {
        ObservationId Id;
        ObservableInt* Holder;
        LifetimeWatch HolderLife;
        LifetimeWatch OwnerLife;
        int32_t LastDelivered;
        std::function<void(int32_t)> Callback;
        bool Stopped = false;
    };
    bool Dead(const Observation& o) const;
    std::vector<Observation> observations;
    ObservationId lastId = 0;
    bool polling = false;
};

// An integer holder whose changes are observed through an ObservationPoller: several sets within one
// frame arrive as one delivery of the latest value; setting it back to the delivered value delivers
// nothing.
class ObservableInt {
public:
    explicit ObservableInt(int32_t value = 0) : value(value) {}
    int32_t Value() const { return value; }
    void SetValue(int32_t newValue) { value = newValue; }
    const Lifetime& HolderLifetime() const { return lifetime; }

private:
    int32_t value;
    Lifetime lifetime;
};

} // namespace cellkeep::platform
