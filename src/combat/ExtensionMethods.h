#pragma once

namespace cellkeep::platform {
class NavAgent;
}

namespace cellkeep::combat {

class ExtensionMethods {
public:
    // Length of the agent's path still to walk: the sum of the distances between its consecutive
    // corners (the first corner is where it stands); -1 while the path is pending, invalid or empty.
    static float GetPathRemainingDistance(const platform::NavAgent& agent);
};

} // namespace cellkeep::combat
