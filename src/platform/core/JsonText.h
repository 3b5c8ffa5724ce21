#pragma once
#include <string>

#include "platform/core/Reflection.h"

namespace cellkeep::platform {

// Parses the text of a data file (an asset, a scene, a scenario). Every fault is a DataError naming
// the file and, where the parser got to one, the JSON path: bad syntax (with line and column), a
// number beyond the range of a double ("1e400"), and nesting deeper than MAX_DEPTH arrays and
// objects, which would otherwise exhaust the stack of the code that walks the tree; and a text (or key)
// longer than MAX_TEXT_BYTES, more than any name or label needs, which would cost the code that
// shows or lays it out without bound.
class JsonText {
public:
    static constexpr int MAX_DEPTH = 128;
    static constexpr size_t MAX_TEXT_BYTES = 65536;

    static Json Parse(const std::string& text, const std::string& file);
};

} // namespace cellkeep::platform
