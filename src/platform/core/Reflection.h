#pragma once
// Reflection: each component, asset and data record describes its fields and public operations once,
// next to the class. From that description the engine loads JSON, copies templates, writes snapshots
// and binds controls to operations.
//
// Sections: type information · contexts · field codecs · registration.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>

#include "platform/core/Color.h"
#include "platform/core/DataError.h"

namespace cellkeep::platform {

// Ordered, so that snapshots, traces and analytics parameters keep the order they were written in.
using Json = nlohmann::ordered_json;

class TypeInfo;
class LoadContext;
class Engine;
class SaveContext;
class CloneContext;
class Asset;
class Component;
class SceneObject;

// --- Type information ---

// Base of every component and data asset: it knows its own type.
class Reflected {
public:
    virtual ~Reflected() = default;
    virtual const TypeInfo& GetType() const = 0;
};

// One described field. The object pointer is the described type's own address (reflected classes use
// single, non-virtual inheritance, so a derived object's address serves its bases too).
struct FieldInfo {
    std::string Name;
    std::function<void(void* object, const Json& value, LoadContext& context)> Read;
    std::function<Json(const void* object, SaveContext& context)> Write;
    std::function<void(void* destination, const void* source, CloneContext& context)> Copy;
};

// A public operation that controls, scenarios and tools may call. Args holds the call's arguments
// (none, or one boolean or number).
struct OperationInfo {
    std::string Name;
    int Arity = 0;
    std::function<void(void* object, const Json& args)> Invoke;
};

enum class TypeKind { Component, Asset, Record };

class TypeInfo {
public:
    std::string Name;
    TypeKind Kind = TypeKind::Record;
    const TypeInfo* Base = nullptr;
    // Makes a default instance; empty for abstract types and records.
    std::function<std::unique_ptr<Reflected>()> Create;
    std::vector<FieldInfo> Fields;
    std::vector<OperationInfo> Operations;
    // Whether a component of this type may override OnFrame / OnFixedStep: false only when no class
    // between Component and the type declares the hook, so the scene never lists it for the step.
    bool MayHaveFrameHook = true;
    bool MayHaveFixedStepHook = true;

    // Searches this type, then its bases.
    const FieldInfo* FindField(std::string_view name) const;
    const OperationInfo* FindOperation(std::string_view name) const;
    bool IsA(const TypeInfo& other) const {
        for (const TypeInfo* t = this; t; t = t->Base) {
            if (t == &other) {
                return true;
            }
        }
        return false;
    }
    // Base fields first, then this type's, in the order described.
    void ForEachField(const std::function<void(const FieldInfo&)>& visit) const;
};

// Every described type by name; filled by static initialisers before main.
class TypeRegistry {
public:
    static TypeRegistry& Instance();
    void Add(TypeInfo& info);
    const TypeInfo* Find(std::string_view name) const;
    std::vector<const TypeInfo*> All() const;

private:
    std::map<std::string, TypeInfo*, std::less<>> types;
};

// --- Contexts ---

// What field codecs need while reading data: where they are (file and JSON path, for errors) and how
// to resolve references. Implemented by the asset database and the scene loader.
class LoadContext {
public:
    virtual ~LoadContext() = default;

    std::string File;
    std::vector<std::string> Path;

    std::string PathString() const;
    [[noreturn]] void Fail(const std::string& message) const;
    [[noreturn]] void Expected(const std::string& expected, const Json& found) const;

    // The shared instance of the named asset (loaded on first use), checked against the expected type.
    virtual Asset* ResolveAsset(const std::string& name, const TypeInfo& expected) = 0;
    // The named template, loaded on first use. Returned as an opaque pointer to keep this header free
    // of the scene types.
    virtual const void* ResolveTemplate(const std::string& name) = 0;
    // Object references are resolved once the whole tree exists: assign is called then with the
    // object at path (relative to the root of the scene or template being read), or the load fails.
    virtual void ResolveObjectLater(const std::string& path, std::function<void(SceneObject*)> assign) = 0;
    // Bit mask of the named physics layers; an unknown name fails.
    virtual uint32_t LayerBits(const std::string& layerName) = 0;
    // The engine the data is read into (its parts check what the data names, such as sprites, against
    // it).
    virtual Engine& GetEngine() const = 0;
};

// Guard that names one step of the JSON path for the duration of a scope.
class PathScope {
public:
    PathScope(LoadContext& c, std::string step) : context(c) { context.Path.push_back(std::move(step)); }
    ~PathScope() { context.Path.pop_back(); }
    PathScope(const PathScope&) = delete;
    PathScope& operator=(const PathScope&) = delete;

private:
    LoadContext& context;
};

// What codecs need while writing snapshots: names for references.
class SaveContext {
public:
    virtual ~SaveContext() = default;
    virtual std::string ObjectPath(const SceneObject* object) = 0;
};

// Template copies: maps an object of the template's own tree to its copy; objects outside the tree
// map to themselves.
class CloneContext {
public:
    virtual ~CloneContext() = default;
    virtual SceneObject* Map(SceneObject* prototypeObject) = 0;
};

// --- Field codecs ---

template <class T, class Enable = void> struct FieldCodec; // unsupported field types fail to compile

// Copying by assignment serves every value type; references override it.
template <class T> struct CopyByAssign {
    static void Copy(T& destination, const T& source, CloneContext&) { destination = source; }
};

namespace detail {
// "a number from L to H" for the whole range of a number type: what a field without bounds of its own
// accepts.
template <class T> std::string TypeRange() {
    if constexpr (std::is_integral_v<T>) {
        return "a whole number from " + std::to_string(std::numeric_limits<T>::lowest()) + " to " +
               std::to_string(std::numeric_limits<T>::max());
    } else {
        char highest[32];
        std::snprintf(highest, sizeof highest, "%g", double(std::numeric_limits<T>::max()));
        return "a number from -" + std::string(highest) + " to " + highest;
    }
}
} // namespace detail

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>>
    : CopyByAssign<T> {
    static void Read(const Json& j, T& value, LoadContext& c) {
        if (!j.is_number()) {
            c.Expected("a number", j);
        }
        if constexpr (std::is_integral_v<T>) {
            double d = j.get<double>();
            if (j.is_number_float() && std::floor(d) != d) {
                c.Expected("a whole number", j);
            }
            if (d < double(std::numeric_limits<T>::lowest()) || d > double(std::numeric_limits<T>::max())) {
                c.Expected(detail::TypeRange<T>(), j);
            }
            value = j.is_number_float() ? T(d) : j.get<T>();
        } else {
            const double d = j.get<double>();
            if (!(std::abs(d) <= double(std::numeric_limits<T>::max()))) {
                c.Expected(detail::TypeRange<T>(), j);
            }
            value = T(d);
        }
    }
    static Json Write(const T& value, SaveContext&) { return value; }
};

template <> struct FieldCodec<bool> : CopyByAssign<bool> {
    static void Read(const Json& j, bool& value, LoadContext& c) {
        if (!j.is_boolean()) {
            c.Expected("true or false", j);
        }
        value = j.get<bool>();
    }
    static Json Write(const bool& value, SaveContext&) { return value; }
};

template <> struct FieldCodec<std::string> : CopyByAssign<std::string> {
    static void Read(const Json& j, std::string& value, LoadContext& c) {
        if (!j.is_string()) {
            c.Expected("a text", j);
        }
        value = j.get<std::string>();
    }
    static Json Write(const std::string& value, SaveContext&) { return value; }
};

// Enumerations read and write by name; specialise EnumNames through CELLKEEP_ENUM_NAMES.
template <class E> struct EnumNames;

template <class E> struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> : CopyByAssign<E> {
    static void Read(const Json& j, E& value, LoadContext& c) {
        const auto& names = EnumNames<E>::Values();
        if (j.is_string()) {
            for (auto& [v, name] : names) {
                if (name == j.get<std::string>()) {
                    value = v;
                    return;
                }
            }
        }
        std::string list;
        for (auto& [v, name] : names) {
            list += (list.empty() ? "" : ", ") + std::string(name);
        }
        c.Expected("one of " + list, j);
    }
    static Json Write(const E& value, SaveContext&) {
        for (auto& [v, name] : EnumNames<E>::Values()) {
            if (v == value) {
                return std::string(name);
            }
        }
        return int(value);
    }
};

// The data name of an enumeration value (its number when it has none).
template <class E> std::string EnumName(E value) {
    for (auto& [v, name] : EnumNames<E>::Values()) {
        if (v == value) {
            return std::string(name);
        }
    }
    return std::to_string(int(value));
}

namespace detail {
template <int N> void ReadFloats(const Json& j, float* out, LoadContext& c, const char* what) {
    if (!j.is_array() || j.size() != size_t(N)) {
        c.Expected(what, j);
    }
    for (int i = 0; i < N; ++i) {
        if (!j[size_t(i)].is_number() ||
            !(std::abs(j[size_t(i)].get<double>()) <= double(std::numeric_limits<float>::max()))) {
            c.Expected(std::string(what) + " of numbers from -3.40282e+38 to 3.40282e+38", j);
        }
        out[i] = j[size_t(i)].get<float>();
    }
}
// Euler angles in degrees, applied Z, then X, then Y.
glm::quat EulerDegrees(const glm::vec3& degrees);
glm::vec3 ToEulerDegrees(const glm::quat& rotation);
} // namespace detail

template <> struct FieldCodec<glm::vec2> : CopyByAssign<glm::vec2> {
    static void Read(const Json& j, glm::vec2& v, LoadContext& c) {
        detail::ReadFloats<2>(j, &v.x, c, "[x, y]");
    }
    static Json Write(const glm::vec2& v, SaveContext&) { return Json::array({v.x, v.y}); }
};
template <> struct FieldCodec<glm::ivec2> : CopyByAssign<glm::ivec2> {
    static void Read(const Json& j, glm::ivec2& v, LoadContext& c) {
        const auto whole = [](const Json& n) {
            return n.is_number_integer() && n.get<int64_t>() >= std::numeric_limits<int>::lowest() &&
                   n.get<int64_t>() <= std::numeric_limits<int>::max();
        };
        if (!j.is_array() || j.size() != 2 || !whole(j[0]) || !whole(j[1])) {
            c.Expected("whole numbers [x, y] from " + std::to_string(std::numeric_limits<int>::lowest()) +
                           " to " + std::to_string(std::numeric_limits<int>::max()),
                       j);
        }
        v = {j[0].get<int>(), j[1].get<int>()};
    }
    static Json Write(const glm::ivec2& v, SaveContext&) { return Json::array({v.x, v.y}); }
};
template <> struct FieldCodec<glm::vec3> : CopyByAssign<glm::vec3> {
    static void Read(const Json& j, glm::vec3& v, LoadContext& c) {
        detail::ReadFloats<3>(j, &v.x, c, "[x, y, z]");
    }
    static Json Write(const glm::vec3& v, SaveContext&) { return Json::array({v.x, v.y, v.z}); }
};
template <> struct FieldCodec<glm::vec4> : CopyByAssign<glm::vec4> {
    static void Read(const Json& j, glm::vec4& v, LoadContext& c) {
        detail::ReadFloats<4>(j, &v.x, c, "[x, y, z, w]");
    }
    static Json Write(const glm::vec4& v, SaveContext&) { return Json::array({v.x, v.y, v.z, v.w}); }
};
// Rotations are written as Euler angles in degrees.
template <> struct FieldCodec<glm::quat> : CopyByAssign<glm::quat> {
    static void Read(const Json& j, glm::quat& q, LoadContext& c) {
        glm::vec3 e;
        detail::ReadFloats<3>(j, &e.x, c, "Euler angles [x, y, z] in degrees");
        q = detail::EulerDegrees(e);
    }
    static Json Write(const glm::quat& q, SaveContext&) {
        glm::vec3 e = detail::ToEulerDegrees(q);
        return Json::array({e.x, e.y, e.z});
    }
};

template <> struct FieldCodec<Color> : CopyByAssign<Color> {
    static void Read(const Json& j, Color& value, LoadContext& c);
    static Json Write(const Color& value, SaveContext&);
};

template <class T> struct FieldCodec<std::vector<T>> {
    static void Read(const Json& j, std::vector<T>& value, LoadContext& c) {
        if (!j.is_array()) {
            c.Expected("an array", j);
        }
        // Sized first and read in place: reference fields record their own address for resolution.
        value.assign(j.size(), T{});
        for (size_t i = 0; i < j.size(); ++i) {
            PathScope scope(c, "[" + std::to_string(i) + "]");
            if constexpr (std::is_same_v<T, bool>) {
                bool element = false;
                FieldCodec<bool>::Read(j[i], element, c);
                value[i] = element;
            } else {
                FieldCodec<T>::Read(j[i], value[i], c);
            }
        }
    }
    static Json Write(const std::vector<T>& value, SaveContext& s) {
        Json a = Json::array();
        for (const auto& e : value) {
            a.push_back(FieldCodec<T>::Write(e, s));
        }
        return a;
    }
    static void Copy(std::vector<T>& destination, const std::vector<T>& source, CloneContext& c) {
        destination.resize(source.size());
        for (size_t i = 0; i < source.size(); ++i) {
            if constexpr (std::is_same_v<T, bool>) {
                destination[i] = bool(source[i]);
            } else {
                FieldCodec<T>::Copy(destination[i], source[i], c);
            }
        }
    }
};

// Records: plain structs described with CELLKEEP_RECORD, read from a JSON object by field name.
template <class T, class = void> struct IsRecord : std::false_type {};
template <class T>
struct IsRecord<T, std::void_t<decltype(T::StaticType())>>
    : std::bool_constant<!std::is_base_of_v<Reflected, T>> {};

void ReadFields(const TypeInfo& type, void* object, const Json& j, LoadContext& c);
Json WriteFields(const TypeInfo& type, const void* object, SaveContext& s);
void CopyFields(const TypeInfo& type, void* destination, const void* source, CloneContext& c);

template <class T> struct FieldCodec<T, std::enable_if_t<IsRecord<T>::value>> {
    static void Read(const Json& j, T& value, LoadContext& c) { ReadFields(T::StaticType(), &value, j, c); }
    static Json Write(const T& value, SaveContext& s) { return WriteFields(T::StaticType(), &value, s); }
    static void Copy(T& destination, const T& source, CloneContext& c) {
        CopyFields(T::StaticType(), &destination, &source, c);
    }
};

// References to data assets: {"asset": "data/levels/level_01"} or null. The pointer is the one shared
// instance for that name (the asset database owns it for the whole run).
template <class T> struct FieldCodec<T*, std::enable_if_t<std::is_base_of_v<Asset, T>>> : CopyByAssign<T*> {
    static void Read(const Json& j, T*& value, LoadContext& c) {
        if (j.is_null()) {
            value = nullptr;
            return;
        }
        if (!j.is_object() || !j.contains("asset") || !j["asset"].is_string() || j.size() != 1) {
            c.Expected("{\"asset\": name} or null", j);
        }
        value = static_cast<T*>(c.ResolveAsset(j["asset"].get<std::string>(), T::StaticType()));
    }
    static Json Write(T* const& value, SaveContext&);
};

// --- Registration ---

template <class T> class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info(info) {}

    // A field read from JSON under name, copied into template copies, written into snapshots.
    template <class F> TypeBuilder& Field(std::string name, F T::*member) {
        FieldInfo f;
        f.Name = std::move(name);
        f.Read = [member](void* o, const Json& j, LoadContext& c) {
            FieldCodec<F>::Read(j, static_cast<T*>(o)->*member, c);
        };
        f.Write = [member](const void* o, SaveContext& s) {
            return Json(FieldCodec<F>::Write(static_cast<const T*>(o)->*member, s));
        };
        f.Copy = [member](void* d, const void* s, CloneContext& c) {
            FieldCodec<F>::Copy(static_cast<T*>(d)->*member, static_cast<const T*>(s)->*member, c);
        };
        info.Fields.push_back(std::move(f));
        return *this;
    }

    // A number field that must lie in [lowest, highest]: sizes, counts and delays are bounded to what
    // the game can hold, and a value outside is a DataError at the field.
    template <class F> TypeBuilder& Field(std::string name, F T::*member, F lowest, F highest) {
        static_assert(std::is_arithmetic_v<F> && !std::is_same_v<F, bool>, "a range bounds a number");
        Field(std::move(name), member);
        info.Fields.back().Read = [member, lowest, highest](void* o, const Json& j, LoadContext& c) {
            const auto outside = [&](double d) { return !(d >= double(lowest) && d <= double(highest)); };
            // Whole bounds read as whole numbers ("from 0 to 3600"), whatever the field's type.
            const auto text = [](F bound) {
                const double d = double(bound);
                return std::floor(d) == d && std::abs(d) < 1e15 ? std::to_string(int64_t(d))
                                                                : Json(bound).dump();
            };
            if (j.is_number() && outside(j.get<double>())) {
                c.Expected("a number from " + text(lowest) + " to " + text(highest), j);
            }
            F value{};
            FieldCodec<F>::Read(j, value, c);
            if (outside(double(value))) {
                c.Expected("a number from " + text(lowest) + " to " + text(highest), j);
            }
            static_cast<T*>(o)->*member = value;
        };
        return *this;
    }

    // The argument of an operation as A; a DataError at "args[0]" when it is not one.
    template <class A> static A OperationArgument(const Json& j) {
        if constexpr (std::is_same_v<A, bool>) {
            if (!j.is_boolean()) {
                throw DataError("", "args[0]", "expected true or false, found " + j.dump());
            }
            return j.get<bool>();
        } else {
            const bool whole = j.is_number_integer() || j.is_number_unsigned();
            if (!j.is_number() || (std::is_integral_v<A> && !whole)) {
                throw DataError(
                    "", "args[0]",
                    std::string(std::is_integral_v<A> ? "expected a whole number" : "expected a number") +
                        ", found " + j.dump());
            }
            const double d = j.get<double>();
            if (!(d >= double(std::numeric_limits<A>::lowest()) &&
                  d <= double(std::numeric_limits<A>::max()))) {
                throw DataError("", "args[0]", "expected " + detail::TypeRange<A>() + ", found " + j.dump());
            }
            return j.get<A>();
        }
    }

    TypeBuilder& Operation(std::string name, void (T::*op)()) {
        info.Operations.push_back(
            {std::move(name), 0, [op](void* o, const Json&) { (static_cast<T*>(o)->*op)(); }});
        return *this;
    }
    TypeBuilder& Operation(std::string name, void (T::*op)(const std::string&)) {
        info.Operations.push_back({std::move(name), 1, [op](void* o, const Json& args) {
                                       std::string a;
                                       if (args.is_array() && !args.empty() && args[0].is_string()) {
                                           a = args[0].get<std::string>();
                                       }
                                       (static_cast<T*>(o)->*op)(a);
                                   }});
        return *this;
    }
    template <class A> TypeBuilder& Operation(std::string name, void (T::*op)(A)) {
        static_assert(std::is_arithmetic_v<A>, "operations take no argument or one boolean or number");
        info.Operations.push_back({std::move(name), 1, [op](void* o, const Json& args) {
                                       A a{};
                                       if (args.is_array() && !args.empty()) {
                                           a = OperationArgument<A>(args[0]);
                                       }
                                       (static_cast<T*>(o)->*op)(a);
                                   }});
        return *this;
    }

private:
    TypeInfo& info;
};

namespace detail {
// The class that declares the member function a pointer to member names (void for other signatures).
template <class M> struct DeclaringClass { using Type = void; };
template <class C> struct DeclaringClass<void (C::*)()> { using Type = C; };
// True when T's hook is Component's own (T and the classes between declare none).
template <class M>
constexpr bool IsComponentsOwnHook = std::is_same_v<typename DeclaringClass<M>::Type, Component>;

template <class T, class Base> TypeInfo& DefineType(const char* name, TypeKind kind) {
    static TypeInfo info;
    info.Name = name;
    info.Kind = kind;
    if constexpr (!std::is_void_v<Base>) {
        info.Base = &Base::StaticType();
    }
    if constexpr (std::is_base_of_v<Reflected, T> && !std::is_abstract_v<T> &&
                  std::is_default_constructible_v<T>) {
        info.Create = [] { return std::unique_ptr<Reflected>(new T()); };
    }
    if constexpr (requires { &T::OnFrame; }) {
        info.MayHaveFrameHook = !IsComponentsOwnHook<decltype(&T::OnFrame)>;
    }
    if constexpr (requires { &T::OnFixedStep; }) {
        info.MayHaveFixedStepHook = !IsComponentsOwnHook<decltype(&T::OnFixedStep)>;
    }
    TypeBuilder<T> builder(info);
    T::Describe(builder);
    TypeRegistry::Instance().Add(info);
    return info;
}
} // namespace detail

} // namespace cellkeep::platform

// In a component's or asset's class body.
#define CELLKEEP_REFLECTED(Type)                                                                             \
public:                                                                                                      \
    static const ::cellkeep::platform::TypeInfo& StaticType();                                               \
    const ::cellkeep::platform::TypeInfo& GetType() const override {                                         \
        return StaticType();                                                                                 \
    }                                                                                                        \
    static void Describe(::cellkeep::platform::TypeBuilder<Type>& type)

// In a plain record's body (a struct nested in data, such as a wave part).
#define CELLKEEP_RECORD(Type)                                                                                \
    static const ::cellkeep::platform::TypeInfo& StaticType();                                               \
    static void Describe(::cellkeep::platform::TypeBuilder<Type>& type)

// In the .cpp, followed by the body of Describe. Base is the described base type (void for records).
#define CELLKEEP_DEFINE(Type, Base, Kind)                                                                    \
    const ::cellkeep::platform::TypeInfo& Type::StaticType() {                                               \
        static ::cellkeep::platform::TypeInfo& info = ::cellkeep::platform::detail::DefineType<Type, Base>(  \
            #Type, ::cellkeep::platform::TypeKind::Kind);                                                    \
        return info;                                                                                         \
    }                                                                                                        \
    [[maybe_unused]] static const bool cellkeepRegistered##Type = (Type::StaticType(), true);                \
    void Type::Describe([[maybe_unused]] ::cellkeep::platform::TypeBuilder<Type>& type)

#define CELLKEEP_DEFINE_COMPONENT(Type, Base) CELLKEEP_DEFINE(Type, Base, Component)
#define CELLKEEP_DEFINE_ASSET(Type, Base) CELLKEEP_DEFINE(Type, Base, Asset)
#define CELLKEEP_DEFINE_RECORD(Type) CELLKEEP_DEFINE(Type, void, Record)

// Names of an enumeration's values, for data and snapshots. At namespace scope of cellkeep or global:
//   CELLKEEP_ENUM_NAMES(LevelState, {LevelState::Init, "Init"}, {LevelState::PrePlay, "PrePlay"})
#define CELLKEEP_ENUM_NAMES(E, ...)                                                                          \
    template <> struct cellkeep::platform::EnumNames<E> {                                                    \
        static const std::vector<std::pair<E, std::string_view>>& Values() {                                 \
            static const std::vector<std::pair<E, std::string_view>> values = {__VA_ARGS__};                 \
            return values;                                                                                   \
        }                                                                                                    \
    }
