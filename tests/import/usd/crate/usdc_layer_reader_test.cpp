// Synthetic crate files written by the test support's crate writer: the same layer in every
// file layout from 0.0.1 on, and one attribute per kind of packed value.
#include "import/usd/crate/usdc_layer_reader.h"
#include "import/usd/crate/detail/budgeted_layer_read.h"
#include "import/usd/crate/usdc_read_error.h"
#include "import/usd/layer/field_names.h"
#include "support/usdc_mesh_file.h"
#include "support/usdc_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace orvanel::import::usd {
namespace {

using testing::UsdcWriter;
using Type = UsdcWriter::Type;

// The test path texts are all valid, so the parsed result is dereferenced without a check.
Path path(std::string_view text) {
  return *Path::parse(text);
}

// Yields the attribute's default value, or null when either the spec or its default field is
// missing.
const Value* defaultOf(const Layer& layer, std::string_view attribute) {
  const Spec* spec = layer.spec(path(attribute));
  return spec != nullptr ? spec->field(fields::kDefault) : nullptr;
}

// Every layout writes the same mesh content and must read back as the same layer, so a difference
// in any checked field points at that layout's own decoding.
TEST(UsdcLayerReaderTest, ReadsTheSameLayerInEveryFileLayout) {
  testing::UsdcMeshContent mesh;
  mesh.points = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1};
  mesh.faceVertexCounts = {3, 4};
  // Long enough for the integer coding (from 16 values on).
  mesh.faceVertexIndices.resize(40);
  // Counts up from -5, giving -5 to 34, so the coded integers include negative values and cross
  // zero.
  std::iota(mesh.faceVertexIndices.begin(), mesh.faceVertexIndices.end(), -5);
  mesh.upAxis = "Z";
  // The layouts differ in: path headers and specs that begin with padding (0.0.1), list-op
  // fields (0.2.0), compressed structural sections (0.4.0), dropped array rank and coded integer
  // arrays (0.5.0), coded float arrays (0.6.0), 64-bit array sizes (0.7.0), payload layer
  // offsets (0.8.0).
  const std::pair<std::uint8_t, std::uint8_t> versions[] = {
      {0, 1}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}, {10, 0}};
  // Eleven layouts are read; SCOPED_TRACE puts the version, for example 0.5.0, in any failure
  // message.
  for (const auto& [minor, patch] : versions) {
    SCOPED_TRACE("0." + std::to_string(minor) + "." + std::to_string(patch));
    const Layer layer = readUsdcLayer(testing::writeUsdcMeshFile(mesh, minor, patch), "m.usdc");
    EXPECT_EQ(layer.upAxis(), "Z");
    EXPECT_EQ(layer.metersPerUnit(), 0.01);
    EXPECT_EQ(layer.defaultPrim(), "World");
    EXPECT_EQ(layer.pseudoRoot().tokenList(fields::kPrimChildren),
              std::vector<std::string>{"World"});
    const Spec* meshSpec = layer.spec(path("/World/Mesh"));
    ASSERT_NE(meshSpec, nullptr);
    EXPECT_EQ(meshSpec->typeName(), "Mesh");
    EXPECT_EQ(meshSpec->specifier(), Specifier::Def);
    EXPECT_EQ(layer.spec(path("/World/Mesh.points"))->type, SpecType::Attribute);
    // The fifteen floats given above read back as five Vec3f points, the last being (0, 0, 1).
    const auto* points = defaultOf(layer, "/World/Mesh.points")->getIf<std::vector<Vec3f>>();
    ASSERT_NE(points, nullptr);
    ASSERT_EQ(points->size(), 5u);
    EXPECT_EQ((*points)[4], (Vec3f{{0, 0, 1}}));
    EXPECT_EQ(*defaultOf(layer, "/World/Mesh.faceVertexCounts"), Value(mesh.faceVertexCounts));
    EXPECT_EQ(*defaultOf(layer, "/World/Mesh.faceVertexIndices"), Value(mesh.faceVertexIndices));
    EXPECT_EQ(layer.specCount(), 6u);
  }
}

// One field to write and then check: rep is the 64-bit value representation the writer made, and
// an empty expected value means the field must be missing after the read.
struct ValueCase {
  std::string name;
  std::uint64_t rep;
  Value expected;
};

// Inlined floats carry their raw 32-bit pattern in the representation's payload.
std::uint32_t floatBits(float value) {
  return std::bit_cast<std::uint32_t>(value);
}

TEST(UsdcLayerReaderTest, UnpacksEveryKindOfValue) {
  UsdcWriter writer;
  const std::uint32_t prim = writer.childPath(UsdcWriter::rootPath, "P");
  const std::uint32_t other = writer.childPath(UsdcWriter::rootPath, "Other");
  std::vector<ValueCase> cases;

  cases.push_back({"inlinedFloat", UsdcWriter::inlined(Type::Float, floatBits(0.25f)), 0.25f});
  // The type says Double but the payload holds float bits; -1.5 is exact as a float, and the
  // reader must give back the double -1.5.
  cases.push_back({"doubleAsFloat", UsdcWriter::inlined(Type::Double, floatBits(-1.5f)), -1.5});
  cases.push_back({"outOfLineDouble", writer.doubleValue(0.1), 0.1});
  // The payload holds -7 as its 32-bit two's-complement pattern, and the reader must give it back
  // signed.
  cases.push_back(
      {"int", UsdcWriter::inlined(Type::Int, static_cast<std::uint32_t>(-7)), std::int32_t{-7}});
  cases.push_back({"bool", UsdcWriter::inlined(Type::Bool, 1), true});
  cases.push_back({"half", UsdcWriter::inlined(Type::Half, 0x3C00), Half{0x3C00}});
  cases.push_back({"token", writer.tokenValue("vertex"), Token{"vertex"}});
  cases.push_back({"string", UsdcWriter::inlined(Type::String, writer.string("a \"b\"")),
                   std::string("a \"b\"")});
  cases.push_back({"asset", UsdcWriter::inlined(Type::AssetPath, writer.token("./t.png")),
                   AssetPath{"./t.png"}});
  // Small integral vectors and diagonal matrices are inlined a byte per component.
  cases.push_back({"inlinedVec3f", UsdcWriter::inlined(Type::Vec3f, 0x03FE01), Vec3f{{1, -2, 3}}});
  Matrix4d identity;
  for (int i = 0; i < 4; ++i)
    identity.at(i, i) = 1;
  // Four bytes of 1 fill the diagonal; the other entries must match the ones the identity above
  // keeps from its default.
  cases.push_back({"identity", UsdcWriter::inlined(Type::Matrix4d, 0x01010101), identity});
  const double m[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  Matrix4d full;
  std::copy(std::begin(m), std::end(m), full.values.begin());
  // A full, non-diagonal matrix goes through writer.matrix4d and is compared in the order values
  // holds it, 1 to 16.
  cases.push_back({"matrix", writer.matrix4d(m), full});
  {
    // The write position is taken first, so the quaternion's representation points at the four
    // floats appended next.
    const std::uint64_t at = writer.offset();
    for (const float component : {0.5f, 0.25f, 0.125f, 2.0f})
      writer.appendPod(component);
    // Stored imaginary first, real last.
    cases.push_back({"quat", UsdcWriter::rep(Type::Quatf, false, false, false, at),
                     Quatf{2.0f, {0.5f, 0.25f, 0.125f}}});
  }
  cases.push_back({"block", UsdcWriter::inlined(Type::ValueBlock, 0), ValueBlock{}});
  cases.push_back({"uniform", UsdcWriter::inlined(Type::Variability, 1), Variability::Uniform});
  // With the first flag set and an offset of zero, the value must read as an empty float array.
  cases.push_back(
      {"emptyArray", UsdcWriter::rep(Type::Float, true, false, false, 0), std::vector<float>{}});

  std::vector<float> integral(20), tabled(20);
  for (int i = 0; i < 20; ++i) {
    // Squares minus 50 run from -50 (i = 0) to 311 (i = 19), all whole numbers, for the 'i'
    // coding.
    integral[static_cast<std::size_t>(i)] = static_cast<float>(i * i - 50);
    // Only two distinct values, 0.5 where i is a multiple of 3 and -0.75 elsewhere, for the 't'
    // coding.
    tabled[static_cast<std::size_t>(i)] = i % 3 == 0 ? 0.5f : -0.75f;
  }
  cases.push_back({"floatsCodedAsIntegers", writer.codedFloatArray(integral, 'i'), integral});
  cases.push_back({"floatsThroughATable", writer.codedFloatArray(tabled, 't'), tabled});
  // The same values stored uncoded, so the coded and plain reads are checked against one
  // expectation.
  cases.push_back({"plainFloats", writer.floatArray(tabled), tabled});

  // The inner dictionary is written first, and its representation is then used as the value of
  // "inner" in the outer one.
  const std::uint64_t inner =
      writer.dictionary({{"n", UsdcWriter::inlined(Type::Int, 5)}, {"s", writer.tokenValue("x")}});
  Dictionary expectedInner{{"n", std::int32_t{5}}, {"s", Token{"x"}}};
  cases.push_back({"dictionary",
                   writer.dictionary({{"inner", inner}, {"f", writer.doubleValue(2.5)}}),
                   Dictionary{{"inner", expectedInner}, {"f", 2.5}}});
  TimeSamples samples;
  // The sample at 24 is a ValueBlock, so a time must be able to map to a block as well as to a
  // number.
  samples.samples = {{1.0, 1.0f}, {24.0, ValueBlock{}}};
  cases.push_back(
      {"timeSamples",
       writer.timeSamples({1.0, 24.0}, {UsdcWriter::inlined(Type::Float, floatBits(1.0f)),
                                        UsdcWriter::inlined(Type::ValueBlock, 0)}),
       samples});
  PathListOp targets;
  targets.isExplicit = true;
  targets.explicitItems = {path("/Other")};
  // other is the index of the /Other path, so the explicit target must read back as that path.
  cases.push_back({"targets", writer.pathListOpExplicit({other}), targets});
  ReferenceListOp references;
  references.prependedItems = {Reference{"./b.usda", path("/Other"), {}, {}}};
  cases.push_back({"references", writer.prependedReferences({{"./b.usda", other}}), references});
  // A type the layer cannot hold leaves the field out.
  cases.push_back(
      {"spline", UsdcWriter::rep(static_cast<Type>(59), false, false, false, 88), Value{}});

  // Field names are the case names, which the check loop below looks up again.
  std::vector<std::pair<std::string, std::uint64_t>> fieldList;
  for (const ValueCase& c : cases)
    fieldList.emplace_back(c.name, c.rep);
  writer.addSpec(prim, UsdcWriter::PrimSpec, fieldList);
  writer.addSpec(other, UsdcWriter::PrimSpec, {});
  const Layer layer = readUsdcLayer(writer.finish(), "values.usdc");

  const Spec* spec = layer.spec(path("/P"));
  ASSERT_NE(spec, nullptr);
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Value* value = spec->field(c.name);
    // An empty expected value marks a field the reader must leave out, so finding any value fails
    // that case.
    if (c.expected.isEmpty()) {
      EXPECT_EQ(value, nullptr);
    } else {
      ASSERT_NE(value, nullptr);
      EXPECT_EQ(*value, c.expected);
    }
  }
}

// One empty dictionary wrapped in 100 more gives 101 levels, past the 64-level limit named in the
// error.
TEST(UsdcLayerReaderTest, LimitsHowDeeplyValuesNest) {
  UsdcWriter writer;
  std::uint64_t nested = writer.dictionary({});
  for (int depth = 0; depth < 100; ++depth)
    nested = writer.dictionary({{"d", nested}});
  writer.addSpec(UsdcWriter::rootPath, UsdcWriter::PseudoRootSpec, {{"customLayerData", nested}});
  try {
    readUsdcLayer(writer.finish(), "deep.usdc");
    // Reaching this line means the deep value was accepted, which counts as a failure.
    FAIL() << "no error";
  } catch (const detail::UsdcReadError& error) {
    EXPECT_EQ(error.description(),
              "The USD crate file \"deep.usdc\" cannot be read: its values nest deeper than 64 "
              "levels.");
  }
}

TEST(UsdcLayerReaderTest, ChargesSharedValuesForEveryUse) {
  // One array shared by many specs copies into far more memory than the file holds; each copy
  // counts against the budget, not just the first decoding.
  UsdcWriter writer;
  // 65,536 floats, which is 256 KiB at four bytes each; forty specs sharing it make about 10 MiB
  // of copies.
  const std::vector<float> big(1 << 16, 1.0f);
  const std::uint64_t shared = writer.floatArray(big);
  const std::uint32_t prim = writer.childPath(UsdcWriter::rootPath, "P");
  for (int i = 0; i < 40; ++i) {
    const std::uint32_t attribute = writer.propertyPath(prim, "a" + std::to_string(i));
    writer.addSpec(attribute, UsdcWriter::AttributeSpec, {{"default", shared}});
  }
  const auto file = writer.finish();
  // Reads the same file with a given budget, so the two calls below differ only in the allowance.
  const auto read = [&](std::uint64_t budget) {
    return detail::readUsdcLayerWithBudget(file, "shared.usdc", detail::CrateDecodeBudget(budget));
  };
  // 64 MiB covers all forty copies, and every spec is read.
  EXPECT_EQ(read(std::uint64_t{64} << 20).specCount(), 41u);
  // 4 MiB is sixteen copies of 256 KiB, fewer than forty, so the read must fail instead of
  // charging only the first decoding.
  EXPECT_THROW(read(std::uint64_t{4} << 20), detail::UsdcReadError);
}

}  // namespace
}  // namespace orvanel::import::usd
