#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace cellkeep::platform {

// The standard Penner easing curves, named as data names them ("OutQuad"). The tween engine's default is
// OutQuad.
enum class Ease : uint8_t {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InSine,
    OutSine,
    InOutSine,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

// Eased progress for a time factor t in [0, 1] (clamped to it; NaN reads as 0). Exactly 0 at t = 0 and
// exactly 1 at t = 1; Back and Elastic leave [0, 1] in between.
float Evaluate(Ease ease, float t);

// The data name of an ease, for example "InOutBack".
std::string_view EaseName(Ease ease);

// The ease whose name matches (ASCII case-insensitive), or none.
std::optional<Ease> TryEaseFromName(std::string_view name);

// As TryEaseFromName, but an unknown name throws std::invalid_argument naming the value and the valid names.
Ease EaseFromName(std::string_view name);

// Every ease name, in the order of the enumeration.
std::span<const std::string_view> EaseNames();

} // namespace cellkeep::platform
