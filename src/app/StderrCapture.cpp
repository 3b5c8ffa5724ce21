/*
 * Points standard error's descriptor at an unnamed temporary file and later back again, which also
 * catches output that bypasses stdio; a savedFd of 0 or more marks a running capture.
 */
#include "app/StderrCapture.h"

#include <cstdio>

#ifndef __EMSCRIPTEN__
#include <unistd.h>
#endif

namespace cellkeep::app {

StderrCapture::StderrCapture() {
#ifndef __EMSCRIPTEN__
    std::FILE* file = std::tmpfile();
    if (!file) {
        return;
    }
    // Text buffered before the capture goes to the real standard error, not into the file.
    std::fflush(stderr);
    captureFd = dup(fileno(file));
    std::fclose(file); // the file lives on through captureFd, and goes with it
    savedFd = dup(STDERR_FILENO);
    if (captureFd < 0 || savedFd < 0 || dup2(captureFd, STDERR_FILENO) < 0) {
        if (savedFd >= 0) {
            close(savedFd);
        }
        if (captureFd >= 0) {
            close(captureFd);
        }
        // With savedFd at -1, Text() returns empty and leaves standard error alone.
        savedFd = captureFd = -1;
    }
#endif
}

StderrCapture::~StderrCapture() {
    Text();
}

std::string StderrCapture::Text() {
    std::string text;
#ifndef __EMSCRIPTEN__
    if (savedFd < 0) {
        return text;
    }
    std::fflush(stderr);
    dup2(savedFd, STDERR_FILENO);
    close(savedFd);
    savedFd = -1;
    // At most 64 KiB: a library that writes more says nothing more useful.
    char buffer[4096];
    for (off_t at = 0; text.size() < 65536;) {
        // Writing moved the shared file offset to the end, so reads give their own position, from
        // 0.
        const ssize_t n = pread(captureFd, buffer, sizeof buffer, at);
        if (n <= 0) {
            break;
        }
        text.append(buffer, size_t(n));
        at += n;
    }
    close(captureFd);
    captureFd = -1;
#endif
    return text;
}

} // namespace cellkeep::app
