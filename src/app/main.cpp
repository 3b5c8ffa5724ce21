#include <cstdio>

#include "app/DataCheck.h"
#include "app/DesktopRunner.h"
#include "app/HeadlessRunner.h"
#include "app/LaunchOptions.h"

int main(int argc, char** argv) {
    using cellkeep::app::LaunchOptions;
    LaunchOptions options;
    if (auto error = LaunchOptions::Parse(argc, argv, options)) {
        std::fprintf(stderr, "cellkeep: %s\n%s", error->c_str(), LaunchOptions::Usage());
        return 2;
    }
    if (options.Help) {
        std::fputs(LaunchOptions::Usage(), stdout);
        return 0;
    }
    if (options.Version) {
        std::puts("cellkeep " CELLKEEP_VERSION);
        return 0;
    }
    if (options.CheckData) {
        return cellkeep::app::DataCheck::Main(options);
    }
    if (options.Headless) {
        return cellkeep::app::HeadlessRunner(options).Run();
    }
    return cellkeep::app::DesktopRunner(options).Run();
}
