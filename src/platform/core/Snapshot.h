#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Reflection.h"

namespace cellkeep::platform {

class Engine;

// Builds snapshot lines for tools and tests. Each layer contributes the parts it knows (the level's
// state and money, the towers, the interface...) by registering a contributor at start-up; the
// contributors run in registration order and add members to the snapshot object. Nothing that
// follows wall time belongs in a snapshot.
class Snapshot {
public:
    using Contributor = std::function<void(Engine& engine, Json& snapshot)>;
    // Registers a contributor; returns true so it can initialise a static.
    static bool Register(std::string name, Contributor contributor);
    // {"scene": name, ...every contributor's members}.
    static Json Take(Engine& engine);
    // Every described field of a reflected object, as JSON.
    static Json Fields(const Reflected& object);

private:
    static std::vector<std::pair<std::string, Contributor>>& Contributors();
};

} // namespace cellkeep::platform
