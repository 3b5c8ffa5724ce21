/*
 * Delivers integer changes by comparison: each poll reads the live holders and calls back where
 * the value differs from the last one delivered, so setting a value calls nobody by itself.
 */
#include "platform/core/ObservableInt.h"

#include <algorithm>

namespace cellkeep::platform {

ObservationPoller::ObservationId ObservationPoller::Observe(ObservableInt& holder, const Lifetime& owner,
                                                            std::function<void(int32_t)> callback) {
    const int32_t current = holder.Value();
    observations.push_back(
        Observation{++lastId, &holder, holder.HolderLifetime().Watch(), owner.Watch(), current, callback});
    // Taken before the callback runs, because the callback may call Observe and advance lastId.
    const ObservationId id = lastId;
    callback(current);
    return id;
}

void ObservationPoller::Stop(ObservationId id) {
    for (auto& o : observations) {
        if (o.Id == id) {
            // Only marked here; erasing would shift the entries under a Poll whose callback called
            // Stop.
            o.Stopped = true;
        }
    }
}

bool ObservationPoller::Dead(const Observation& o) const {
    return o.Stopped || o.HolderLife.Expired() || o.OwnerLife.Expired();
}

void ObservationPoller::Poll() {
    polling = true;
    const size_t count = observations.size();
    for (size_t i = 0; i < count; ++i) {
        // Checked before Holder is dereferenced, as that raw pointer may dangle once the holder's
        // lifetime has expired.
        if (Dead(observations[i])) {
            continue;
        }
        const int32_t value = observations[i].Holder->Value();
        if (value == observations[i].LastDelivered) {
            continue;
        }
        // Recorded before the callback, so if 5 is delivered and the callback sets 6, the next
        // poll delivers 6.
        observations[i].LastDelivered = value;
        auto callback = observations[i].Callback; // the list may grow inside the callback
        callback(value);
    }
    polling = false;
    std::erase_if(observations, [this](const Observation& o) { return Dead(o); });
}

} // namespace cellkeep::platform
