/*
 * Tests for the in-memory USD layer and its values. The layer tests cover how specs are created
 * under prims, properties and variants, and how the children lists record them. Other tests check
 * the layer metadata defaults, how Value holds, copies and compares nested data and time samples,
 * and how floats convert to and from halfs.
 */
#include "import/usd/layer/field_names.h"
#include "import/usd/layer/layer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvanel::import::usd {
namespace {

TEST(UsdLayer, CreatesSpecsAndKeepsChildrenInAuthoredOrder) {
  Layer layer("test.usda");
  const Path root = Path::absoluteRoot();
  // Prims at the top hang from the absolute root, and the pseudo root's child list records them.
  ASSERT_NE(layer.createPrim(root, "World", Specifier::Def, "Xform"), nullptr);
  const Path world = *Path::parse("/World");
  ASSERT_NE(layer.createPrim(world, "Zed", Specifier::Def), nullptr);
  ASSERT_NE(layer.createPrim(world, "Alpha", Specifier::Over), nullptr);
  ASSERT_NE(layer.createProperty(world, "visibility", SpecType::Attribute), nullptr);
  ASSERT_NE(layer.createProperty(world, "material:binding", SpecType::Relationship), nullptr);
  // Creating a variant also creates its variant set spec, /World{look=}, which lists "red" as a
  // variant child.
  Spec* variant = layer.createVariant(world, "look", "red");
  ASSERT_NE(variant, nullptr);
  // A variant selection path works as a parent, so prims can be authored inside the variant.
  ASSERT_NE(layer.createPrim(*Path::parse("/World{look=red}"), "Extra", Specifier::Def), nullptr);

  EXPECT_EQ(layer.pseudoRoot().tokenList(fields::kPrimChildren), std::vector<std::string>{"World"});
  const Spec* worldSpec = layer.spec(world);
  ASSERT_NE(worldSpec, nullptr);
  EXPECT_EQ(worldSpec->typeName(), "Xform");
  EXPECT_EQ(worldSpec->specifier(), Specifier::Def);
  // Names are kept in creation order, so Zed comes before Alpha even though Alpha sorts first.
  EXPECT_EQ(worldSpec->tokenList(fields::kPrimChildren),
            (std::vector<std::string>{"Zed", "Alpha"}));
  // Attributes and relationships share one property list, in the order they were created.
  EXPECT_EQ(worldSpec->tokenList(fields::kProperties),
            (std::vector<std::string>{"visibility", "material:binding"}));
  EXPECT_EQ(worldSpec->tokenList(fields::kVariantSetChildren), std::vector<std::string>{"look"});
  const Spec* set = layer.spec(*Path::parse("/World{look=}"));
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->type, SpecType::VariantSet);
  EXPECT_EQ(set->tokenList(fields::kVariantChildren), std::vector<std::string>{"red"});
  EXPECT_NE(layer.spec(*Path::parse("/World{look=red}Extra")), nullptr);

  // Creating again returns the same spec without listing it twice; a clash of kinds fails.
  EXPECT_EQ(layer.createPrim(world, "Zed", Specifier::Def), layer.spec(*Path::parse("/World/Zed")));
  EXPECT_EQ(worldSpec->tokenList(fields::kPrimChildren).size(), 2u);
  // The name exists already as an attribute, so asking for a relationship with that name gives
  // null.
  EXPECT_EQ(layer.createProperty(world, "visibility", SpecType::Relationship), nullptr);
  EXPECT_EQ(layer.createPrim(world, "bad name", Specifier::Def), nullptr);
  // The absolute root cannot own properties, and a parent that has no spec cannot own children.
  EXPECT_EQ(layer.createProperty(root, "x", SpecType::Attribute), nullptr);
  EXPECT_EQ(layer.createPrim(*Path::parse("/Missing"), "A", Specifier::Def), nullptr);
}

TEST(UsdLayer, ReadsLayerMetadataWithDefaults) {
  Layer layer;
  // Without authored metadata, the getters return Y up, 0.01 meters per unit and a null start
  // time.
  EXPECT_EQ(layer.upAxis(), "Y");
  EXPECT_EQ(layer.metersPerUnit(), 0.01);
  EXPECT_EQ(layer.startTimeCode(), nullptr);
  layer.pseudoRoot().setField(fields::kUpAxis, Token{"Z"});
  layer.pseudoRoot().setField(fields::kMetersPerUnit, 1.0);
  // Values authored on the pseudo root replace these defaults.
  layer.pseudoRoot().setField(fields::kStartTimeCode, 12.0);
  EXPECT_EQ(layer.upAxis(), "Z");
  EXPECT_EQ(layer.metersPerUnit(), 1.0);
  ASSERT_NE(layer.startTimeCode(), nullptr);
  EXPECT_EQ(*layer.startTimeCode(), 12.0);
}

TEST(UsdValue, HoldsNestedValuesAndComparesThem) {
  Dictionary inner{{"count", std::int32_t{3}}};
  Dictionary outer{{"inner", inner}, {"name", "text"}};
  const Value a = outer;
  Value b = a;
  EXPECT_EQ(a, b);
  (*b.getIf<Dictionary>())["name"] = Token{"text"};
  // The text is the same, but a Token and a std::string are different kinds of value, so the two
  // values compare unequal.
  EXPECT_NE(a, b);  // a token is not a string
  EXPECT_TRUE(a.getIf<Dictionary>()->at("name").is<std::string>());

  TimeSamples samples;
  samples.samples[1.0] = Vec3f{{1, 2, 3}};
  // A ValueBlock can be stored as a sample, and isBlock reports it.
  samples.samples[2.0] = ValueBlock{};
  const Value timed = samples;
  EXPECT_TRUE(timed.getIf<TimeSamples>()->samples.at(2.0).isBlock());
  EXPECT_TRUE(Value().isEmpty());
}

TEST(UsdValue, ConvertsHalfsExactlyAndRoundsToNearestEven) {
  struct Case {
    float value;
    std::uint16_t bits;
  };
  const Case cases[] = {
      {0.0f, 0x0000},
      {-0.0f, 0x8000},
      {1.0f, 0x3c00},
      {-2.0f, 0xc000},
      {65504.0f, 0x7bff},
      {65520.0f, 0x7c00},
      {1e10f, 0x7c00},
      {5.9604645e-8f, 0x0001},
      {6.1035156e-5f, 0x0400},
      {1.00048828125f, 0x3c00},  // halfway, rounds to even
      {1.00146484375f, 0x3c02},  // halfway, rounds up to even
      {std::numeric_limits<float>::infinity(), 0x7c00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Each float must give exactly the listed bits.
    EXPECT_EQ(floatToHalf(c.value).bits, c.bits);
  }
  // Each pattern in the loop, turned into a float and back, must keep its exact bits, so
  // conversion over that range loses nothing.
  for (std::uint32_t bits = 0; bits < 0x7c00; ++bits) {
    const Half half{static_cast<std::uint16_t>(bits)};
    ASSERT_EQ(floatToHalf(halfToFloat(half)).bits, bits);
  }
  // A NaN's bits are not compared; the value only has to come back as a NaN.
  EXPECT_TRUE(std::isnan(halfToFloat(floatToHalf(std::nanf("")))));
}

}  // namespace
}  // namespace orvanel::import::usd
