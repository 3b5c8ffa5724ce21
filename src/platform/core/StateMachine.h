#pragma once
#include <functional>
#include <map>
#include <optional>

#include "platform/core/Event.h"

namespace cellkeep::platform {

// A finite-state machine over an enumeration, with per-state enter and per-frame handlers fixed at
// construction, a change event, and a driver whose Update slot dispatches to the current state's
// per-frame handler. No state has an exit handler.
template <class State> class StateMachine {
public:
    struct Handlers {
        std::function<void()> Enter;
        std::function<void()> Update;
    };
    struct DriverRecord {
        // Per-frame slot: runs the current state's per-frame handler, if it has one.
        std::function<void()> Update;
    };

    explicit StateMachine(std::map<State, Handlers> handlers) : handlers(std::move(handlers)) {
        Driver.Update = [this] {
            if (!current) {
                return;
            }
            auto it = this->handlers.find(*current);
            if (it != this->handlers.end() && it->second.Update) {
                it->second.Update();
            }
        };
    }
    StateMachine(const StateMachine&) = delete;
    StateMachine& operator=(const StateMachine&) = delete;

    // None until the first change.
    std::optional<State> Current() const { return current; }
    bool Is(State s) const { return current && *current == s; }

    // Ignored for the current state. Otherwise, inside this call: the state changes, its enter handler
    // runs to completion, then OnChange is raised with the state current after the enter handler.
    void ChangeState(State next) {
        if (current && *current == next) {
            return;
        }
        current = next;
        auto it = handlers.find(next);
        if (it != handlers.end() && it->second.Enter) {
            it->second.Enter();
        }
        OnChange.Raise(*current);
    }

    Event<State> OnChange;
    DriverRecord Driver;

private:
    std::map<State, Handlers> handlers;
    std::optional<State> current;
};

} // namespace cellkeep::platform
