/*
 * Exercises readUsdaLayer on small USDA texts: every value type and array form, every string
 * quoting form, layer metadata, prims with their specifiers and metadata, list-op edits,
 * properties with connections, time samples and relationships, and nested variant sets. Each test
 * reads a text through read, which adds the header. It then looks specs up by path text with
 * specAt, reads fields with fieldOf and compares them against Value objects. Damaged texts must
 * throw detail::UsdaParseError carrying a 1-based line and column and a fixed sentence. Texts
 * nested thousands of levels deep must be refused rather than read.
 */
#include "import/usd/usda/usda_reader.h"
#include "import/usd/layer/field_names.h"
#include "import/usd/usda/usda_parse_error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace orvanel::import::usd {
namespace {

Layer read(const std::string& body) {
  return readUsdaLayer("#usda 1.0\n" + body, "test.usda");
}

// An unparsable path text falls back to a default-constructed Path instead of throwing here.
Path path(const char* text) {
  return Path::parse(text).value_or(Path());
}

// Throws rather than returning null, so a missing spec stops the test with the path it asked for.
const Spec& specAt(const Layer& layer, const char* text) {
  const Spec* spec = layer.spec(path(text));
  if (spec == nullptr) {
    throw std::runtime_error(std::string("no spec at ") + text);
  }
  return *spec;
}

// An absent field yields a reference to an empty function-static Value. That reference outlives
// the call, so a comparison fails with a readable mismatch instead of a null dereference.
const Value& fieldOf(const Layer& layer, const char* at, std::string_view field) {
  static const Value kNone;
  const Value* value = specAt(layer, at).field(field);
  return value != nullptr ? *value : kNone;
}

TEST(UsdaReader, ReadsEveryValueTypeAndArrayForm) {
  struct Case {
    const char* declaration;  // written inside def "P" { ... } as the attribute "a"
    const char* typeName;
    Value expected;
  };
  // Values are stored in the order the text writes them, row by row, so the last row holds (5, 6,
  // 7, 1).
  Matrix4d matrix;
  matrix.values = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
  Matrix2d matrix2;
  matrix2.values = {1, 2, 3, 4};
  // The cases pin down the reader's leniencies. A whole-valued "2.0" is accepted for int, 0 and 1
  // read as bool, and 1e39 overflows float to infinity. Tuples and arrays take a trailing comma,
  // @@@ asset paths may hold @, frame4d reads like matrix4d, and None gives a ValueBlock for
  // scalar and array types alike.
  const Case cases[] = {
      {"bool a = true", "bool", true},
      {"bool a = 0", "bool", false},
      {"uchar a = 255", "uchar", std::uint8_t{255}},
      {"int a = -2147483648", "int", std::numeric_limits<std::int32_t>::min()},
      {"int a = 2.0", "int", std::int32_t{2}},
      {"uint a = 4294967295", "uint", std::uint32_t{4294967295u}},
      {"int64 a = -9223372036854775808", "int64", std::numeric_limits<std::int64_t>::min()},
      {"uint64 a = 18446744073709551615", "uint64", std::numeric_limits<std::uint64_t>::max()},
      {"half a = 1.5", "half", Half{0x3e00}},
      {"float a = -2.5e-1", "float", -0.25f},
      {"float a = 1e39", "float", std::numeric_limits<float>::infinity()},
      {"double a = -inf", "double", -std::numeric_limits<double>::infinity()},
      {"double a = .5E+2", "double", 50.0},
      {"timecode a = 12.5", "timecode", TimeCode{12.5}},
      {"string a = \"text\"", "string", std::string("text")},
      {"token a = \"vertex\"", "token", Token{"vertex"}},
      {"asset a = @./tex.png@", "asset", AssetPath{"./tex.png"}},
      {"half2 a = (1, 0.5)", "half2", Vec2h{{Half{0x3c00}, Half{0x3800}}}},
      {"float3 a = (1, 2.5, -3e2)", "float3", Vec3f{{1.0f, 2.5f, -300.0f}}},
      {"double4 a = (1, 2, 3, 4,)", "double4", Vec4d{{1, 2, 3, 4}}},
      {"int3 a = (1, -2, 3)", "int3", Vec3i{{1, -2, 3}}},
      {"color3f a = (0.5, 0.25, 1)", "color3f", Vec3f{{0.5f, 0.25f, 1.0f}}},
      {"quatf a = (1, 0, 0.5, 0)", "quatf", Quatf{1.0f, {0.0f, 0.5f, 0.0f}}},
      {"quath a = (0, 0, 0, 1)", "quath", Quath{Half{0}, {Half{0}, Half{0}, Half{0x3c00}}}},
      {"matrix2d a = ((1, 2), (3, 4))", "matrix2d", matrix2},
      {"matrix4d a = ((1,0,0,0),(0,1,0,0),(0,0,1,0),(5,6,7,1))", "matrix4d", matrix},
      {"frame4d a = ((1,0,0,0),(0,1,0,0),(0,0,1,0),(5,6,7,1))", "frame4d", matrix},
      {"point3f[] a = [(0, 0, 0), (1, 1, 1)]", "point3f[]",
       std::vector<Vec3f>{{{0, 0, 0}}, {{1, 1, 1}}}},
      {"int[] a = [0, 1, 2,]", "int[]", std::vector<std::int32_t>{0, 1, 2}},
      {"normal3f[] a = []", "normal3f[]", std::vector<Vec3f>{}},
      {"texCoord2f[] a = [(0, 1)]", "texCoord2f[]", std::vector<Vec2f>{{{0, 1}}}},
      {"bool[] a = [1, 0, true]", "bool[]", std::vector<bool>{true, false, true}},
      {"string[] a = [\"x\", 'y']", "string[]", std::vector<std::string>{"x", "y"}},
      {"token[] a = [\"xformOp:translate\"]", "token[]", std::vector<Token>{{"xformOp:translate"}}},
      {"asset[] a = [@a.png@, @@@b@c.png@@@]", "asset[]",
       std::vector<AssetPath>{{"a.png"}, {"b@c.png"}}},
      {"matrix4d[] a = [((1,0,0,0),(0,1,0,0),(0,0,1,0),(5,6,7,1))]", "matrix4d[]",
       std::vector<Matrix4d>{matrix}},
      {"double a = None", "double", ValueBlock{}},
      {"float[] a = None", "float[]", ValueBlock{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.declaration);
    // Each declaration sits in a prim P, so the attribute is the property spec /P.a and its value
    // lands in that spec's default field.
    const Layer layer = read(std::string("def \"P\" {\n  ") + c.declaration + "\n}\n");
    EXPECT_EQ(fieldOf(layer, "/P.a", fields::kDefault), c.expected);
    // The type name keeps the "[]" suffix for arrays, as in "point3f[]".
    EXPECT_EQ(specAt(layer, "/P.a").typeName(), c.typeName);
  }
  // NaN never compares equal to itself, so the nan and -nan spellings are checked with std::isnan
  // instead of in the table.
  const Layer nan = read("def \"P\" { double a = nan\n float b = -nan }");
  EXPECT_TRUE(std::isnan(*fieldOf(nan, "/P.a", fields::kDefault).getIf<double>()));
  EXPECT_TRUE(std::isnan(*fieldOf(nan, "/P.b", fields::kDefault).getIf<float>()));
}

TEST(UsdaReader, DecodesEveryStringForm) {
  struct Case {
    const char* written;
    const char* expected;
  };
  // Covers single and double quotes and backslash escapes. Hexadecimal \x41 and octal \101 both
  // give A, and an unknown escape \q keeps only the q. Triple quotes keep newlines and inner
  // quotes, UTF-8 bytes pass through unchanged, and the empty string reads as empty.
  const Case cases[] = {
      {R"("plain")", "plain"},
      {R"('single "quoted"')", "single \"quoted\""},
      {R"("esc \"q\" \\ \t \x41\101 \q")", "esc \"q\" \\ \t AA q"},
      {"\"\"\"two\nlines with \"quotes\" \"\"\"", "two\nlines with \"quotes\" "},
      {"'''it's'''", "it's"},
      {"\"snow \xe2\x98\x83\"", "snow \xe2\x98\x83"},
      {R"("")", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    // The string is written as the layer's doc metadata, so the decoded text is read back from the
    // documentation field of the pseudo-root "/".
    const Layer layer = read(std::string("(\n  doc = ") + c.written + "\n)\n");
    EXPECT_EQ(fieldOf(layer, "/", fields::kDocumentation), Value(std::string(c.expected)));
  }
}

TEST(UsdaReader, ReadsLayerMetadata) {
  // After the added header, the "#usda ..." line is just a comment. Inside the metadata a bare
  // string becomes the layer comment, a semicolon may end an entry, and an unrecognised field is
  // kept rather than refused.
  const Layer layer = read(R"(#usda comment lines after the header are comments too
(
    "A layer comment"
    doc = """Layer documentation"""
    upAxis = "Z"
    metersPerUnit = 0.01
    defaultPrim = "World"
    startTimeCode = 1
    endTimeCode = 240
    timeCodesPerSecond = 24
    framesPerSecond = 24;
    subLayers = [
        @./base.usda@ (offset = 10; scale = 2),
        @@@odd@name.usda@@@
    ]
    customLayerData = {
        string creator = "test"
        dictionary nested = {
            int[] counts = [1, 2]
            double3 "quoted key" = (1, 2, 3)
        }
    }
    framePrecision = 3
    someUnknownField = [1, 2]
)
)");
  EXPECT_EQ(layer.upAxis(), "Z");
  EXPECT_EQ(layer.defaultPrim(), "World");
  EXPECT_EQ(layer.metersPerUnit(), 0.01);
  ASSERT_NE(layer.startTimeCode(), nullptr);
  // startTimeCode returns a pointer that is null when the field is absent, so it is checked first;
  // the integer 1 is then compared as the double 1.0.
  EXPECT_EQ(*layer.startTimeCode(), 1.0);
  EXPECT_EQ(fieldOf(layer, "/", fields::kEndTimeCode), Value(240.0));
  EXPECT_EQ(fieldOf(layer, "/", fields::kTimeCodesPerSecond), Value(24.0));
  EXPECT_EQ(fieldOf(layer, "/", fields::kFramesPerSecond), Value(24.0));
  EXPECT_EQ(fieldOf(layer, "/", fields::kComment), Value("A layer comment"));
  EXPECT_EQ(fieldOf(layer, "/", fields::kDocumentation), Value("Layer documentation"));
  EXPECT_EQ(fieldOf(layer, "/", fields::kSubLayers),
            Value(std::vector<std::string>{"./base.usda", "odd@name.usda"}));
  // Offsets are kept in a list parallel to subLayers; the second sublayer, written without
  // parentheses, gets offset 0 and scale 1.
  EXPECT_EQ(fieldOf(layer, "/", fields::kSubLayerOffsets),
            Value(std::vector<LayerOffset>{{10, 2}, {0, 1}}));
  Dictionary nested{{"counts", std::vector<std::int32_t>{1, 2}}, {"quoted key", Vec3d{{1, 2, 3}}}};
  EXPECT_EQ(fieldOf(layer, "/", fields::kCustomLayerData),
            Value(Dictionary{{"creator", "test"}, {"nested", nested}}));
  EXPECT_EQ(fieldOf(layer, "/", "framePrecision"), Value(std::int32_t{3}));
  // An unknown field keeps its untyped numbers as doubles, while framePrecision reads as an int32.
  EXPECT_EQ(fieldOf(layer, "/", "someUnknownField"), Value(std::vector<double>{1, 2}));
}

TEST(UsdaReader, ReadsPrimsWithTheirSpecifiersTypesMetadataAndOrder) {
  // Comments may follow "(" with "//" or sit among the metadata as a block comment, and the
  // reorder statements are stored as data rather than applied.
  const Layer layer = read(R"(
# a comment
def Xform "World" (   // another comment
    kind = "component"
    active = false
    instanceable = true
    hidden = true
    customData = { bool flag = 1 }
    prepend apiSchemas = ["MaterialBindingAPI"]
    variants = { string look = "red" }
    prepend variantSets = "look"
    /* a block
       comment */
)
{
    def "Untyped" {}
    over Mesh "Over" {}
    class "_Class" {}
    def Scope "Nested" { def Cube "Deep" { } }
    reorder nameChildren = ["Nested", "Untyped"]
}
over "Second" {}
reorder rootPrims = ["Second", "World"]
)");
  // Root children keep their authored order, World before Second, while "reorder rootPrims" is
  // only recorded in the pseudo-root's primOrder field.
  EXPECT_EQ(layer.pseudoRoot().tokenList(fields::kPrimChildren),
            (std::vector<std::string>{"World", "Second"}));
  EXPECT_EQ(fieldOf(layer, "/", fields::kPrimOrder),
            Value(std::vector<Token>{{"Second"}, {"World"}}));
  const Spec& world = specAt(layer, "/World");
  EXPECT_EQ(world.typeName(), "Xform");
  EXPECT_EQ(world.specifier(), Specifier::Def);
  // Children are listed in authored order whatever their specifier, and Deep belongs to Nested,
  // not to World.
  EXPECT_EQ(world.tokenList(fields::kPrimChildren),
            (std::vector<std::string>{"Untyped", "Over", "_Class", "Nested"}));
  EXPECT_EQ(*world.field(fields::kKind), Value(Token{"component"}));
  EXPECT_EQ(*world.field(fields::kActive), Value(false));
  EXPECT_EQ(*world.field(fields::kInstanceable), Value(true));
  EXPECT_EQ(*world.field(fields::kHidden), Value(true));
  EXPECT_EQ(*world.field(fields::kCustomData), Value(Dictionary{{"flag", true}}));
  // apiSchemas and variantSets are list ops; a prepended single string becomes a list of one item.
  EXPECT_EQ(world.fieldAs<TokenListOp>(fields::kApiSchemas)->prependedItems,
            std::vector<Token>{{"MaterialBindingAPI"}});
  EXPECT_EQ(*world.field(fields::kVariantSelection), Value(VariantSelectionMap{{"look", "red"}}));
  EXPECT_EQ(world.fieldAs<StringListOp>(fields::kVariantSetNames)->prependedItems,
            std::vector<std::string>{"look"});
  // "reorder nameChildren" inside a prim body is stored as that prim's primOrder, and the children
  // list is left unchanged.
  EXPECT_EQ(*world.field(fields::kPrimOrder), Value(std::vector<Token>{{"Nested"}, {"Untyped"}}));

  // A def written without a type name has an empty type name.
  EXPECT_EQ(specAt(layer, "/World/Untyped").typeName(), "");
  EXPECT_EQ(specAt(layer, "/World/Over").specifier(), Specifier::Over);
  EXPECT_EQ(specAt(layer, "/World/Over").typeName(), "Mesh");
  EXPECT_EQ(specAt(layer, "/World/_Class").specifier(), Specifier::Class);
  EXPECT_EQ(specAt(layer, "/World/Nested/Deep").typeName(), "Cube");
}

// Without an operation keyword a list field is explicit. Delete, append, add, reorder and prepend
// each fill their own list, and None gives an explicit empty list.
TEST(UsdaReader, CombinesListOpEditsPerField) {
  const Layer layer = read(R"(
def "A" (
    references = [@a.usda@</Root>, </Internal> (offset = 5; scale = 2), @b.usda@]
    payload = @p.usda@</P>
    delete inherits = </C>
    append inherits = [<../Sibling>, </D>]
    specializes = None
    add apiSchemas = "X"
    reorder variantSets = ["b", "a"]
) {}
def "B" (
    prepend references = @r.usda@ ( customData = { int k = 1 } )
    delete references = </Gone>
    delete payload = @old.usda@
) {}
)");
  const Spec& a = specAt(layer, "/A");
  const auto& references = *a.fieldAs<ReferenceListOp>(fields::kReferences);
  EXPECT_TRUE(references.isExplicit);
  ASSERT_EQ(references.explicitItems.size(), 3u);
  EXPECT_EQ(references.explicitItems[0].assetPath, "a.usda");
  EXPECT_EQ(references.explicitItems[0].primPath, path("/Root"));
  // A reference written with only a prim path has an empty asset path, and its parentheses give
  // offset 5 and scale 2.
  EXPECT_EQ(references.explicitItems[1].assetPath, "");
  EXPECT_EQ(references.explicitItems[1].primPath, path("/Internal"));
  EXPECT_EQ(references.explicitItems[1].layerOffset, (LayerOffset{5, 2}));
  // A reference to a whole asset, written without a prim path, has an empty prim path.
  EXPECT_TRUE(references.explicitItems[2].primPath.isEmpty());

  const auto& payload = *a.fieldAs<PayloadListOp>(fields::kPayload);
  EXPECT_TRUE(payload.isExplicit);
  // A single payload written without brackets still makes an explicit list of one.
  EXPECT_EQ(payload.explicitItems, (std::vector<Payload>{{"p.usda", path("/P"), {}}}));

  const auto& inherits = *a.fieldAs<PathListOp>(fields::kInheritPaths);
  EXPECT_FALSE(inherits.isExplicit);
  EXPECT_EQ(inherits.deletedItems, std::vector<Path>{path("/C")});
  // Relative paths are anchored at the prim: <../Sibling> written on /A climbs to the root and
  // becomes /Sibling.
  EXPECT_EQ(inherits.appendedItems, (std::vector<Path>{path("/Sibling"), path("/D")}));

  const auto& specializes = *a.fieldAs<PathListOp>(fields::kSpecializes);
  EXPECT_TRUE(specializes.isExplicit);
  EXPECT_TRUE(specializes.explicitItems.empty());
  // add fills addedItems and reorder fills orderedItems, each without touching the other lists.
  EXPECT_EQ(a.fieldAs<TokenListOp>(fields::kApiSchemas)->addedItems, std::vector<Token>{{"X"}});
  EXPECT_EQ(a.fieldAs<StringListOp>(fields::kVariantSetNames)->orderedItems,
            (std::vector<std::string>{"b", "a"}));

  const Spec& b = specAt(layer, "/B");
  const auto& bReferences = *b.fieldAs<ReferenceListOp>(fields::kReferences);
  ASSERT_EQ(bReferences.prependedItems.size(), 1u);
  // Metadata in parentheses after a reference is stored on that reference item.
  EXPECT_EQ(bReferences.prependedItems[0].customData, (Dictionary{{"k", std::int32_t{1}}}));
  EXPECT_EQ(bReferences.deletedItems.size(), 1u);
  EXPECT_EQ(b.fieldAs<PayloadListOp>(fields::kPayload)->deletedItems.size(), 1u);
}

TEST(UsdaReader, ReadsAttributesConnectionsTimeSamplesAndRelationships) {
  // Covers variability and custom keywords, property metadata, time samples, connections, and
  // relationships with and without targets.
  const Layer layer = read(R"(
def Mesh "M" {
    uniform token subdivisionScheme = "none"
    custom varying float weight
    int[] primvars:st:indices = [0, 1] (
        interpolation = "faceVarying"
        elementSize = 2
        customData = { string note = "n" }
    )
    float3 xformOp:translate.timeSamples = {
        0: (0, 0, 0),
        10.5: (1, 2, 3),
        20: None,
    }
    float inputs:x.connect = </M/Shader.outputs:out>
    prepend float inputs:y.connect = [<Shader.outputs:a>, </Other.outputs:b>]
    float inputs:z = 1
    float inputs:z.connect = None
    rel material:binding = </Looks/Red> ( bindMaterialAs = "strongerThanDescendants" )
    rel proxyPrim
    rel many = [</A>, </B>]
    rel cleared = None
    prepend rel extra = </C>
    varying rel old.timeSamples = { 1: </A>, 2: None }
}
)");
  const Spec& scheme = specAt(layer, "/M.subdivisionScheme");
  EXPECT_EQ(scheme.type, SpecType::Attribute);
  EXPECT_EQ(scheme.variability(), Variability::Uniform);
  EXPECT_FALSE(scheme.isCustom());
  // A declaration without "= value" creates the attribute spec with no default field at all.
  const Spec& weight = specAt(layer, "/M.weight");
  EXPECT_TRUE(weight.isCustom());
  EXPECT_FALSE(weight.hasField(fields::kDefault));

  const Spec& indices = specAt(layer, "/M.primvars:st:indices");
  // Known metadata get their own value types: interpolation is a Token and elementSize an int32.
  EXPECT_EQ(*indices.field(fields::kInterpolation), Value(Token{"faceVarying"}));
  EXPECT_EQ(*indices.field(fields::kElementSize), Value(std::int32_t{2}));
  EXPECT_EQ(*indices.field(fields::kCustomData), Value(Dictionary{{"note", "n"}}));

  const auto& samples =
      specAt(layer, "/M.xformOp:translate").fieldAs<TimeSamples>(fields::kTimeSamples)->samples;
  // Samples are keyed by time as a double, so 10.5 is found exactly, and a None sample is stored
  // as a block rather than dropped.
  ASSERT_EQ(samples.size(), 3u);
  EXPECT_EQ(samples.at(10.5), Value(Vec3f{{1, 2, 3}}));
  EXPECT_TRUE(samples.at(20).isBlock());

  EXPECT_EQ(
      specAt(layer, "/M.inputs:x").fieldAs<PathListOp>(fields::kConnectionPaths)->explicitItems,
      std::vector<Path>{path("/M/Shader.outputs:out")});
  // A relative connection is anchored at its prim.
  EXPECT_EQ(
      specAt(layer, "/M.inputs:y").fieldAs<PathListOp>(fields::kConnectionPaths)->prependedItems,
      (std::vector<Path>{path("/M/Shader.outputs:a"), path("/Other.outputs:b")}));
  // inputs:z is written twice, once with a value and once with ".connect = None". Both land on one
  // spec, which holds the default and an explicit empty connection list.
  const Spec& z = specAt(layer, "/M.inputs:z");
  EXPECT_EQ(*z.field(fields::kDefault), Value(1.0f));
  EXPECT_TRUE(z.fieldAs<PathListOp>(fields::kConnectionPaths)->isExplicit);

  const Spec& binding = specAt(layer, "/M.material:binding");
  EXPECT_EQ(binding.type, SpecType::Relationship);
  EXPECT_EQ(binding.fieldAs<PathListOp>(fields::kTargetPaths)->explicitItems,
            std::vector<Path>{path("/Looks/Red")});
  EXPECT_EQ(*binding.field("bindMaterialAs"), Value(Token{"strongerThanDescendants"}));
  // A relationship declared without targets has no targetPaths field, unlike "= None", which gives
  // an explicit empty list.
  EXPECT_FALSE(specAt(layer, "/M.proxyPrim").hasField(fields::kTargetPaths));
  EXPECT_EQ(specAt(layer, "/M.many").fieldAs<PathListOp>(fields::kTargetPaths)->explicitItems,
            (std::vector<Path>{path("/A"), path("/B")}));
  const auto* cleared = specAt(layer, "/M.cleared").fieldAs<PathListOp>(fields::kTargetPaths);
  ASSERT_NE(cleared, nullptr);
  EXPECT_TRUE(cleared->isExplicit);
  EXPECT_TRUE(cleared->explicitItems.empty());
  EXPECT_EQ(specAt(layer, "/M.extra").fieldAs<PathListOp>(fields::kTargetPaths)->prependedItems,
            std::vector<Path>{path("/C")});
  // Relationship time samples hold paths as their values.
  EXPECT_EQ(specAt(layer, "/M.old").fieldAs<TimeSamples>(fields::kTimeSamples)->samples.at(1),
            Value(path("/A")));

  // Properties are listed once each in order of first appearance, so inputs:z appears once
  // although it is declared twice.
  EXPECT_EQ(specAt(layer, "/M").tokenList(fields::kProperties),
            (std::vector<std::string>{"subdivisionScheme", "weight", "primvars:st:indices",
                                      "xformOp:translate", "inputs:x", "inputs:y", "inputs:z",
                                      "material:binding", "proxyPrim", "many", "cleared", "extra",
                                      "old"}));
}

TEST(UsdaReader, ReadsVariantSetsWithNestedContent) {
  // Variant content is stored under variant paths: /Asset{look=} for the set and /Asset{look=red}
  // for a variant. A prim inside a variant has its name appended directly, and a nested set adds
  // another brace group.
  const Layer layer = read(R"(
def Xform "Asset" (
    variants = { string look = "red"; string size = "big" }
    prepend variantSets = ["look", "size"]
)
{
    variantSet "look" = {
        "red" (doc = "the red one") {
            color3f[] primvars:displayColor = [(1, 0, 0)]
            def Mesh "Extra" { }
            variantSet "size" = {
                "big" { double scale = 2 }
            }
        }
        "blue" { color3f[] primvars:displayColor = [(0, 0, 1)] }
    }
}
)");
  const Spec& asset = specAt(layer, "/Asset");
  // Only look is a variant set of the prim itself; size is authored inside the red variant.
  EXPECT_EQ(asset.tokenList(fields::kVariantSetChildren), std::vector<std::string>{"look"});
  const Spec& set = specAt(layer, "/Asset{look=}");
  EXPECT_EQ(set.type, SpecType::VariantSet);
  EXPECT_EQ(set.tokenList(fields::kVariantChildren), (std::vector<std::string>{"red", "blue"}));
  const Spec& red = specAt(layer, "/Asset{look=red}");
  EXPECT_EQ(red.type, SpecType::Variant);
  EXPECT_EQ(*red.field(fields::kDocumentation), Value("the red one"));
  EXPECT_EQ(red.tokenList(fields::kPrimChildren), std::vector<std::string>{"Extra"});
  EXPECT_EQ(fieldOf(layer, "/Asset{look=blue}.primvars:displayColor", fields::kDefault),
            Value(std::vector<Vec3f>{{{0, 0, 1}}}));
  EXPECT_EQ(specAt(layer, "/Asset{look=red}Extra").typeName(), "Mesh");
  // The nested set's variant is reached through both selections, and the integer 2 is stored as
  // the double 2.0.
  EXPECT_EQ(fieldOf(layer, "/Asset{look=red}{size=big}.scale", fields::kDefault), Value(2.0));
}

// Each case gives the text, the 1-based line and column the reader must point at, and a part of
// the problem sentence.
TEST(UsdaReader, RefusesDamagedTextWithTheFileLineColumnAndProblem) {
  struct Case {
    std::string text;
    std::size_t line;
    std::size_t column;
    const char* problem;  // a part of the problem's wording
  };
  // Columns count characters rather than bytes. In the "été" case each é takes two bytes but one
  // column, so x is at column 21, and the NUL case points at the NUL itself, column 10. A text
  // that ends inside a block is reported just past its last newline, and a repeated name at its
  // second declaration.
  const Case cases[] = {
      {"", 1, 1, "does not start with \"#usda 1.0\""},
      {"#sdf 1.4.32\n", 1, 1, "does not start with \"#usda 1.0\""},
      {"#usda 2.0\n", 1, 7, "version"},
      {"#usda 1.0\ndef \"A\" {\n", 3, 1, "not closed with \"}\""},
      {"#usda 1.0\ndef \"A\" {\n}\n}\n", 4, 1, "expected a prim"},
      {"#usda 1.0\n(\n  doc = \"x\"\n", 4, 1, "not closed with \")\""},
      {"#usda 1.0\ndef \"A\" { float f = 1.2.3 }", 2, 21, "the number \"1.2.3\" is malformed"},
      {"#usda 1.0\ndef \"A\" { int i = 3000000000 }", 2, 19, "out of range"},
      {"#usda 1.0\ndef \"A\" { int i = 1.5 }", 2, 19, "not a whole number"},
      {"#usda 1.0\ndef \"A\" { uint i = -1 }", 2, 20, "out of range"},
      {"#usda 1.0\ndef \"A\" { int[] i = [1, [2]] }", 2, 25, "expected a whole number"},
      {"#usda 1.0\ndef \"A\" { float3 p = (1, 2) }", 2, 27, "expected \",\""},
      {"#usda 1.0\ndef \"A\" { float3[] p = [(1, 2, 3) }", 2, 35, "expected \"]\""},
      {"#usda 1.0\ndef \"A\" { FooBar x = 1 }", 2, 11, "unknown value type \"FooBar\""},
      {"#usda 1.0\ndef \"A\" { bool b = one }", 2, 20, "expected a number"},
      {"#usda 1.0\ndef \"A\" { string s = \"open\n}", 2, 22, "string is not closed"},
      {"#usda 1.0\n(\n doc = \"\"\"never closed\n)\n", 3, 8, "triple-quoted string"},
      {"#usda 1.0\ndef \"A\" { asset a = @x.png\n}", 2, 21, "asset path"},
      {"#usda 1.0\ndef \"A\" { asset a = @@@x.png }", 2, 21, "asset path @@@"},
      {"#usda 1.0\ndef \"A\" { rel r = </A//B> }", 2, 19, "not a valid path"},
      {"#usda 1.0\ndef \"A\" { rel r = </A }", 2, 19, "not closed"},
      {"#usda 1.0\n/* open comment\n", 2, 1, "comment is not closed"},
      {"#usda 1.0\ndef \"1abc\" {}", 2, 5, "not a valid identifier"},
      {"#usda 1.0\ndef \"A\" {}\ndef \"A\" {}", 3, 5, "defined twice"},
      {"#usda 1.0\ndef \"A\" { float x\n rel x }", 3, 6, "both as an attribute and"},
      {"#usda 1.0\ndef \"A\" { prepend float x = 1 }", 2, 11, "only connections"},
      {"#usda 1.0\ndef \"A\" ( prepend kind = \"x\" ) {}", 2, 19, "not a list"},
      {"#usda 1.0\ndef \"A\" { variantSet \"v\" = { \"\" {} } }", 2, 30, "variant name"},
      {"#usda 1.0\ndef \"A\" { float x.spline = {} }", 2, 18, "unsupported attribute suffix"},
      {"#usda 1.0\ndef \"\xc3\xa9t\xc3\xa9\" { int i = x }", 2, 21, "expected a whole number"},
      {std::string("#usda 1.0\ndef \"A\" {\0}", 21), 2, 10, "expected a prim, a property"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      // The file name passed here is the one the description must quote.
      readUsdaLayer(c.text, "broken.usda");
      ADD_FAILURE() << "read without error";
    } catch (const detail::UsdaParseError& error) {
      EXPECT_EQ(error.line(), c.line) << error.description();
      EXPECT_EQ(error.column(), c.column) << error.description();
      EXPECT_NE(error.problem().find(c.problem), std::string::npos) << error.description();
      // The description is one fixed sentence built from the file name, the problem, the line and
      // the column.
      EXPECT_EQ(error.description(),
                "Cannot read the USDA file \"broken.usda\": " + error.problem() + " at line " +
                    std::to_string(c.line) + ", column " + std::to_string(c.column) + ".");
    }
  }
}

// Prims, dictionaries and lists nested 10000 deep must each be refused with a "nests deeper than"
// problem instead of being read.
TEST(UsdaReader, LimitsNestingDepth) {
  // Builds the header followed by depth copies of the opening text and then depth copies of the
  // closing text.
  const auto nested = [](int depth, const std::string& open, const std::string& close) {
    std::string text = "#usda 1.0\n";
    for (int i = 0; i < depth; ++i) {
      text += open;
    }
    for (int i = 0; i < depth; ++i) {
      text += close;
    }
    return text;
  };
  const std::string deepPrims = nested(10000, "def \"A\" {\n", "}\n");
  // substr(10) drops the ten characters of "#usda 1.0\n" that nested adds, so the nesting can sit
  // inside customLayerData or a metadata list.
  const std::string deepDictionaries = "#usda 1.0\n(\n customLayerData = {" +
                                       nested(10000, "dictionary d = {", "}").substr(10) + "}\n)\n";
  const std::string deepLists =
      "#usda 1.0\n(\n unknown = " + nested(10000, "[", "]").substr(10) + "\n)\n";
  for (const std::string& text : {deepPrims, deepDictionaries, deepLists}) {
    try {
      readUsdaLayer(text, "deep.usda");
      ADD_FAILURE() << "read without error";
    } catch (const detail::UsdaParseError& error) {
      EXPECT_NE(error.problem().find("nests deeper than"), std::string::npos)
          << error.description();
    }
  }
  // Thirty nested prims read without error, so the depth limit lies somewhere between 30 and 10000
  // levels.
  EXPECT_NO_THROW(readUsdaLayer(nested(30, "def \"A\" {\n", "}\n"), "ok.usda"));
}

}  // namespace
}  // namespace orvanel::import::usd
