#pragma once
#include <algorithm>

namespace cellkeep::app {

// The rows [Top, Bottom) of an image that changed since the last look; none when Bottom <= Top. An
// atlas that fills from the top sends the driver only these rows.
struct ChangedRows {
    int Top = 0, Bottom = 0;

    bool Empty() const { return Bottom <= Top; }
    void Add(int top, int bottom) {
        if (bottom <= top) {
            return;
        }
        Top = Empty() ? top : std::min(Top, top);
        Bottom = Empty() ? bottom : std::max(Bottom, bottom);
    }
};

} // namespace cellkeep::app
