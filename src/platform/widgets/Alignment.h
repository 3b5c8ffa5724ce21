#pragma once
#include <glm/vec2.hpp>

#include "platform/core/Reflection.h"

namespace cellkeep::platform {

// Where content sits inside a rectangle: text in its label, children in a row layout.
enum class Alignment {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

// The alignment as fractions of the free space: x 0 = left, 1 = right; y 0 = bottom, 1 = top.
inline glm::vec2 AlignmentFactor(Alignment a) {
    const int i = int(a);
    return {0.5f * float(i % 3), 1.0f - 0.5f * float(i / 3)};
}

} // namespace cellkeep::platform

CELLKEEP_ENUM_NAMES(cellkeep::platform::Alignment, {cellkeep::platform::Alignment::UpperLeft, "UpperLeft"},
                    {cellkeep::platform::Alignment::UpperCenter, "UpperCenter"},
                    {cellkeep::platform::Alignment::UpperRight, "UpperRight"},
                    {cellkeep::platform::Alignment::MiddleLeft, "MiddleLeft"},
                    {cellkeep::platform::Alignment::MiddleCenter, "MiddleCenter"},
                    {cellkeep::platform::Alignment::MiddleRight, "MiddleRight"},
                    {cellkeep::platform::Alignment::LowerLeft, "LowerLeft"},
                    {cellkeep::platform::Alignment::LowerCenter, "LowerCenter"},
                    {cellkeep::platform::Alignment::LowerRight, "LowerRight"});
