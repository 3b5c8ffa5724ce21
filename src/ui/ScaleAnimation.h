#pragma once
#include "platform/core/Component.h"
#include "platform/motion/Ease.h"

namespace cellkeep::ui {

// Entrance effect: every time its object is shown, scales the object uniformly to 1 over duration
// seconds with ease, from zero when isFromZero, else from its present scale.
class ScaleAnimation : public platform::Component {
    CELLKEEP_REFLECTED(ScaleAnimation);

public:
    void OnEnabled() override;

    float duration = 0.0f; // seconds
    platform::Ease ease = platform::Ease::OutQuad;
    bool isFromZero = false;
};

} // namespace cellkeep::ui

// Easing curves in data by name ("OutBack"); an unknown name is bad data listing the valid ones.
template <>
struct cellkeep::platform::FieldCodec<cellkeep::platform::Ease>
    : cellkeep::platform::CopyByAssign<cellkeep::platform::Ease> {
    static void Read(const Json& j, Ease& value, LoadContext& c);
    static Json Write(const Ease& value, SaveContext&) { return std::string(EaseName(value)); }
};
