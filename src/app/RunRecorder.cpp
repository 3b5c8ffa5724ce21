/*
 * Keeps a run's input in memory as scenario steps and writes it out with the run's settings, trace
 * lines and final snapshot. Begin fills the header; after that inputs go through Input and frame
 * times gather in pendingFrames until the next input turns them into "frames" steps, which keeps
 * the two in order. Both paths ask EndsHere first, so a recording that has reached its size takes
 * nothing more. Document assembles the parts without changing them, Format lays them out as text
 * and Save puts that text in place through a temporary file.
 */
#include "app/RunRecorder.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include "data/SaveDataManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Snapshot.h"
#include "platform/core/Trace.h"

namespace cellkeep::app {

using platform::Json;

namespace {
// The progress keys a recording carries: every key the game stores.
constexpr const char* PROGRESS_KEYS[] = {
    data::SaveDataManager::LEVEL,        data::SaveDataManager::LEVEL_LOOP,
    data::SaveDataManager::MONEY,        data::SaveDataManager::UPGRADE_DAMAGE,
    data::SaveDataManager::UPGRADE_LUCK, data::SaveDataManager::UPGRADE_INCOME,
    data::SaveDataManager::SOUND,        data::SaveDataManager::MUSIC,
    data::SaveDataManager::VIBRATION,
};

Json Point(glm::vec2 p) {
    return Json::array({p.x, p.y});
}

// As text: a name that is not valid UTF-8 (an asset folder's, given on the command line) is written
// with replacement characters rather than stopping the recording.
std::string Text(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// What a frame adds to the recording's text at most: a frame time in a list.
constexpr size_t FRAME_BYTES = 22;
} // namespace

// Folders are made absolute against the current directory and cleaned as text: "../art" given in
// /a/b becomes /a/art. When the absolute path cannot be found, the folder is kept as given.
RunRecorder::Settings RunRecorder::Settings::Of(const LaunchOptions& options) {
    Settings settings;
    settings.Seed = options.Seed;
    settings.Dt = options.Dt;
    for (const auto& dir : options.AssetDirs) {
        std::error_code ec;
        const auto absolute = std::filesystem::absolute(dir, ec);
        settings.Assets.push_back(ec ? dir : absolute.lexically_normal().string());
    }
    return settings;
}

RunRecorder::RunRecorder(platform::Engine& e, size_t maxBytes) : engine(e), maxBytes(maxBytes) {
    engine.SetInputObserver(this);
}

RunRecorder::~RunRecorder() {
    // The engine and the trace's sink both hold a pointer to this recorder, so both are cleared
    // before it goes. The engine, and a trace that is followed, must therefore outlive the
    // recorder.
    engine.SetInputObserver(nullptr);
    if (trace) {
        trace->Sink = nullptr;
    }
}

void RunRecorder::Begin(const Settings& settings, Json start,
                        const std::vector<std::pair<std::string, int32_t>>& storeWrites) {
    // FlushFrames compares frame times with this value, so it has to be set before frames are
    // written as steps.
    defaultDt = settings.Dt;
    header = Json::object();
    header["seed"] = settings.Seed;
    header["dt"] = settings.Dt;
    const glm::ivec2 screen = engine.ScreenSize();
    header["screen"] = Json::array({screen.x, screen.y});
    header["assets"] = settings.Assets;
    Json progress = Json::object();
    for (const char* key : PROGRESS_KEYS) {
        // A key the store lacks is left out rather than recorded as 0, so a replay can tell the
        // two apart.
        if (engine.Store().Contains(key)) {
            progress[key] = engine.Store().Read(key, 0);
        }
    }
    header["progress"] = progress;
    if (!storeWrites.empty()) {
        Json store = Json::object();
        for (const auto& [key, value] : storeWrites) {
            store[key] = value;
        }
        header["store"] = store;
    }
    header["start"] = std::move(start);
}

void RunRecorder::FollowTrace(platform::Trace& t) {
    // The old sink is moved into the new one's capture before the assignment replaces it, so the
    // chain does not call itself.
    trace = &t;
    // The sink already there (a trace file, the page's console) keeps getting every line.
    trace->Sink = [this, previous = std::move(t.Sink)](const Json& line) {
        TraceLine(line);
        if (previous) {
            previous(line);
        }
    };
}

void RunRecorder::TraceLine(const Json& line) {
    if (stopped) {
        return;
    }
    traceLines.push_back(Text(line));
    // The 4 bytes are what Format puts around a list entry: two spaces before it, a comma and a
    // line break after it.
    bytes += traceLines.back().size() + 4;
}

// --- Inputs ---

bool RunRecorder::EndsHere() {
    // Trace lines add to bytes without a check of their own, so the total may pass maxBytes before
    // the next frame or input ends the recording here.
    if (stopped || bytes < maxBytes) {
        return stopped;
    }
    // The flag and the snapshot are set before the notice goes out, so a callback that saves at
    // once writes the ended recording.
    stopped = true;
    stoppedFinal = FinalSnapshot(engine);
    const std::string notice = "the recording reached its largest size (" + std::to_string(maxBytes >> 20) +
                               " MiB) at frame " + std::to_string(engine.GetClock().Frame()) +
                               " and ends there";
    if (OnStopped) {
        OnStopped(notice);
    }
    return true;
}

void RunRecorder::Input(Json step) {
    if (EndsHere()) {
        return;
    }
    bytes += Text(step).size() + 4;
    // Frames that ran before this input must become steps ahead of it, or a replay would feed the
    // input too early.
    if (!pendingFrames.empty()) {
        FlushFrames(steps, pendingFrames);
        pendingFrames.clear();
    }
    steps.push_back(std::move(step));
    // Cleared for whatever step was just added; PointerMoved sets it again after its own.
    lastStepIsMove = false;
}

void RunRecorder::Pointer(const char* action, glm::vec2 screen) {
    Input(Json{{"pointer", action}, {"screen", Point(screen)}, {"frame", false}});
}

void RunRecorder::PointerPressed(glm::vec2 screen) {
    Pointer("press", screen);
}

void RunRecorder::PointerMoved(glm::vec2 screen) {
    // Moves between two frames with nothing else between them: only the last one counts.
    if (lastStepIsMove && pendingFrames.empty() && !stopped) {
        steps.back()["screen"] = Point(screen);
        return;
    }
    Pointer("move", screen);
    lastStepIsMove = true;
}

void RunRecorder::PointerReleased(glm::vec2 screen) {
    Pointer("release", screen);
}

void RunRecorder::ClickedAt(glm::vec2 screen) {
    Pointer("click", screen);
}

void RunRecorder::FrameStarting(double dt) {
    if (EndsHere()) {
        return;
    }
    bytes += FRAME_BYTES;
    // The time is kept unformatted; grouping into steps waits for the next input or for Document.
    pendingFrames.push_back(dt);
    ++frameCount;
}

void RunRecorder::Switched(const std::string& key) {
    Input(Json{{"switch", key}});
}

void RunRecorder::SoundPlayed(const std::string& name) {
    Input(Json{{"sound", name}});
}

void RunRecorder::Resized(glm::ivec2 size) {
    Input(Json{{"resize", Json::array({size.x, size.y})}});
}

void RunRecorder::Called(const std::string& target, const Json& args) {
    Json step{{"call", target}};
    // Empty arguments are left out; Scenario::Parse reads a call without "args" as one with an
    // empty array.
    if (!args.empty()) {
        step["args"] = args;
    }
    Input(std::move(step));
}

void RunRecorder::SnapshotTaken(const std::string& name) {
    Input(Json{{"snapshot", name}});
}

// --- Writing ---

void RunRecorder::FlushFrames(std::vector<Json>& out, const std::vector<double>& frames) const {
    size_t i = 0;
    while (i < frames.size()) {
        size_t j = i;
        // Exact equality is meant: a time that differs in the last bit goes into a list, so the
        // replay gets the same value.
        if (frames[i] == defaultDt) {
            while (j < frames.size() && frames[j] == defaultDt) {
                ++j;
            }
            out.push_back(Json{{"frames", j - i}});
        } else {
            while (j < frames.size() && frames[j] != defaultDt) {
                ++j;
            }
            out.push_back(Json{{"frames", std::vector<double>(frames.begin() + std::ptrdiff_t(i),
                                                              frames.begin() + std::ptrdiff_t(j))}});
        }
        i = j;
    }
}

Json RunRecorder::Document() const {
    Json doc = header;
    // The pending frames are flushed into a copy, so the recorder can go on after a save without
    // writing them twice.
    std::vector<Json> all = steps;
    FlushFrames(all, pendingFrames);
    doc["steps"] = Json(std::move(all));
    std::vector<Json> lines;
    lines.reserve(traceLines.size());
    for (const std::string& text : traceLines) {
        lines.push_back(Json::parse(text));
    }
    doc["trace"] = Json(std::move(lines));
    doc["final"] = stopped ? stoppedFinal : FinalSnapshot(engine);
    return doc;
}

Json RunRecorder::FinalSnapshot(platform::Engine& engine) {
    Json final = Json::object();
    // Rounded to millionths of a second: 1.23456789 becomes 1.234568.
    final["t"] = std::round(engine.GetClock().Time() * 1e6) / 1e6;
    final["frame"] = engine.GetClock().Frame();
    Json body = platform::Snapshot::Take(engine);
    for (auto it = body.begin(); it != body.end(); ++it) {
        final[it.key()] = it.value();
    }
    return final;
}

std::string RunRecorder::Format(const Json& doc) {
    std::string text = "{\n";
    bool first = true;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        text += first ? "" : ",\n";
        first = false;
        text += Text(Json(it.key())) + ": ";
        // Empty lists take the other branch and come out as [].
        if (it.value().is_array() && (it.key() == "steps" || it.key() == "trace") && !it.value().empty()) {
            text += "[\n";
            for (size_t i = 0; i < it.value().size(); ++i) {
                text += "  " + Text(it.value()[i]) + (i + 1 < it.value().size() ? ",\n" : "\n");
            }
            text += "]";
        } else {
            text += Text(it.value());
        }
    }
    text += "\n}\n";
    return text;
}

std::optional<std::string> RunRecorder::Save(const std::string& file) const {
    const std::string text = Format(Document());
    const std::filesystem::path path(file);
    std::filesystem::path temporary = path;
    temporary += ".part";
    // The temporary file is made new, never opened through a link at its name (a .part left by an
    // earlier save is removed first: removing a link leaves what it points at alone).
    ::unlink(temporary.c_str());
    const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    bool written = out >= 0;
    // A write may take part of the text: if 4096 of 10000 bytes go out, the next call asks for the
    // remaining 5904. An interrupted call is repeated from the same place.
    for (size_t done = 0; written && done < text.size();) {
        const ssize_t n = ::write(out, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        written = n > 0;
        done += written ? size_t(n) : 0;
    }
    // Read before close, which may change errno.
    const std::string cause = written ? "" : std::strerror(errno);
    if (out >= 0) {
        written = ::close(out) == 0 && written;
    }
    if (!written) {
        ::unlink(temporary.c_str());
        return "cannot write the recording " + file + (cause.empty() ? "" : ": " + cause);
    }
    std::error_code ec;
    // The temporary name lies in the same folder, so this is a rename within one file system, and
    // on POSIX it replaces an existing file in one step.
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return "cannot write the recording " + file + ": " + ec.message();
    }
    return std::nullopt;
}

} // namespace cellkeep::app
