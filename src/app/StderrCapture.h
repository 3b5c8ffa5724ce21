#pragma once
#include <string>

namespace cellkeep::app {

// Holds back what the process writes to standard error while it lives (libraries' probes: SDL's
// video drivers, ALSA looking for a sound card), so that a start that works prints nothing. Text()
// gives what was held back, for the caller to show when the step it guarded failed. Not nested; a
// no-op where standard error cannot be redirected.
class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Ends the capture (standard error is restored) and returns what was written meanwhile.
    std::string Text();

private:
#ifndef __EMSCRIPTEN__ // a browser's standard error is the console: nothing to hold back
    int savedFd = -1;
    int captureFd = -1;
#endif
};

} // namespace cellkeep::app
