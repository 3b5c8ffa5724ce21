// Reading the text of data files: the tree it builds (order, repeated keys, the links the library's
// messages follow) and objects far larger than any the game ships.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/DataError.h"
#include "platform/core/JsonText.h"

namespace {

using cellkeep::platform::DataError;
using cellkeep::platform::Json;
using cellkeep::platform::JsonText;

std::string WideObject(int keys) {
    std::string text = "{\"final\": {";
    for (int i = 0; i < keys; ++i) {
        text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
    }
    return text + "}}";
}

} // namespace

TEST(JsonText, BuildsTheSameTreeAsTheLibrary) {
    const std::string cases[] = {
        R"({"b": 1, "a": [true, null, 2.5, -3, "x", {"c": {}}], "e": []})",
        // A repeated key keeps its first place and takes the last value.
        R"({"z": 1, "y": 2, "z": 3})",
        "[1, [2, [3, {\"d\": 18446744073709551615}]]]",
        "\"just text\"",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        const Json parsed = JsonText::Parse(text, "t.json");
        EXPECT_EQ(parsed, Json::parse(text));
        EXPECT_EQ(parsed.dump(), Json::parse(text).dump()); // the order too
    }
    // Repeated keys in an object large enough to be indexed.
    std::string text = "{";
    for (int i = 0; i < 40; ++i) {
        text += "\"k" + std::to_string(i % 20) + "\":" + std::to_string(i) + (i < 39 ? "," : "}");
    }
    EXPECT_EQ(JsonText::Parse(text, "t.json").dump(), Json::parse(text).dump());
}

TEST(JsonText, ErrorsInsideTheTreeNameTheirPath) {
    // The library's own messages walk from a value to its parents: the tree must link them.
    const Json parsed = JsonText::Parse(R"({"levels": [{"Waves": "none"}]})", "t.json");
    try {
        (void)parsed["levels"][0]["Waves"].get<int>();
        FAIL() << "a string read as a number";
    } catch (const Json::type_error& e) {
        EXPECT_NE(std::string(e.what()).find("/levels/0/Waves"), std::string::npos) << e.what();
    }
    EXPECT_THROW(JsonText::Parse(R"({"a": [1, }")", "t.json"), DataError);
}

TEST(JsonText, AnObjectOfTwoHundredThousandKeysIsReadInOnePass) {
    // Built through the ordered map's search for each key this took close to a minute.
    const Json parsed = JsonText::Parse(WideObject(200000), "recording.json");
    const Json& final = parsed["final"];
    ASSERT_EQ(final.size(), 200000u);
    EXPECT_EQ(final.begin().key(), "k0");
    EXPECT_EQ(final.items().begin().key(), "k0");
    const auto& members = final.get_ref<const Json::object_t&>();
    EXPECT_EQ(members.back().first, "k199999");
    EXPECT_EQ(members.back().second, 199999);
}
