/*
 * Checks the two-way mapping between layer names and indices 0 to 31, the bit masks built from
 * names, and the errors for unknown names and bad definitions. Each test fills its own
 * PhysicsLayers, so nothing carries over between them.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/world/PhysicsLayers.h"

using cellkeep::platform::LayerMask;
using cellkeep::platform::PhysicsLayers;

TEST(PhysicsLayers, NamesMapToIndicesAndMasks) {
    PhysicsLayers layers;
    layers.Define(8, "Unit");
    layers.Define(9, "Tower");
    // "Default" is present at index 0 without a Define.
    EXPECT_EQ(layers.IndexOf("Default"), 0);
    EXPECT_EQ(layers.IndexOf("Unit"), 8);
    EXPECT_EQ(layers.NameOf(9), "Tower");
    EXPECT_EQ(layers.GetMask({"Unit"}), LayerMask{1} << 8);
    EXPECT_EQ(layers.GetMask({"Unit", "Tower"}), (LayerMask{1} << 8) | (LayerMask{1} << 9));
    EXPECT_EQ(layers.GetMask({}), 0u);
    layers.Define(31, "Last");
    // Starting from LayerMask{1} keeps a plain int from being shifted into its sign bit.
    EXPECT_EQ(layers.GetMask({"Last"}), LayerMask{1} << 31);
}

TEST(PhysicsLayers, UnknownNameIsAnErrorThatNamesIt) {
    PhysicsLayers layers;
    layers.Define(8, "Unit");
    EXPECT_FALSE(layers.Find("Units").has_value());
    try {
        layers.GetMask({"Unit", "Units"});
        FAIL() << "expected an error";
    } catch (const std::invalid_argument& error) {
        EXPECT_NE(std::string(error.what()).find("'Units'"), std::string::npos) << error.what();
        // The closing quote matters: 'Unit' can't match inside 'Units', so the message must also
        // name the defined layer.
        EXPECT_NE(std::string(error.what()).find("'Unit'"), std::string::npos) << error.what();
    }
}

TEST(PhysicsLayers, BadDefinitionsAreRejectedAndChangeNothing) {
    PhysicsLayers layers;
    layers.Define(8, "Unit");
    EXPECT_THROW(layers.Define(32, "Far"), std::invalid_argument);
    EXPECT_THROW(layers.Define(-1, "Neg"), std::invalid_argument);
    EXPECT_THROW(layers.Define(3, ""), std::invalid_argument);
    EXPECT_THROW(layers.Define(9, "Unit"), std::invalid_argument);
    EXPECT_EQ(layers.IndexOf("Unit"), 8);
    // The rejected duplicate must not have claimed index 9.
    EXPECT_EQ(layers.NameOf(9), "");
    EXPECT_EQ(layers.NameOf(40), "");
    layers.Define(8, "Enemy"); // renaming frees the old name
    EXPECT_FALSE(layers.Find("Unit").has_value());
    EXPECT_EQ(layers.IndexOf("Enemy"), 8);
}
