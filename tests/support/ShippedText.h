// Shipped asset files as text, for tests that lay a changed copy of one over the shipped content.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace cellkeep::test {

// The text of a shipped asset file (relativePath under assets/), or "" when it cannot be read.
inline std::string ShippedText(const std::string& relativePath) {
    std::ifstream in(std::string(CELLKEEP_SOURCE_ASSETS) + "/" + relativePath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The shipped file's text with its first occurrence of from replaced by to; a test failure when from
// is not in it (the text then comes back unchanged).
inline std::string ShippedTextWith(const std::string& relativePath, const std::string& from,
                                   const std::string& to) {
    std::string text = ShippedText(relativePath);
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << relativePath << ": " << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

} // namespace cellkeep::test
