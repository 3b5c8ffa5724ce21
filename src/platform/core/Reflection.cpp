/*
 * Carries the run-time half of reflection: type descriptions are looked up by name, and their
 * per-field functions then load, write or copy an object known only by address. Loading walks the
 * JSON keys and finds a field for each, while writing and copying walk the described fields, bases
 * first. The load context keeps a stack of path steps as reading descends, and a failure turns
 * that stack into the location in the DataError it throws.
 */
#include "platform/core/Reflection.h"

#include <cstdio>

#include "platform/core/Math.h"

namespace cellkeep::platform {

// The nearest type wins: a field described again in a derived type hides the base's. The result
// points into Fields, so adding fields to that type later may leave it dangling.
const FieldInfo* TypeInfo::FindField(std::string_view name) const {
    for (const TypeInfo* t = this; t; t = t->Base) {
        for (const auto& f : t->Fields) {
            if (f.Name == name) {
                return &f;
            }
        }
    }
    return nullptr;
}

const OperationInfo* TypeInfo::FindOperation(std::string_view name) const {
    for (const TypeInfo* t = this; t; t = t->Base) {
        for (const auto& o : t->Operations) {
            if (o.Name == name) {
                return &o;
            }
        }
    }
    return nullptr;
}

void TypeInfo::ForEachField(const std::function<void(const FieldInfo&)>& visit) const {
    if (Base) {
        Base->ForEachField(visit);
    }
    for (const auto& f : Fields) {
        visit(f);
    }
}

// Built on first call, so registrations made by static initialisers in other source files find it
// ready whatever order they run in.
TypeRegistry& TypeRegistry::Instance() {
    static TypeRegistry registry;
    return registry;
}

void TypeRegistry::Add(TypeInfo& info) {
    // Keeps the address, so info must outlive the registry's use. A second type of the same name
    // replaces the first.
    types[info.Name] = &info;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
    auto it = types.find(name);
    return it == types.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::All() const {
    std::vector<const TypeInfo*> all;
    for (auto& [name, info] : types) {
        all.push_back(info);
    }
    return all;
}

std::string LoadContext::PathString() const {
    std::string s;
    for (const auto& step : Path) {
        // Index steps attach without a dot: "components", "[0]", "range" gives
        // components[0].range.
        if (!s.empty() && step.front() != '[') {
            s += '.';
        }
        s += step;
    }
    return s;
}

void LoadContext::Fail(const std::string& message) const {
    throw DataError(File, PathString(), message);
}

namespace {

// The start of value's compact JSON text: out grows until it holds more than most bytes (or the
// whole text), so that showing the start of a large tree costs no more than the start.
void AppendStart(const Json& value, std::size_t most, std::string& out) {
    if (out.size() > most) {
        return;
    }
    if (value.is_object() || value.is_array()) {
        const bool object = value.is_object();
        out += object ? '{' : '[';
        bool first = true;
        for (auto it = value.begin(); it != value.end() && out.size() <= most; ++it) {
            out += first ? "" : ",";
            first = false;
            if (object) {
                // Wrapping the key as a JSON value gets it quoted, escaped and shortened like
                // other text.
                AppendStart(Json(it.key()), most, out);
                out += ':';
            }
            AppendStart(it.value(), most, out);
        }
        out += object ? '}' : ']';
    } else if (value.is_string() && value.get_ref<const std::string&>().size() > most) {
        // A long text: only its start, cut where a UTF-8 sequence begins.
        const std::string& text = value.get_ref<const std::string&>();
        std::size_t end = most;
        // Bytes of the form 10xxxxxx continue a character, so the cut moves back to that
        // character's first byte; dump throws on a broken sequence.
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
            --end;
        }
        out += Json(text.substr(0, end)).dump();
    } else {
        out += value.dump();
    }
}

} // namespace

void LoadContext::Expected(const std::string& expected, const Json& found) const {
    std::string shown;
    AppendStart(found, 60, shown);
    if (shown.size() > 60) {
        // 57 characters and the dots make 60 again.
        shown = shown.substr(0, 57) + "...";
    }
    Fail("expected " + expected + ", found " + shown);
}

void FieldCodec<Color>::Read(const Json& j, Color& value, LoadContext& c) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        unsigned r = 0, g = 0, b = 0, a = 255;
        int n = 0;
        // %n is not counted in sscanf's result, and it tells where matching stopped. "#11223g"
        // still yields three numbers, but n is 6, so it is refused.
        bool ok =
            (s.size() == 7 && std::sscanf(s.c_str(), "#%02x%02x%02x%n", &r, &g, &b, &n) == 3 && n == 7) ||
            (s.size() == 9 && std::sscanf(s.c_str(), "#%02x%02x%02x%02x%n", &r, &g, &b, &a, &n) == 4 &&
             n == 9);
        if (!ok) {
            c.Expected("a colour \"#rrggbb\" or \"#rrggbbaa\"", j);
        }
        value = Color{r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
        return;
    }
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        // Alpha stays 1 when only three channels are given.
        float v[4] = {1, 1, 1, 1};
        for (size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number()) {
                c.Expected("a colour [r, g, b(, a)] of numbers in [0, 1]", j);
            }
            v[i] = j[i].get<float>();
            if (v[i] < 0 || v[i] > 1) {
                c.Expected("colour channels in [0, 1]", j);
            }
        }
        value = Color{v[0], v[1], v[2], v[3]};
        return;
    }
    c.Expected("a colour \"#rrggbb\" or [r, g, b(, a)]", j);
}

Json FieldCodec<Color>::Write(const Color& value, SaveContext&) {
    return Json::array({value.R, value.G, value.B, value.A});
}

// Fields that j does not name keep their current values. A failure part way leaves the fields
// already read changed.
void ReadFields(const TypeInfo& type, void* object, const Json& j, LoadContext& c) {
    if (!j.is_object()) {
        c.Expected("an object of " + type.Name, j);
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        // The key names the component's type, so a field described as "type" would not be loaded.
        if (it.key() == "type") {
            continue;
        }
        const FieldInfo* field = type.FindField(it.key());
        if (!field) {
            // Adds the unknown key to the path before Fail builds its message.
            PathScope scope(c, it.key());
            c.Fail("unknown field '" + it.key() + "' of " + type.Name);
        }
        PathScope scope(c, it.key());
        field->Read(object, it.value(), c);
    }
}

Json WriteFields(const TypeInfo& type, const void* object, SaveContext& s) {
    Json j = Json::object();
    // A field name repeated in a derived type keeps the base's position but ends with the derived
    // value.
    type.ForEachField([&](const FieldInfo& f) { j[f.Name] = f.Write(object, s); });
    return j;
}

void CopyFields(const TypeInfo& type, void* destination, const void* source, CloneContext& c) {
    type.ForEachField([&](const FieldInfo& f) { f.Copy(destination, source, c); });
}

namespace detail {

// Must stay the inverse of ToEulerDegrees: the rotation codec reads with one and writes with the
// other.
glm::quat EulerDegrees(const glm::vec3& degrees) {
    return Euler(degrees);
}

glm::vec3 ToEulerDegrees(const glm::quat& rotation) {
    return EulerAngles(rotation);
}

} // namespace detail

} // namespace cellkeep::platform
