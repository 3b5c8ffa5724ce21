#pragma once
#include <string>
#include <vector>

#include "app/LaunchOptions.h"

namespace cellkeep::platform {
class Engine;
}

namespace cellkeep::app {

// Loads every data asset, template and scene of the asset folders and checks what the game expects
// of its content: each problem is one line naming the file and the field.
class DataCheck {
public:
    // The problems found; empty when the content is sound.
    static std::vector<std::string> Run(platform::Engine& engine);
    // `cellkeep --check-data`: prints the problems; exit status 0 when there are none, 2 otherwise.
    static int Main(const LaunchOptions& options);
};

} // namespace cellkeep::app
