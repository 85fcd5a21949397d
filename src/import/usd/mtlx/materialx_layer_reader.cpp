#include "import/usd/mtlx/materialx_layer_reader.h"

#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "import/usd/layer/field_names.h"
#include "import/usd/mtlx/materialx_read_error.h"

namespace orvanel::import::usd {
namespace {

// Limits on what a document may hold, far above what material libraries use.
constexpr std::size_t kMaximumElements = 200'000;
constexpr std::size_t kMaximumDepth = 64;

// MaterialX value types with a USD counterpart: the attribute type and the number of numbers.
struct ValueType {
  std::string_view name;
  std::string_view usdType;
  int components;
};
constexpr std::array kValueTypes{
    ValueType{"float", "float", 1},         ValueType{"integer", "int", 1},
    ValueType{"boolean", "bool", 1},        ValueType{"color3", "color3f", 3},
    ValueType{"color4", "color4f", 4},      ValueType{"vector2", "float2", 2},
    ValueType{"vector3", "float3", 3},      ValueType{"vector4", "float4", 4},
    ValueType{"string", "string", 0},       ValueType{"filename", "asset", 0},
    ValueType{"surfaceshader", "token", 0}, ValueType{"displacementshader", "token", 0},
    ValueType{"volumeshader", "token", 0},
};

const ValueType* valueTypeOf(std::string_view name) {
  for (const ValueType& type : kValueTypes) {
    if (type.name == name) {
      return &type;
    }
  }
  return nullptr;
}

// The numbers of a value written "0.1, 0.2, 0.3" (commas or spaces between), when there are
// exactly `count`.
std::optional<std::vector<float>> parseNumbers(std::string_view text, int count) {
  std::vector<float> numbers;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      ++i;
      continue;
    }
    float number = 0.0f;
    const auto [end, error] = std::from_chars(text.data() + i, text.data() + text.size(), number);
    if (error != std::errc() || static_cast<int>(numbers.size()) == count) {
      return std::nullopt;
    }
    numbers.push_back(number);
    i = static_cast<std::size_t>(end - text.data());
  }
  if (static_cast<int>(numbers.size()) != count) {
    return std::nullopt;
  }
  return numbers;
}

float linearFromSrgb(float encoded) {
  return encoded <= 0.04045f ? encoded / 12.92f : std::pow((encoded + 0.055f) / 1.055f, 2.4f);
}

// A value as the attribute of `type` holds it; colours given in sRGB are made linear, as the
// document's working space is.
std::optional<Value> parseValue(const ValueType& type, std::string_view text, bool srgbColor) {
  if (type.name == "string") {
    return Value(std::string(text));
  }
  if (type.name == "boolean") {
    if (text == "true") {
      return Value(true);
    }
    if (text == "false") {
      return Value(false);
    }
    return std::nullopt;
  }
  if (type.name == "integer") {
    std::int32_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) {
      return std::nullopt;
    }
    return Value(number);
  }
  if (type.components == 0) {
    return std::nullopt;
  }
  std::optional<std::vector<float>> numbers = parseNumbers(text, type.components);
  if (!numbers) {
    return std::nullopt;
  }
  if (srgbColor && type.name.starts_with("color")) {
    for (std::size_t c = 0; c < 3; ++c) {
      (*numbers)[c] = linearFromSrgb((*numbers)[c]);
    }
  }
  const std::vector<float>& n = *numbers;
  switch (type.components) {
    case 1:
      return Value(n[0]);
    case 2:
      return Value(Vec2f{{n[0], n[1]}});
    case 3:
      return Value(Vec3f{{n[0], n[1], n[2]}});
    default:
      return Value(Vec4f{{n[0], n[1], n[2], n[3]}});
  }
}

// The value of an attribute on the element or the nearest ancestor that has it (colorspace and
// fileprefix hold for everything below where they are written).
std::string_view inherited(pugi::xml_node element, const char* attribute) {
  for (pugi::xml_node node = element; node; node = node.parent()) {
    if (pugi::xml_attribute found = node.attribute(attribute)) {
      return found.value();
    }
  }
  return {};
}

bool isSrgb(std::string_view colorSpace) {
  return colorSpace == "srgb_texture" || colorSpace == "srgb_displayp3";
}

// A file name with the prefix in scope. A name that already begins with the prefix keeps it once:
// documents written for readers that ignore `fileprefix` repeat it in every name.
std::string prefixedFileName(std::string_view prefix, std::string_view name) {
  if (name.empty() || name.front() == '/' || name.find("://") != std::string_view::npos ||
      name.starts_with(prefix)) {
    return std::string(name);
  }
  return std::string(prefix) + std::string(name);
}

// The node definition a node is an instance of: its own `nodedef`, else ND_<category>_<type>
// (normalmap's 3-vector form is plain ND_normalmap, as the standard library names it).
std::string nodeDefinitionOf(pugi::xml_node node) {
  if (pugi::xml_attribute own = node.attribute("nodedef")) {
    return own.value();
  }
  const std::string category = node.name();
  const std::string type = node.attribute("type").value();
  if (category == "normalmap" && (type == "vector3" || type.empty())) {
    return "ND_normalmap";
  }
  return "ND_" + category + "_" + type;
}

// An input of a node or graph: <input>, or <parameter> as documents before version 1.38 write
// uniform ones; a shader reference's <bindinput> or <bindparam> (version 1.37 materials).
bool isInput(pugi::xml_node element) {
  const std::string_view name = element.name();
  return name == "input" || name == "parameter" || name == "bindinput" || name == "bindparam";
}
bool isOutput(pugi::xml_node element) {
  return std::string_view(element.name()) == "output";
}

// The element kinds below the root that are not nodes.
bool isNode(pugi::xml_node element) {
  static constexpr std::array kNotNodes{
      std::string_view("input"),        std::string_view("output"),
      std::string_view("nodegraph"),    std::string_view("nodedef"),
      std::string_view("look"),         std::string_view("lookgroup"),
      std::string_view("typedef"),      std::string_view("unittypedef"),
      std::string_view("unitdef"),      std::string_view("implementation"),
      std::string_view("backdrop"),     std::string_view("token"),
      std::string_view("geominfo"),     std::string_view("collection"),
      std::string_view("propertyset"),  std::string_view("variantset"),
      std::string_view("material"),     std::string_view("xi:include"),
      std::string_view("attributedef"), std::string_view("targetdef"),
      std::string_view("member"),       std::string_view("parameter"),
  };
  if (element.type() != pugi::node_element) {
    return false;
  }
  for (std::string_view name : kNotNodes) {
    if (name == element.name()) {
      return false;
    }
  }
  return true;
}

/// Where the references of the inputs being written lead: sibling nodes (`nodename`), node
/// graphs (`nodegraph`, only for nodes outside a graph) and the graph's interface
/// (`interfacename`, only inside a graph).
struct Scope {
  Path nodes;
  std::optional<Path> graphs;
  std::optional<Path> interface;
};

/// A shader a material's terminal output connects to: the element whose inputs it takes (a
/// shader node, or a version 1.37 shader reference) and its node definition.
struct Terminal {
  /// "surface", "displacement" or "volume".
  std::string output;
  pugi::xml_node element;
  std::string definition;
};

/// A node or node graph outside any graph that a material's shaders read.
struct NetworkElement {
  bool isGraph;
  pugi::xml_node element;
};

class DocumentReader {
 public:
  DocumentReader(pugi::xml_node root, std::string identifier, memory::WorkBudget* budget)
      : root_(root), layer_(std::move(identifier)), budget_(budget) {
    for (pugi::xml_node element : root_.children()) {
      const std::string_view kind = element.name();
      if (kind == "nodegraph") {
        graphs_.emplace(element.attribute("name").value(), element);
      } else if (kind == "output") {
        outputs_.emplace(element.attribute("name").value(), element);
      } else if (isNode(element)) {
        nodes_.emplace(element.attribute("name").value(), element);
      }
    }
  }

  Layer read() && {
    const Path top = Path::absoluteRoot().appendChild("MaterialX");
    layer_.createPrim(Path::absoluteRoot(), "MaterialX", Specifier::Def);
    layer_.pseudoRoot().setField(fields::kDefaultPrim, Token{"MaterialX"});
    const Path materials = top.appendChild("Materials");
    layer_.createPrim(top, "Materials", Specifier::Def);
    for (pugi::xml_node element : root_.children()) {
      if (std::string_view(element.name()) == "material") {
        writeMaterial(materials, element, legacyTerminals(element));
      } else if (isNode(element) &&
                 std::string_view(element.attribute("type").value()) == "material") {
        writeMaterial(materials, element, terminals(element));
      }
    }
    if (!graphs_.empty()) {
      layer_.createPrim(top, "NodeGraphs", Specifier::Def);
      for (const auto& [name, graph] : graphs_) {
        writeNodeGraph(nodeGraphsPath(), graph);
      }
    }
    return std::move(layer_);
  }

 private:
  // The shaders a material node (<surfacematerial>, version 1.38) connects to.
  std::vector<Terminal> terminals(pugi::xml_node material) const {
    std::vector<Terminal> found;
    for (pugi::xml_node input : material.children("input")) {
      const std::string_view type = input.attribute("type").value();
      const auto node = nodes_.find(input.attribute("nodename").value());
      if (type.ends_with("shader") && node != nodes_.end()) {
        found.push_back({std::string(type.substr(0, type.size() - 6)), node->second,
                         nodeDefinitionOf(node->second)});
      }
    }
    return found;
  }

  // The shader references of a version 1.37 <material>: each names its shader by node category
  // (`node`) or node definition (`nodedef`) and binds its inputs itself.
  static std::vector<Terminal> legacyTerminals(pugi::xml_node material) {
    std::vector<Terminal> found;
    for (pugi::xml_node reference : material.children("shaderref")) {
      std::string type = reference.attribute("type").value();
      const std::string category = reference.attribute("node").value();
      if (type.empty()) {
        type = category == "displacement" ? "displacementshader" : "surfaceshader";
      }
      std::string definition = reference.attribute("nodedef").value();
      if (definition.empty() && !category.empty()) {
        definition = "ND_" + category + "_" + type;
      }
      if (type.ends_with("shader") && !definition.empty()) {
        found.push_back({type.substr(0, type.size() - 6), reference, definition});
      }
    }
    return found;
  }

  // A Material with its terminal outputs connected to its shaders, and the nodes and graphs they
  // read below it (nodes copied, graphs referenced), so that a reference to the material alone
  // brings them along. What a material composes to is what a document can multiply (many
  // materials reading one large graph), so it is charged to the work budget as nodes; a material
  // whose network would pass it is written without one, saying why in kMaterialxNetworkLeftOut.
  void writeMaterial(const Path& parent, pugi::xml_node material,
                     const std::vector<Terminal>& shaders) {
    const std::string name = material.attribute("name").value();
    if (layer_.createPrim(parent, name, Specifier::Def, "Material") == nullptr) {
      return;
    }
    const Path path = parent.appendChild(name);
    const std::vector<NetworkElement> network = networkOf(shaders);
    std::uint64_t prims = 1 + shaders.size();
    for (const NetworkElement& element : network) {
      prims += element.isGraph ? 1 + nodeCount(element.element) : 1;
    }
    if (budget_ != nullptr) {
      constexpr auto kNodes = memory::WorkBudget::Measure::nodes;
      if (budget_->used(kNodes) + prims > budget_->limit(kNodes)) {
        if (Spec* reason = layer_.createProperty(path, std::string(kMaterialxNetworkLeftOut),
                                                 SpecType::Attribute)) {
          reason->setField(fields::kTypeName, Token{"string"});
          reason->setField(
              fields::kDefault,
              Value("its MaterialX network of " + std::to_string(prims) +
                    " nodes would bring the model past " + std::to_string(budget_->limit(kNodes)) +
                    " nodes, the most a model of its size may have"));
        }
        return;
      }
      budget_->charge(kNodes, prims);
    }
    const Scope scope{path, path, std::nullopt};
    for (const Terminal& shader : shaders) {
      // A shader is named after its node definition, as USD lays MaterialX out.
      std::string shaderName = shader.definition;
      if (!isValidPrimName(shaderName)) {
        shaderName = shader.element.attribute("name").value();
      }
      if (!writeShader(path, shaderName, shader.definition, shader.element, scope)) {
        continue;
      }
      Spec* terminal =
          layer_.createProperty(path, "outputs:mtlx:" + shader.output, SpecType::Attribute);
      if (terminal != nullptr) {
        terminal->setField(fields::kTypeName, Token{"token"});
        connect(*terminal, path.appendChild(shaderName).appendProperty("outputs:" + shader.output));
      }
    }
    for (const NetworkElement& element : network) {
      if (element.isGraph) {
        referenceNodeGraph(path, element.element);
      } else {
        writeNode(path, element.element.attribute("name").value(), element.element, scope);
      }
    }
  }

  // The nodes outside graphs and the graphs the shaders read, directly or through such nodes,
  // each once, in the order they are met.
  std::vector<NetworkElement> networkOf(const std::vector<Terminal>& shaders) const {
    std::vector<NetworkElement> network;
    std::set<const void*> met;
    auto follow = [&](pugi::xml_node owner) {
      for (pugi::xml_node input : owner.children()) {
        if (!isInput(input)) {
          continue;
        }
        if (std::optional<NetworkElement> read = readElement(input);
            read && met.insert(read->element.internal_object()).second) {
          network.push_back(*read);
        }
      }
    };
    for (const Terminal& shader : shaders) {
      follow(shader.element);
    }
    // Nodes read by the nodes met, breadth first; graphs read nothing outside themselves.
    for (std::size_t i = 0; i < network.size(); ++i) {
      if (!network[i].isGraph) {
        follow(network[i].element);
      }
    }
    return network;
  }

  // The node or graph outside any graph that an input of a node outside graphs reads: by
  // `nodename`, by `nodegraph`, or by `output` alone naming an output of the document (version
  // 1.37).
  std::optional<NetworkElement> readElement(pugi::xml_node input) const {
    if (pugi::xml_attribute node = input.attribute("nodename")) {
      const auto found = nodes_.find(node.value());
      return found != nodes_.end() ? std::optional(NetworkElement{false, found->second})
                                   : std::nullopt;
    }
    if (pugi::xml_attribute graph = input.attribute("nodegraph")) {
      const auto found = graphs_.find(graph.value());
      return found != graphs_.end() ? std::optional(NetworkElement{true, found->second})
                                    : std::nullopt;
    }
    if (const pugi::xml_node output = documentOutput(input)) {
      const auto found = nodes_.find(output.attribute("nodename").value());
      return found != nodes_.end() ? std::optional(NetworkElement{false, found->second})
                                   : std::nullopt;
    }
    return std::nullopt;
  }

  // The output of the document an input names by `output` alone, or none.
  pugi::xml_node documentOutput(pugi::xml_node input) const {
    if (input.attribute("nodename") || input.attribute("nodegraph") ||
        input.attribute("interfacename")) {
      return {};
    }
    const auto found = outputs_.find(input.attribute("output").value());
    return found != outputs_.end() ? found->second : pugi::xml_node();
  }

  // A graph a material reads: a NodeGraph prim below the material whose nodes come from the
  // graph's one copy under /MaterialX/NodeGraphs, by an internal reference.
  void referenceNodeGraph(const Path& material, pugi::xml_node graph) {
    const std::string name = graph.attribute("name").value();
    Spec* prim = layer_.createPrim(material, name, Specifier::Def, "NodeGraph");
    if (prim == nullptr) {
      return;
    }
    ReferenceListOp references;
    references.prependedItems.push_back(
        Reference{"", nodeGraphsPath().appendChild(name), LayerOffset{}, Dictionary{}});
    prim->setField(fields::kReferences, std::move(references));
  }

  static Path nodeGraphsPath() {
    return Path::absoluteRoot().appendChild("MaterialX").appendChild("NodeGraphs");
  }

  static std::uint64_t nodeCount(pugi::xml_node graph) {
    std::uint64_t count = 0;
    for (pugi::xml_node element : graph.children()) {
      count += isNode(element) ? 1 : 0;
    }
    return count;
  }

  void writeNodeGraph(const Path& parent, pugi::xml_node graph) {
    const std::string name = graph.attribute("name").value();
    if (layer_.createPrim(parent, name, Specifier::Def, "NodeGraph") == nullptr) {
      return;
    }
    const Path path = parent.appendChild(name);
    const Scope scope{path, std::nullopt, path};
    for (pugi::xml_node element : graph.children()) {
      if (isInput(element)) {
        writeInput(path, element, Scope{path, std::nullopt, std::nullopt});
      } else if (isOutput(element)) {
        writeOutput(path, element);
      } else if (isNode(element)) {
        writeNode(path, element.attribute("name").value(), element, scope);
      }
    }
  }

  bool writeNode(const Path& parent, const std::string& name, pugi::xml_node node,
                 const Scope& scope) {
    return writeShader(parent, name, nodeDefinitionOf(node), node, scope);
  }

  // A Shader prim of the node definition, with the inputs of `element`.
  bool writeShader(const Path& parent, const std::string& name, const std::string& definition,
                   pugi::xml_node element, const Scope& scope) {
    if (layer_.createPrim(parent, name, Specifier::Def, "Shader") == nullptr) {
      return false;
    }
    const Path path = parent.appendChild(name);
    if (Spec* id = layer_.createProperty(path, "info:id", SpecType::Attribute)) {
      id->setField(fields::kTypeName, Token{"token"});
      id->setField(fields::kVariability, Variability::Uniform);
      id->setField(fields::kDefault, Token{definition});
    }
    for (pugi::xml_node input : element.children()) {
      if (isInput(input)) {
        writeInput(path, input, scope);
      }
    }
    return true;
  }

  // A graph output: a connection to the node output it names.
  void writeOutput(const Path& graph, pugi::xml_node output) {
    const ValueType* type = valueTypeOf(output.attribute("type").value());
    Spec* spec = layer_.createProperty(
        graph, std::string("outputs:") + output.attribute("name").value(), SpecType::Attribute);
    if (spec == nullptr) {
      return;
    }
    spec->setField(fields::kTypeName, Token{std::string(type ? type->usdType : "token")});
    if (pugi::xml_attribute node = output.attribute("nodename")) {
      connect(*spec, nodeOutput(graph, node.value(), output.attribute("output").value()));
    }
  }

  void writeInput(const Path& owner, pugi::xml_node input, const Scope& scope) {
    const ValueType* type = valueTypeOf(input.attribute("type").value());
    Spec* spec = layer_.createProperty(
        owner, std::string("inputs:") + input.attribute("name").value(), SpecType::Attribute);
    if (spec == nullptr) {
      return;
    }
    spec->setField(fields::kTypeName, Token{std::string(type ? type->usdType : "token")});
    const std::string_view output = input.attribute("output").value();
    if (pugi::xml_attribute node = input.attribute("nodename")) {
      connect(*spec, nodeOutput(scope.nodes, node.value(), output));
      return;
    }
    if (pugi::xml_attribute graphName = input.attribute("nodegraph")) {
      const auto graph = graphs_.find(graphName.value());
      if (!scope.graphs || graph == graphs_.end()) {
        return;
      }
      std::string outputName(output);
      if (outputName.empty()) {
        // Without an output named, a graph's only output is meant.
        auto outputs = graph->second.children("output");
        if (outputs.begin() != outputs.end()) {
          outputName = outputs.begin()->attribute("name").value();
        }
      }
      connect(*spec,
              scope.graphs->appendChild(graphName.value()).appendProperty("outputs:" + outputName));
      return;
    }
    if (pugi::xml_attribute interface = input.attribute("interfacename")) {
      if (scope.interface) {
        connect(*spec, scope.interface->appendProperty(std::string("inputs:") + interface.value()));
      }
      return;
    }
    if (const pugi::xml_node documentLevel = documentOutput(input); documentLevel && scope.graphs) {
      connect(*spec, nodeOutput(scope.nodes, documentLevel.attribute("nodename").value(),
                                documentLevel.attribute("output").value()));
      return;
    }
    pugi::xml_attribute text = input.attribute("value");
    if (!text || type == nullptr) {
      return;
    }
    const std::string_view colorSpace = inherited(input, "colorspace");
    if (type->name == "filename") {
      spec->setField(fields::kDefault,
                     AssetPath{prefixedFileName(inherited(input, "fileprefix"), text.value())});
      if (!colorSpace.empty()) {
        spec->setField(fields::kColorSpace, Token{std::string(colorSpace)});
      }
      return;
    }
    if (std::optional<Value> value = parseValue(*type, text.value(), isSrgb(colorSpace))) {
      spec->setField(fields::kDefault, std::move(*value));
    }
  }

  static Path nodeOutput(const Path& scope, std::string_view node, std::string_view output) {
    return scope.appendChild(node).appendProperty("outputs:" +
                                                  std::string(output.empty() ? "out" : output));
  }

  static void connect(Spec& spec, const Path& target) {
    if (target.isEmpty()) {
      return;
    }
    PathListOp op;
    op.isExplicit = true;
    op.explicitItems.push_back(target);
    spec.setField(fields::kConnectionPaths, std::move(op));
  }

  pugi::xml_node root_;
  Layer layer_;
  memory::WorkBudget* budget_;
  std::map<std::string, pugi::xml_node, std::less<>> graphs_;
  std::map<std::string, pugi::xml_node, std::less<>> nodes_;
  // Outputs of the document itself (version 1.37), by name.
  std::map<std::string, pugi::xml_node, std::less<>> outputs_;
};

// Counts the elements and their depth without recursion.
void checkLimits(pugi::xml_node root, const std::string& identifier) {
  std::size_t elements = 0;
  std::vector<std::pair<pugi::xml_node, std::size_t>> stack{{root, 1}};
  while (!stack.empty()) {
    const auto [node, depth] = stack.back();
    stack.pop_back();
    if (++elements > kMaximumElements) {
      throw detail::MaterialxReadError(
          identifier, "it holds more than " + std::to_string(kMaximumElements) + " elements");
    }
    if (depth > kMaximumDepth) {
      throw detail::MaterialxReadError(
          identifier, "it nests elements more than " + std::to_string(kMaximumDepth) + " deep");
    }
    for (pugi::xml_node child : node.children()) {
      if (child.type() == pugi::node_element) {
        stack.emplace_back(child, depth + 1);
      }
    }
  }
}

}  // namespace

bool looksLikeXml(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    bytes.remove_prefix(3);
  }
  const std::size_t start = bytes.find_first_not_of(" \t\r\n");
  return start != std::string_view::npos && bytes[start] == '<';
}

Layer readMaterialxLayer(std::string_view bytes, std::string_view identifier,
                         memory::WorkBudget* budget) {
  const std::string name(identifier);
  if (bytes.size() > kMaximumMaterialxBytes) {
    throw detail::MaterialxReadError(
        name, "it is larger than " + std::to_string(kMaximumMaterialxBytes >> 20) + " MiB");
  }
  pugi::xml_document document;
  // The parser expands no entities beyond XML's own and reads no DOCTYPE: nothing outside the
  // bytes is fetched.
  const pugi::xml_parse_result parsed =
      document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed) {
    throw detail::MaterialxReadError(name, std::string("it is not well-formed XML (") +
                                               parsed.description() + " at byte " +
                                               std::to_string(parsed.offset) + ")");
  }
  const pugi::xml_node root = document.child("materialx");
  if (!root) {
    throw detail::MaterialxReadError(name, "it has no <materialx> element");
  }
  checkLimits(root, name);
  return DocumentReader(root, name, budget).read();
}

}  // namespace orvanel::import::usd
