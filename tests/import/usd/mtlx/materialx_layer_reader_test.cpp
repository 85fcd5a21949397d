/*
 * Checks how readMaterialxLayer lays a MaterialX document out as a USD layer. Materials go under
 * /MaterialX/Materials, each with a shader named from its node and type, and each node graph lies
 * once under /MaterialX/NodeGraphs. A material holds its own copies of the outside nodes it reads
 * and references to the graphs it reads. Input values take their declared type, the file prefix
 * and the colour space, and version 1.37 shader references map onto the same layout. Copied
 * networks are charged to a work budget, and documents that cannot be read throw
 * MaterialxReadError with a sentence naming the file and the problem.
 */
#include <gtest/gtest.h>

#include <string>

#include "import/usd/layer/field_names.h"
#include "import/usd/mtlx/materialx_layer_reader.h"
#include "import/usd/mtlx/materialx_read_error.h"
#include "platform/memory/work_budget.h"
#include "support/materialx_document_writer.h"

namespace orvanel::import::usd {
namespace {

// A material whose standard_surface reads a node graph (an sRGB image and a normal map), a node
// outside any graph and plain values.
constexpr const char* kDocument = R"(<?xml version="1.0"?>
<materialx version="1.38" colorspace="lin_rec709" fileprefix="tex/">
  <nodegraph name="NG_Wood">
    <input name="tint" type="color3" value="1, 0.5, 0.25" />
    <image name="color" type="color3">
      <input name="file" type="filename" value="wood.jpg" colorspace="srgb_texture" />
    </image>
    <image name="bumps" type="vector3">
      <input name="file" type="filename" value="tex/normal.png" />
    </image>
    <normalmap name="nmap" type="vector3">
      <input name="in" type="vector3" nodename="bumps" />
    </normalmap>
    <multiply name="tinted" type="color3">
      <input name="in1" type="color3" nodename="color" />
      <input name="in2" type="color3" interfacename="tint" />
    </multiply>
    <output name="color_out" type="color3" nodename="tinted" />
    <output name="normal_out" type="vector3" nodename="nmap" />
  </nodegraph>
  <constant name="shine" type="float">
    <input name="value" type="float" value="0.25" />
  </constant>
  <standard_surface name="SR_Wood" type="surfaceshader">
    <input name="base_color" type="color3" nodegraph="NG_Wood" output="color_out" />
    <input name="normal" type="vector3" nodegraph="NG_Wood" output="normal_out" />
    <input name="specular_roughness" type="float" nodename="shine" />
    <input name="metalness" type="float" value="0.5" />
    <input name="emission_color" type="color3" value="0.5 0.5 0.5" colorspace="srgb_texture" />
  </standard_surface>
  <surfacematerial name="Wood" type="material">
    <input name="surfaceshader" type="surfaceshader" nodename="SR_Wood" />
  </surfacematerial>
</materialx>
)";

// Every path text in these tests is valid, so the parse result is dereferenced without a check.
Path path(const char* text) {
  return *Path::parse(text);
}

// Yields the explicit targets of the property's connection list op, or an empty vector when the
// spec or the list op is missing, so an absent connection compares equal to an empty expectation.
std::vector<Path> connections(const Layer& layer, const char* property) {
  const Spec* spec = layer.spec(path(property));
  const auto* op = spec ? spec->fieldAs<PathListOp>(fields::kConnectionPaths) : nullptr;
  return op ? op->explicitItems : std::vector<Path>{};
}

// The shared document is read whole here, and each check follows one link from the material down
// to a node inside the graph.
TEST(MaterialxLayerReaderTest, LaysMaterialsOutAsUsdReadsMaterialX) {
  const Layer layer = readMaterialxLayer(kDocument, "wood.mtlx");
  // The material takes the name of its surfacematerial element, placed under /MaterialX/Materials.
  const char* material = "/MaterialX/Materials/Wood";
  ASSERT_NE(layer.spec(path(material)), nullptr);
  EXPECT_EQ(layer.spec(path(material))->typeName(), "Material");
  // The material's surface output connects to a shader prim named from the node and its type,
  // standard_surface and surfaceshader, not from the element name SR_Wood.
  EXPECT_EQ(connections(layer, "/MaterialX/Materials/Wood.outputs:mtlx:surface"),
            std::vector{path("/MaterialX/Materials/Wood/ND_standard_surface_surfaceshader"
                             ".outputs:surface")});
  const std::string shader = std::string(material) + "/ND_standard_surface_surfaceshader";
  // info:id holds the same node definition name as a token default, which is how the shader's kind
  // is told apart.
  EXPECT_EQ(layer.spec(path((shader + ".info:id").c_str()))->fieldAs<Token>(fields::kDefault)->text,
            "ND_standard_surface_surfaceshader");
  // Outside nodes the shader reads are copied below the material and the graphs it reads lie
  // below it as references to their one copy under NodeGraphs, so a reference to the material
  // alone brings them along.
  EXPECT_EQ(connections(layer, (shader + ".inputs:base_color").c_str()),
            std::vector{path("/MaterialX/Materials/Wood/NG_Wood.outputs:color_out")});
  // shine is a node outside any graph; its copy under the material is read through an output named
  // out, since the document gives that node no output of its own.
  EXPECT_EQ(connections(layer, (shader + ".inputs:specular_roughness").c_str()),
            std::vector{path("/MaterialX/Materials/Wood/shine.outputs:out")});
  EXPECT_NE(layer.spec(path("/MaterialX/Materials/Wood/shine")), nullptr);
  const Spec* graph = layer.spec(path("/MaterialX/Materials/Wood/NG_Wood"));
  ASSERT_NE(graph, nullptr);
  EXPECT_EQ(graph->typeName(), "NodeGraph");
  const auto* references = graph->fieldAs<ReferenceListOp>(fields::kReferences);
  ASSERT_NE(references, nullptr);
  ASSERT_EQ(references->prependedItems.size(), 1u);
  // An empty asset path makes the reference point inside this same layer, at the graph's one copy
  // under NodeGraphs.
  EXPECT_EQ(references->prependedItems[0].assetPath, "");
  EXPECT_EQ(references->prependedItems[0].primPath, path("/MaterialX/NodeGraphs/NG_Wood"));
  // The graph under the material holds no node prims itself; tinted exists only in the referenced
  // copy.
  EXPECT_EQ(layer.spec(path("/MaterialX/Materials/Wood/NG_Wood/tinted")), nullptr);
  EXPECT_EQ(layer.spec(path("/MaterialX/NodeGraphs/NG_Wood"))->typeName(), "NodeGraph");
  // interfacename="tint" becomes a connection to the graph's own tint input rather than a value on
  // the node.
  EXPECT_EQ(connections(layer, "/MaterialX/NodeGraphs/NG_Wood/tinted.inputs:in2"),
            std::vector{path("/MaterialX/NodeGraphs/NG_Wood.inputs:tint")});
  // The normalmap node's id is built the same way as the shader's, from its category and type:
  // ND_normalmap.
  EXPECT_EQ(layer.spec(path("/MaterialX/NodeGraphs/NG_Wood/nmap.info:id"))
                ->fieldAs<Token>(fields::kDefault)
                ->text,
            "ND_normalmap");
  // The default prim is the MaterialX root, so a reference that names only the layer brings in
  // every material and graph.
  EXPECT_EQ(layer.defaultPrim(), "MaterialX");
}

// Uses the same document as the test above; every check here is on one input's type, value or
// colour space.
TEST(MaterialxLayerReaderTest, ValuesTakeTheirTypesFilePrefixAndColourSpace) {
  const Layer layer = readMaterialxLayer(kDocument, "wood.mtlx");
  const std::string shader = "/MaterialX/Materials/Wood/ND_standard_surface_surfaceshader";
  const Spec* metalness = layer.spec(path((shader + ".inputs:metalness").c_str()));
  ASSERT_NE(metalness, nullptr);
  EXPECT_EQ(metalness->typeName(), "float");
  // 0.5 is exact in float, so the plain equality holds.
  EXPECT_EQ(*metalness->fieldAs<float>(fields::kDefault), 0.5f);
  // An sRGB colour value is made linear; numbers may be parted by spaces as well as commas.
  const Spec* emission = layer.spec(path((shader + ".inputs:emission_color").c_str()));
  ASSERT_NE(emission, nullptr);
  EXPECT_EQ(emission->typeName(), "color3f");
  // sRGB 0.5 decodes to about 0.214 linear, since ((0.5 + 0.055) / 1.055) ^ 2.4 ≈ 0.214; an
  // unconverted value would stay 0.5.
  EXPECT_NEAR((*emission->fieldAs<Vec3f>(fields::kDefault))[0], 0.214, 0.001);

  const Spec* color = layer.spec(path("/MaterialX/NodeGraphs/NG_Wood/color.inputs:file"));
  ASSERT_NE(color, nullptr);
  // The document's fileprefix "tex/" goes in front of "wood.jpg".
  EXPECT_EQ(color->fieldAs<AssetPath>(fields::kDefault)->path, "tex/wood.jpg");
  // The input's own colorspace attribute is kept as a separate token field beside the asset path.
  EXPECT_EQ(color->fieldAs<Token>(fields::kColorSpace)->text, "srgb_texture");
  // A name that already starts with the prefix keeps it once; the document's colour space holds
  // where the input names none.
  const Spec* bumps = layer.spec(path("/MaterialX/NodeGraphs/NG_Wood/bumps.inputs:file"));
  ASSERT_NE(bumps, nullptr);
  // "tex/normal.png" already begins with "tex/", so the result is not "tex/tex/normal.png".
  EXPECT_EQ(bumps->fieldAs<AssetPath>(fields::kDefault)->path, "tex/normal.png");
  EXPECT_EQ(bumps->fieldAs<Token>(fields::kColorSpace)->text, "lin_rec709");
}

// A version 1.37 material: a shader reference binding a value, a graph output and an output of
// the document; a graph node's value given as a parameter.
constexpr const char* kLegacyDocument = R"(<?xml version="1.0"?>
<materialx version="1.37">
  <nodegraph name="NG">
    <constant name="rough" type="float">
      <parameter name="value" type="float" value="0.75" />
    </constant>
    <output name="rough_out" type="float" nodename="rough" />
  </nodegraph>
  <constant name="metal" type="float">
    <input name="value" type="float" value="0.5" />
  </constant>
  <output name="metal_out" type="float" nodename="metal" />
  <material name="Plastic">
    <shaderref name="SR" node="standard_surface">
      <bindinput name="base_color" type="color3" value="0.8, 0.1, 0.1" />
      <bindinput name="specular_roughness" type="float" nodegraph="NG" output="rough_out" />
      <bindinput name="metalness" type="float" output="metal_out" />
    </shaderref>
  </material>
</materialx>
)";

// One legacy document covers the three kinds of bindinput: a value, a graph output and an output
// declared at document level.
TEST(MaterialxLayerReaderTest, Version137MaterialsBindTheirShaderInputs) {
  const Layer layer = readMaterialxLayer(kLegacyDocument, "plastic.mtlx");
  const std::string shader = "/MaterialX/Materials/Plastic/ND_standard_surface_surfaceshader";
  // Even without a standard_surface element, the shaderref yields the same shader name and the
  // same surface connection as in version 1.38.
  EXPECT_EQ(connections(layer, "/MaterialX/Materials/Plastic.outputs:mtlx:surface"),
            std::vector{path((shader + ".outputs:surface").c_str())});
  ASSERT_NE(layer.spec(path((shader + ".info:id").c_str())), nullptr);
  EXPECT_EQ(layer.spec(path((shader + ".info:id").c_str()))->fieldAs<Token>(fields::kDefault)->text,
            "ND_standard_surface_surfaceshader");
  const Spec* color = layer.spec(path((shader + ".inputs:base_color").c_str()));
  ASSERT_NE(color, nullptr);
  // The document names no colour space, so 0.8 arrives unconverted.
  EXPECT_FLOAT_EQ((*color->fieldAs<Vec3f>(fields::kDefault))[0], 0.8f);
  EXPECT_EQ(connections(layer, (shader + ".inputs:specular_roughness").c_str()),
            std::vector{path("/MaterialX/Materials/Plastic/NG.outputs:rough_out")});
  // metal_out is an output of the document; the connection goes past it to the copy of the metal
  // node under the material, through that node's out output.
  EXPECT_EQ(connections(layer, (shader + ".inputs:metalness").c_str()),
            std::vector{path("/MaterialX/Materials/Plastic/metal.outputs:out")});
  const Spec* rough = layer.spec(path("/MaterialX/NodeGraphs/NG/rough.inputs:value"));
  ASSERT_NE(rough, nullptr);
  EXPECT_FLOAT_EQ(*rough->fieldAs<float>(fields::kDefault), 0.75f);
  // The copied outside node keeps its own value input under the material.
  EXPECT_NE(layer.spec(path("/MaterialX/Materials/Plastic/metal.inputs:value")), nullptr);
}

// A version 1.37 shader reference to a displacement shader (by its node, with or without a type)
// is the material's displacement, never its surface, whichever comes first.
TEST(MaterialxLayerReaderTest, Version137DisplacementReferencesAreNotTakenForTheSurface) {
  // Appended after the displacement reference in the first two cases, so the surface reference
  // always comes second.
  const std::string surface = R"(<shaderref name="S" node="standard_surface" />)";
  // label names the trace, references is the element text placed inside the material, and
  // hasSurface tells whether a surface connection is expected.
  const struct {
    const char* label;
    std::string references;
    bool hasSurface;
  } cases[] = {
      {"displacement first, no type", R"(<shaderref name="D" node="displacement" />)" + surface,
       true},
      {"displacement first, typed",
       R"(<shaderref name="D" node="displacement" type="displacementshader" />)" + surface, true},
      {"displacement alone", R"(<shaderref name="D" node="displacement" />)", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Layer layer = readMaterialxLayer(
        "<?xml version=\"1.0\"?>\n<materialx version=\"1.37\">\n  <material name=\"M\">" +
            c.references + "</material>\n</materialx>\n",
        "m.mtlx");
    // Only the cases that include the standard_surface reference may have a surface connection; a
    // lone displacement leaves it empty rather than taking the surface slot.
    EXPECT_EQ(connections(layer, "/MaterialX/Materials/M.outputs:mtlx:surface"),
              c.hasSurface ? std::vector{path("/MaterialX/Materials/M/"
                                              "ND_standard_surface_surfaceshader.outputs:surface")}
                           : std::vector<Path>{});
    // The displacement connection is the same in every case, with or without the type attribute.
    EXPECT_EQ(connections(layer, "/MaterialX/Materials/M.outputs:mtlx:displacement"),
              std::vector{path("/MaterialX/Materials/M/"
                               "ND_displacement_displacementshader.outputs:displacement")});
  }
}

// With 303 prims per material, three copies use 909 of the 1000 allowed nodes, and a fourth would
// reach 1212, so materials 3 to 9 are each written without a network.
TEST(MaterialxLayerReaderTest, NetworksCopiedBelowMaterialsAreChargedAndStopAtTheBudget) {
  // Each material composes to 303 prims: itself, its shader, the graph and its 300 nodes. An
  // allowance of 1000 nodes holds three of them; the others are written without a network.
  memory::WorkBudget::Allowances allowances = memory::WorkBudget::standardAllowances();
  // Only the nodes allowance is narrowed to 1000; the other measures keep their standard values.
  allowances[static_cast<std::size_t>(memory::WorkBudget::Measure::nodes)] = {1000, 0, 0};
  memory::WorkBudget budget(0, "model.usda", allowances);
  const Layer layer =
      readMaterialxLayer(testing::amplifyingMaterialxDocument(10, 300), "many.mtlx", &budget);
  // Exactly three networks are charged, 3 × 303 = 909; materials that are refused add nothing to
  // the count.
  EXPECT_EQ(budget.used(memory::WorkBudget::Measure::nodes), 909u);
  for (int m = 0; m < 10; ++m) {
    SCOPED_TRACE(m);
    const std::string material = "/MaterialX/Materials/M" + std::to_string(m);
    // A material without its network carries a property named by kMaterialxNetworkLeftOut, and one
    // with its network carries none.
    const Spec* leftOut =
        layer.spec(path((material + "." + std::string(kMaterialxNetworkLeftOut)).c_str()));
    const bool written = layer.spec(path((material + "/NG").c_str())) != nullptr;
    EXPECT_EQ(written, m < 3);
    EXPECT_EQ(leftOut == nullptr, m < 3);
    if (leftOut != nullptr) {
      // The message gives the network's size and the allowance it would pass, 303 and 1000.
      EXPECT_EQ(*leftOut->fieldAs<std::string>(fields::kDefault),
                "its MaterialX network of 303 nodes would bring the model past 1000 nodes, the "
                "most a model of its size may have");
    }
  }
  // The graph itself lies once under NodeGraphs, whatever the budget.
  EXPECT_NE(layer.spec(path("/MaterialX/NodeGraphs/NG/n299")), nullptr);
}

// Each case must throw, and its description must begin with the shared sentence followed by the
// problem text.
TEST(MaterialxLayerReaderTest, DocumentsItCannotReadFailWithASentenceNamingThem) {
  const std::pair<std::string, std::string> cases[] = {
      {"<materialx><nodegraph name=\"a\"></materialx>", "it is not well-formed XML"},
      {"<?xml version=\"1.0\"?><mtlx/>", "it has no <materialx> element"},
      {std::string(kMaximumMaterialxBytes + 1, ' '), "it is larger than 16 MiB"},
  };
  for (const auto& [bytes, problem] : cases) {
    SCOPED_TRACE(problem);
    try {
      readMaterialxLayer(bytes, "m.mtlx");
      ADD_FAILURE() << "no error";
    } catch (const detail::MaterialxReadError& error) {
      // rfind with a start position of 0 can only match at the beginning, so a result of 0 means
      // the description starts with the expected text.
      EXPECT_EQ(error.description().rfind(
                    "The MaterialX document \"m.mtlx\" cannot be read: " + problem, 0),
                0u)
          << error.description();
    }
  }
  // One hundred nested nodegraph elements, well-formed but past the 64-level limit.
  std::string nested = "<materialx>";
  for (int i = 0; i < 100; ++i) {
    nested += "<nodegraph>";
  }
  for (int i = 0; i < 100; ++i) {
    nested += "</nodegraph>";
  }
  nested += "</materialx>";
  EXPECT_THROW(
      {
        try {
          readMaterialxLayer(nested, "m.mtlx");
        } catch (const detail::MaterialxReadError& error) {
          // The problem text is checked first, then the error is thrown again so EXPECT_THROW
          // still sees an error of that type.
          EXPECT_NE(error.problem().find("nests elements more than 64 deep"), std::string::npos);
          throw;
        }
      },
      detail::MaterialxReadError);
}

}  // namespace
}  // namespace orvanel::import::usd
