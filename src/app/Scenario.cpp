#include "app/Scenario.h"

#include <fstream>
#include <sstream>

#include "platform/JsonText.h"

namespace cellkeep::app {

using platform::DataError;
using platform::Json;

namespace {
[[noreturn]] void Bad(const std::string& file, const std::string& path, const std::string& message) {
    throw DataError(file, path, message);
}

glm::ivec2 Cell(const Json& j, const std::string& file, const std::string& path) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number_integer() || !j[1].is_number_integer()) {
        Bad(file, path, "expected a cell [x, y], found " + j.dump());
    }
    return {j[0].get<int>(), j[1].get<int>()};
}
} // namespace

Scenario Scenario::Load(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        Bad(file, "", "cannot be read");
    }
    std::stringstream text;
    text << in.rdbuf();
    return Parse(platform::JsonText::Parse(text.str(), file), file);
}

Scenario Scenario::Parse(const Json& j, const std::string& file) {
    Scenario s;
    s.File = file;
    if (!j.is_object()) {
        Bad(file, "", "expected a scenario object");
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() != "store" && it.key() != "start" && it.key() != "steps") {
            Bad(file, it.key(), "unknown key '" + it.key() + "' (expected store, start, steps)");
        }
    }
    if (j.contains("store")) {
        if (!j["store"].is_object()) {
            Bad(file, "store", "expected an object of progress keys and whole numbers");
        }
        for (auto it = j["store"].begin(); it != j["store"].end(); ++it) {
            const Json& v = it.value();
            if (!v.is_number_integer() || v.get<int64_t>() < INT32_MIN || v.get<int64_t>() > INT32_MAX) {
                Bad(file, "store." + it.key(), "expected a 32-bit whole number, found " + v.dump());
            }
            s.Store.emplace_back(it.key(), v.get<int32_t>());
        }
    }
    if (j.contains("start")) {
        const Json& start = j["start"];
        if (start.is_object() && start.size() == 1 && start.contains("level") &&
            start["level"].is_number_integer()) {
            s.StartLevel = start["level"].get<int>();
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
            const std::string path = "steps[" + std::to_string(i) + "]";
            const Json& st = steps[i];
            if (!st.is_object() || st.empty()) {
                Bad(file, path, "expected a step object, found " + st.dump());
            }
            Step step{};
            step.Path = path;
            if (st.contains("wait")) {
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
                if (!c.is_string() || c.get<std::string>().find('.') == std::string::npos) {
                    Bad(file, path + ".call", "expected \"Component.Operation\", found " + c.dump());
                }
                step.Kind = StepKind::Call;
                step.Target = c.get<std::string>();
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
                step.FromCell = Cell(d[0], file, path + ".drag[0]");
                step.ToCell = Cell(d[1], file, path + ".drag[1]");
            } else if (st.contains("pointer")) {
                const Json& p = st["pointer"];
                const std::string action = p.is_string() ? p.get<std::string>() : "";
                if (action != "press" && action != "move" && action != "release") {
                    Bad(file, path + ".pointer", "expected press, move or release, found " + p.dump());
                }
                const Json& sc = st.contains("screen") ? st["screen"] : Json();
                if (!sc.is_array() || sc.size() != 2 || !sc[0].is_number() || !sc[1].is_number()) {
                    Bad(file, path + ".screen", "expected [x, y] in pixels, found " + sc.dump());
                }
                step.Kind = StepKind::Pointer;
                step.PointerAction = action;
                step.Screen = {sc[0].get<float>(), sc[1].get<float>()};
            } else if (st.contains("snapshot")) {
                if (!st["snapshot"].is_string()) {
                    Bad(file, path + ".snapshot", "expected a name, found " + st["snapshot"].dump());
                }
                step.Kind = StepKind::Snapshot;
                step.Target = st["snapshot"].get<std::string>();
            } else {
                Bad(file, path,
                    "unknown step " + st.dump() + " (expected wait, call, click, drag, pointer, snapshot)");
            }
            s.Steps.push_back(std::move(step));
        }
    }
    return s;
}

} // namespace cellkeep::app
