#include <cstdio>

#include "app/DataCheck.h"
#include "app/DesktopRunner.h"
#include "app/HeadlessRunner.h"
#include "app/LaunchOptions.h"
#ifdef __EMSCRIPTEN__
#include <string>

#include "app/WebPage.h"
#endif

int main(int argc, char** argv) {
    using cellkeep::app::LaunchOptions;
    LaunchOptions options;
    if (auto error = LaunchOptions::Parse(argc, argv, options)) {
        std::fprintf(stderr, "cellkeep: %s; see cellkeep --help\n", error->c_str());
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
#ifdef __EMSCRIPTEN__
        std::fputs("cellkeep: the data check is not part of the web build\n", stderr);
        return 2;
#else
        return cellkeep::app::DataCheck::Main(options);
#endif
    }
#ifdef __EMSCRIPTEN__
    // The browser passes no options; leaving these two modes out keeps their code out of the wasm.
    if (options.Headless || options.BenchFrames) {
        std::fputs("cellkeep: the headless and bench modes are not part of the web build\n", stderr);
        return 2;
    }
#endif
    if (options.Headless) {
        return cellkeep::app::HeadlessRunner(options).Run();
    }
#ifdef __EMSCRIPTEN__
    // The browser runs the frames after main has handed over; the runner must outlive this call.
    static cellkeep::app::DesktopRunner runner(options);
    const int status = runner.Run();
    if (status != 0) {
        cellkeep::app::WebPage::Fail("the game stopped (status " + std::to_string(status) + ")");
    }
    return status;
#else
    return cellkeep::app::DesktopRunner(options).Run();
#endif
}
