/*
 * Turns a scenario or recording file into a checked Scenario. Load limits the file's size, reads
 * it whole and hands the parsed JSON to Parse, which first refuses unknown keys, then reads the
 * optional settings, the start and the steps in order. Small helpers check the shapes that occur
 * in several places and take the JSON path of the value, so that an error points at it. The first
 * problem throws DataError through Bad and no partly filled Scenario is returned. Nothing is run
 * here: a step is stored as its kind plus the fields that kind uses.
 */
#include "app/Scenario.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/JsonText.h"

namespace cellkeep::app {

using platform::DataError;
using platform::Json;

namespace {
// Being marked noreturn, it lets the code after a failed check rely on the value being good
// without an else branch.
[[noreturn]] void Bad(const std::string& file, const std::string& path, const std::string& message) {
    throw DataError(file, path, message);
}

// Gives the pairs in the order the JSON object yields them. The key is added to path for errors,
// so a bad "money" entry under "progress" is reported at progress.money. Key names are not
// compared with a list here.
std::vector<std::pair<std::string, int32_t>> StoreValues(const Json& j, const std::string& file,
                                                         const std::string& path) {
    if (!j.is_object()) {
        Bad(file, path, "expected an object of progress keys and whole numbers");
    }
    std::vector<std::pair<std::string, int32_t>> values;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const Json& v = it.value();
        if (!v.is_number_integer() || v.get<int64_t>() < INT32_MIN || v.get<int64_t>() > INT32_MAX) {
            Bad(file, path + "." + it.key(),
                "expected a whole number from -2147483648 to 2147483647, found " + v.dump());
        }
        values.emplace_back(it.key(), v.get<int32_t>());
    }
    return values;
}

// The order of the tests matters: reading j[0] and j[1] is right only once j is known to be an
// array of two. A fractional type is refused even for a whole value, so [800.0, 600] fails while
// [800, 600] passes.
glm::ivec2 ScreenSize(const Json& j, const std::string& file, const std::string& path) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number_integer() || !j[1].is_number_integer() ||
        j[0].get<int64_t>() < 16 || j[1].get<int64_t>() < 16 || j[0].get<int64_t>() > 16384 ||
        j[1].get<int64_t>() > 16384) {
        Bad(file, path, "expected [width, height] in pixels, 16 to 16384, found " + j.dump());
    }
    return {j[0].get<int>(), j[1].get<int>()};
}

// A frame time in seconds: finite, in [0, 1].
double FrameTime(const Json& j, const std::string& file, const std::string& path) {
    // Written as "not at least 0" so that NaN, for which every comparison is false, is refused
    // too. Zero is accepted, so a listed frame may take no time; the run's own "dt" has a stricter
    // lower bound in Parse.
    if (!j.is_number() || !(j.get<double>() >= 0) || j.get<double>() > 1) {
        Bad(file, path, "expected a frame time in seconds from 0 to 1, found " + j.dump());
    }
    return j.get<double>();
}

// Checks the shape alone. Whether the cell lies on a board is not decided here, and negative
// coordinates pass.
glm::ivec2 Cell(const Json& j, const std::string& file, const std::string& path) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number_integer() || !j[1].is_number_integer()) {
        Bad(file, path, "expected a cell [x, y], found " + j.dump());
    }
    return {j[0].get<int>(), j[1].get<int>()};
}
} // namespace

Scenario Scenario::Load(const std::string& file) {
    std::error_code ec;
    // The size is tested before anything is read, so an oversized file does not fill memory. The
    // limit is 64 << 20, or 67108864 bytes, and a file of exactly that size passes. If the size
    // cannot be found, as for a missing file, the open below reports the problem instead.
    if (const uintmax_t bytes = std::filesystem::file_size(file, ec); !ec && bytes > MAX_FILE_BYTES) {
        Bad(file, "",
            "a file of " + std::to_string(bytes) + " bytes, more than the " + std::to_string(MAX_FILE_BYTES) +
                " a scenario or recording may hold");
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        Bad(file, "", "cannot be read");
    }
    // Read in binary mode and in one piece, so the parser sees the bytes as they are in the file.
    std::stringstream text;
    text << in.rdbuf();
    return Parse(platform::JsonText::Parse(text.str(), file), file);
}

// All top-level keys are optional, so an empty object gives a Scenario with no steps and its
// optional fields unset. The file name is used for messages and kept in File; nothing is opened
// here, so JSON built in memory can be checked as well.
Scenario Scenario::Parse(const Json& j, const std::string& file) {
    Scenario s;
    s.File = file;
    if (!j.is_object()) {
        Bad(file, "", "expected a scenario object");
    }
    static const std::vector<std::string> KEYS = {"store",  "start",  "steps",    "seed",  "dt",
                                                  "screen", "assets", "progress", "trace", "final"};
    // Unknown keys are refused up front, so a misspelled "step" is an error and not a run that
    // silently does nothing. A new top-level key must be added to KEYS and to the message below.
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (std::find(KEYS.begin(), KEYS.end(), it.key()) == KEYS.end()) {
            Bad(file, it.key(),
                "unknown key '" + it.key() +
                    "' (expected store, start, steps, seed, dt, screen, assets, progress, trace, final)");
        }
    }
    // The contains tests are needed because [] on a const JSON object requires the key to be
    // there.
    if (j.contains("store")) {
        s.Store = StoreValues(j["store"], file, "store");
    }
    if (j.contains("progress")) {
        s.Progress = StoreValues(j["progress"], file, "progress");
    }
    if (j.contains("seed")) {
        // The parser stores whole numbers without a minus sign as unsigned, so this refuses -1 and
        // 1.0 but takes the full 64-bit range. JSON built in code must hold the seed as an
        // unsigned type to pass.
        if (!j["seed"].is_number_unsigned()) {
            Bad(file, "seed",
                "expected a whole number from 0 to 18446744073709551615, found " + j["seed"].dump());
        }
        s.Seed = j["seed"].get<uint64_t>();
    }
    if (j.contains("dt")) {
        const double dt = FrameTime(j["dt"], file, "dt");
        // FrameTime has already refused values above 1, so this adds the lower bound: 0 and
        // 0.00005 pass there and fail here.
        if (dt < MIN_DT) {
            Bad(file, "dt", "expected a frame time in seconds from 0.0001 to 1, found " + j["dt"].dump());
        }
        s.Dt = dt;
    }
    if (j.contains("screen")) {
        s.Screen = ScreenSize(j["screen"], file, "screen");
    }
    if (j.contains("assets")) {
        const Json& a = j["assets"];
        if (!a.is_array()) {
            Bad(file, "assets", "expected an array of asset folders");
        }
        for (size_t i = 0; i < a.size(); ++i) {
            // An empty name is refused along with other types, and the index in the path shows
            // which entry is at fault.
            if (!a[i].is_string() || a[i].get<std::string>().empty()) {
                Bad(file, "assets[" + std::to_string(i) + "]", "expected a folder, found " + a[i].dump());
            }
            s.Assets.push_back(a[i].get<std::string>());
        }
    }
    if (j.contains("trace")) {
        const Json& t = j["trace"];
        if (!t.is_array()) {
            Bad(file, "trace", "expected an array of trace lines");
        }
        for (size_t i = 0; i < t.size(); ++i) {
            // Only the frame number is checked; the rest of a line is kept as it stands. An empty
            // array is valid and stays distinct from an absent trace, which leaves Trace null.
            if (!t[i].is_object() || !t[i].contains("frame") || !t[i]["frame"].is_number_unsigned()) {
                Bad(file, "trace[" + std::to_string(i) + "]",
                    "expected a trace line with its frame, found " + t[i].dump());
            }
        }
        s.Trace = t;
    }
    if (j.contains("final")) {
        if (!j["final"].is_object()) {
            Bad(file, "final", "expected the final snapshot object");
        }
        s.Final = j["final"];
    }
    if (j.contains("start")) {
        const Json& start = j["start"];
        // The size test makes the two forms exclusive: an object with both "level" and "scene"
        // falls through to the error. Without "start", neither StartLevel nor StartScene is set.
        if (start.is_object() && start.size() == 1 && start.contains("level") &&
            start["level"].is_number_integer()) {
            // Shown as given when it is no level number at all (read as an int it would wrap).
            const Json& level = start["level"];
            // Unsigned and signed values are compared in their own type, before narrowing.
            // 4294967297 would become 1 as a 32-bit int; here it is above 2147483647 and refused.
            // Negative levels within the int range pass this check.
            if (level.is_number_unsigned() ? level.get<uint64_t>() > uint64_t(INT32_MAX)
                                           : level.get<int64_t>() < INT32_MIN) {
                Bad(file, "start.level", level.dump() + " is not a level");
            }
            s.StartLevel = level.get<int>();
        } else if (start.is_object() && start.size() == 1 && start.contains("scene") &&
                   start["scene"].is_string()) {
            s.StartScene = start["scene"].get<std::string>();
        } else {
            Bad(file, "start", "expected {\"level\": N} or {\"scene\": name}, found " + start.dump());
        }
    }
    if (j.contains("steps")) {
        if (!j["steps"].is_array()) {
            Bad(file, "steps", "expected an array of steps");
        }
        const Json& steps = j["steps"];
        for (size_t i = 0; i < steps.size(); ++i) {
            // Built for each step and kept in it, so that later failures can name the same place,
            // such as steps[3].
            const std::string path = "steps[" + std::to_string(i) + "]";
            const Json& st = steps[i];
            if (!st.is_object() || st.empty()) {
                Bad(file, path, "expected a step object, found " + st.dump());
            }
            Step step{};
            step.Path = path;
            // The first key of this chain that the step has decides its kind; "args", "screen" and
            // "frame" are read as details of a call or pointer step. A new kind needs a branch
            // here, a StepKind and a place in the message at the end.
            if (st.contains("wait")) {
                // Both bounds are negated comparisons, which refuse NaN as well. 0 and 86400
                // themselves are allowed.
                if (!st["wait"].is_number() || !(st["wait"].get<double>() >= 0) ||
                    !(st["wait"].get<double>() <= MAX_WAIT_SECONDS)) {
                    Bad(file, path + ".wait",
                        "expected seconds from 0 to " + std::to_string(int(MAX_WAIT_SECONDS)) + ", found " +
                            st["wait"].dump());
                }
                step.Kind = StepKind::Wait;
                step.Seconds = st["wait"].get<double>();
            } else if (st.contains("call")) {
                const Json& c = st["call"];
                // The dot is the one thing checked about the name; whether the component and its
                // operation exist is not looked up here.
                if (!c.is_string() || c.get<std::string>().find('.') == std::string::npos) {
                    Bad(file, path + ".call", "expected \"Component.Operation\", found " + c.dump());
                }
                step.Kind = StepKind::Call;
                step.Target = c.get<std::string>();
                // Absent arguments become an empty array, so Args is an array for a call step in
                // either case.
                step.Args = st.contains("args") ? st["args"] : Json::array();
                if (!step.Args.is_array()) {
                    Bad(file, path + ".args", "expected an array");
                }
            } else if (st.contains("click")) {
                if (!st["click"].is_string()) {
                    Bad(file, path + ".click", "expected an object path, found " + st["click"].dump());
                }
                step.Kind = StepKind::Click;
                step.Target = st["click"].get<std::string>();
            } else if (st.contains("drag")) {
                const Json& d = st["drag"];
                if (!d.is_array() || d.size() != 2) {
                    Bad(file, path + ".drag", "expected [[x, y], [x, y]], found " + d.dump());
                }
                step.Kind = StepKind::Drag;
                // The cells are checked one at a time, so an error names the end of the drag at
                // fault, as in steps[2].drag[1].
                step.FromCell = Cell(d[0], file, path + ".drag[0]");
                step.ToCell = Cell(d[1], file, path + ".drag[1]");
            } else if (st.contains("pointer")) {
                const Json& p = st["pointer"];
                // A value that is not a string becomes an empty action, which matches none of the
                // four names and so gets the same error.
                const std::string action = p.is_string() ? p.get<std::string>() : "";
                if (action != "press" && action != "move" && action != "release" && action != "click") {
                    Bad(file, path + ".pointer", "expected press, move, release or click, found " + p.dump());
                }
                // Without "frame" the step keeps RunsFrame's default of true. The recorder writes
                // false, since it records frames as steps of their own.
                if (st.contains("frame")) {
                    if (!st["frame"].is_boolean()) {
                        Bad(file, path + ".frame", "expected true or false, found " + st["frame"].dump());
                    }
                    step.RunsFrame = st["frame"].get<bool>();
                }
                // A missing "screen" is replaced by null, which fails the array test and is
                // reported as "found null". The conditional yields a temporary whose life the
                // reference extends, so sc stays valid to the end of the branch.
                const Json& sc = st.contains("screen") ? st["screen"] : Json();
                if (!sc.is_array() || sc.size() != 2 || !sc[0].is_number() || !sc[1].is_number()) {
                    Bad(file, path + ".screen", "expected [x, y] in pixels, found " + sc.dump());
                }
                step.Kind = StepKind::Pointer;
                step.PointerAction = action;
                step.Screen = {sc[0].get<float>(), sc[1].get<float>()};
            } else if (st.contains("frames")) {
                const Json& f = st["frames"];
                step.Kind = StepKind::Frames;
                // The count is compared as unsigned before it is stored signed, so a huge number
                // cannot turn negative and slip under the limit. 5184000 passes and 5184001 fails.
                // A negative or fractional number is neither unsigned nor an array and reaches the
                // last error.
                if (f.is_number_unsigned()) {
                    if (f.get<uint64_t>() > uint64_t(MAX_RUN_FRAMES)) {
                        Bad(file, path + ".frames",
                            "expected a number of frames from 0 to " + std::to_string(MAX_RUN_FRAMES) +
                                ", found " + f.dump());
                    }
                    step.FrameCount = f.get<int64_t>();
                } else if (f.is_array()) {
                    for (size_t k = 0; k < f.size(); ++k) {
                        // Times are read one by one and keep their order; an empty list is valid
                        // and gives a step with no frame times and a FrameCount of 0.
                        step.FrameTimes.push_back(
                            FrameTime(f[k], file, path + ".frames[" + std::to_string(k) + "]"));
                    }
                } else {
                    Bad(file, path + ".frames",
                        "expected a number of frames or a list of frame times, found " + f.dump());
                }
            } else if (st.contains("switch")) {
                const Json& v = st["switch"];
                // A value of another type is unequal to both strings, so this also guarantees that
                // the get below finds a string.
                if (v != "sound" && v != "music") {
                    Bad(file, path + ".switch", "expected sound or music, found " + v.dump());
                }
                step.Kind = StepKind::Switch;
                step.Target = v.get<std::string>();
            } else if (st.contains("sound")) {
                if (!st["sound"].is_string() || st["sound"].get<std::string>().empty()) {
                    Bad(file, path + ".sound", "expected a sound's name, found " + st["sound"].dump());
                }
                step.Kind = StepKind::Sound;
                step.Target = st["sound"].get<std::string>();
            } else if (st.contains("resize")) {
                step.Kind = StepKind::Resize;
                // Goes through the same check as the top-level "screen", so a resize obeys the
                // same limits of 16 to 16384.
                step.Size = ScreenSize(st["resize"], file, path + ".resize");
            } else if (st.contains("snapshot")) {
                if (!st["snapshot"].is_string()) {
                    Bad(file, path + ".snapshot", "expected a name, found " + st["snapshot"].dump());
                }
                step.Kind = StepKind::Snapshot;
                step.Target = st["snapshot"].get<std::string>();
            } else {
                Bad(file, path,
                    "unknown step " + st.dump() +
                        " (expected wait, call, click, drag, pointer, snapshot, frames, switch, sound, "
                        "resize)");
            }
            // Reached only by a step that passed its checks, since Bad throws, so Steps keeps the
            // file's order and its indexes match the paths.
            s.Steps.push_back(std::move(step));
        }
    }
    return s;
}

} // namespace cellkeep::app
