#pragma once
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/core/Lifetime.h"

namespace cellkeep::platform {

// Identifies one subscription to one event; 0 is never issued.
using SubscriptionId = uint64_t;

// A list of callbacks raised synchronously. Raising works on a snapshot of the list, so a callback may
// subscribe or unsubscribe (itself or others) while the event is raised: a callback removed during
// the raise is not called afterwards; one added during the raise is first called at the next raise.
// A subscription bound to an owner's Lifetime ends when the owner ends.
template <class... Args> class Event {
public:
    SubscriptionId Subscribe(std::function<void(Args...)> callback) {
        return Add(std::move(callback), LifetimeWatch());
    }
    // The subscription ends with owner (for example the subscribing component).
    SubscriptionId Subscribe(const Lifetime& owner, std::function<void(Args...)> callback) {
        return Add(std::move(callback), owner.Watch());
    }
    // Removes a subscription; an unknown or already removed id does nothing.
    void Unsubscribe(SubscriptionId id) {
        for (auto& e : entries) {
            if (e.Id == id) {
                e.Removed = true;
            }
        }
        Compact();
    }
    void Raise(Args... args) {
        if (entries.empty()) {
            return;
        }
        ++raising;
        const size_t count = entries.size();
        for (size_t i = 0; i < count; ++i) {
            // Index, not reference: a callback may append and reallocate.
            if (entries[i].Removed || (!entries[i].Owner.Unbound() && entries[i].Owner.Expired())) {
                entries[i].Removed = true;
                continue;
            }
            auto callback = entries[i].Callback; // a copy stays valid if the callback removes itself
            callback(args...);
        }
        --raising;
        Compact();
    }
    size_t Count() const {
        size_t n = 0;
        for (auto& e : entries) {
            n += !e.Removed && (e.Owner.Unbound() || !e.Owner.Expired());
        }
        return n;
    }
    void Clear() {
        for (auto& e : entries) {
            e.Removed = true;
        }
        Compact();
    }

private:
    struct Entry {
        SubscriptionId Id;
        std::function<void(Args...)> Callback;
        LifetimeWatch Owner;
        bool Removed = false;
    };
    SubscriptionId Add(std::function<void(Args...)> callback, LifetimeWatch owner) {
        entries.push_back(Entry{++lastId, std::move(callback), owner});
        return lastId;
    }
    void Compact() {
        if (raising == 0) {
            std::erase_if(entries, [](const Entry& e) { return e.Removed; });
        }
    }
    std::vector<Entry> entries;
    SubscriptionId lastId = 0;
    int raising = 0;
};

} // namespace cellkeep::platform
