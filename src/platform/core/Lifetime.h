#pragma once
#include <memory>

namespace cellkeep::platform {

// A liveness token: the owner holds a Lifetime; observers keep a LifetimeWatch and see it expire
// when the owner ends (a component is removed, an observable holder is destroyed). Copying a
// Lifetime makes a new, independent token.
class LifetimeWatch {
public:
    LifetimeWatch() = default;
    bool Expired() const { return token.expired(); }
    // True when this watch was never bound to an owner.
    bool Unbound() const { return !bound; }

private:
    friend class Lifetime;
    explicit LifetimeWatch(const std::shared_ptr<const int>& t) : token(t), bound(true) {}
    std::weak_ptr<const int> token;
    bool bound = false;
};

class Lifetime {
public:
    Lifetime() : token(std::make_shared<const int>(0)) {}
    Lifetime(const Lifetime&) : Lifetime() {}
    Lifetime& operator=(const Lifetime&) { return *this; }
    LifetimeWatch Watch() const { return LifetimeWatch(token); }
    // Ends the token early: every watch reads expired from now on; a later End does nothing.
    void End() { token.reset(); }
    bool Ended() const { return token == nullptr; }

private:
    std::shared_ptr<const int> token;
};

} // namespace cellkeep::platform
