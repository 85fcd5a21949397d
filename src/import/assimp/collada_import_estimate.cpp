// chargeColladaImportEstimate: what Assimp's Collada importer will make of a document, counted
// from its structure before the importer runs.
#include <pugixml.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "import/assimp/assimp_import_estimate.h"
#include "import/assimp/assimp_load_error.h"
#include "platform/error/error.h"
#include "platform/fs/bounded_file_reader.h"

namespace orvanel::import::assimp::detail {
namespace {

using Measure = memory::WorkBudget::Measure;

constexpr std::uint64_t kWithoutEnd = std::numeric_limits<std::uint64_t>::max();
// The importer reads and builds node trees by recursion, about a kilobyte of stack per level:
// deeper trees are refused (real files nest a few dozen levels).
constexpr std::uint64_t kMostNodeLevels = 1000;

// The primitive lists of a Collada mesh; each becomes a mesh of its own in the importer.
constexpr std::string_view kPrimitiveLists[] = {"triangles",  "polylist",  "polygons", "lines",
                                                "linestrips", "tristrips", "trifans"};

std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) {
  return a > kWithoutEnd - b ? kWithoutEnd : a + b;
}

// The id a local reference ("#id") names; nothing for any other reference, which the importer
// does not follow.
std::optional<std::string_view> localTarget(const pugi::xml_node& element, const char* attribute) {
  const std::string_view url = element.attribute(attribute).as_string();
  if (url.empty() || url.front() != '#') {
    return std::nullopt;
  }
  return url.substr(1);
}

// The scene graph the importer builds: nodes by the ids it resolves instances with, the
// geometries and controllers by id.
class ColladaDocument {
 public:
  explicit ColladaDocument(const pugi::xml_node& collada) {
    for (const pugi::xml_node library : collada.children("library_nodes")) {
      for (const pugi::xml_node node : library.children("node")) {
        library_[node.attribute("id").as_string()] = node;
      }
    }
    for (const pugi::xml_node library : collada.children("library_visual_scenes")) {
      for (const pugi::xml_node scene : library.children("visual_scene")) {
        library_[scene.attribute("id").as_string()] = scene;
      }
    }
    for (const pugi::xml_node library : collada.children("library_geometries")) {
      for (const pugi::xml_node geometry : library.children("geometry")) {
        geometries_.emplace(geometry.attribute("id").as_string(), geometry);
      }
    }
    for (const pugi::xml_node library : collada.children("library_controllers")) {
      for (const pugi::xml_node controller : library.children("controller")) {
        controllers_.emplace(controller.attribute("id").as_string(), controller);
      }
    }
    const pugi::xml_node instance = collada.child("scene").child("instance_visual_scene");
    if (const auto target = localTarget(instance, "url")) {
      const auto found = library_.find(std::string(*target));
      if (found != library_.end()) {
        root_ = found->second;
      }
    }
  }

  // The visual scene the document shows; empty when it names none the importer finds.
  pugi::xml_node root() const { return root_; }

  // The nodes `node` places below itself: its own child nodes, then the nodes its instances
  // name (by id among the library's nodes and scenes, else by name or id in the scene shown, as
  // the importer looks them up); an instance it cannot resolve places nothing.
  std::vector<pugi::xml_node> placed(const pugi::xml_node& node) {
    std::vector<pugi::xml_node> result;
    for (const pugi::xml_node child : node.children("node")) {
      result.push_back(child);
    }
    for (const pugi::xml_node instance : node.children("instance_node")) {
      if (const auto target = localTarget(instance, "url")) {
        if (const pugi::xml_node found = resolve(std::string(*target))) {
          result.push_back(found);
        }
      }
    }
    return result;
  }

  // The geometry an `instance_geometry` or `instance_controller` of a node shows.
  pugi::xml_node shownGeometry(const pugi::xml_node& instance) const {
    const auto target = localTarget(instance, "url");
    if (!target) {
      return {};
    }
    std::string id(*target);
    if (std::string_view(instance.name()) == "instance_controller") {
      const auto controller = controllers_.find(id);
      if (controller == controllers_.end()) {
        return {};
      }
      pugi::xml_node source = controller->second.child("skin");
      if (!source) {
        source = controller->second.child("morph");
      }
      const auto geometry = localTarget(source, "source");
      if (!geometry) {
        return {};
      }
      id = std::string(*geometry);
    }
    const auto found = geometries_.find(id);
    return found == geometries_.end() ? pugi::xml_node() : found->second;
  }

 private:
  pugi::xml_node resolve(const std::string& id) {
    if (const auto found = library_.find(id); found != library_.end()) {
      return found->second;
    }
    const auto [cached, added] = byName_.emplace(id, pugi::xml_node());
    if (added && root_) {
      cached->second = findInScene(id);
    }
    return cached->second;
  }

  // The first node of the scene shown, in document order, whose name or id is `id`.
  pugi::xml_node findInScene(const std::string& id) const {
    std::vector<pugi::xml_node> pending{root_};
    while (!pending.empty()) {
      const pugi::xml_node node = pending.back();
      pending.pop_back();
      if (id == node.attribute("name").as_string() || id == node.attribute("id").as_string()) {
        return node;
      }
      std::vector<pugi::xml_node> children;
      for (const pugi::xml_node child : node.children("node")) {
        children.push_back(child);
      }
      pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return {};
  }

  std::unordered_map<std::string, pugi::xml_node> library_;
  std::unordered_map<std::string, pugi::xml_node> geometries_;
  std::unordered_map<std::string, pugi::xml_node> controllers_;
  std::unordered_map<std::string, pugi::xml_node> byName_;
  pugi::xml_node root_;
};

// The most levels of nodes nested in one another in the document's libraries of nodes and
// scenes, as the importer reads them.
std::uint64_t deepestNodeNesting(const pugi::xml_node& collada) {
  std::vector<std::pair<pugi::xml_node, std::uint64_t>> pending;
  for (const auto& [library, top] :
       {std::pair("library_nodes", "node"), std::pair("library_visual_scenes", "visual_scene")}) {
    for (const pugi::xml_node element : collada.children(library)) {
      for (const pugi::xml_node node : element.children(top)) {
        pending.emplace_back(node, 1);
      }
    }
  }
  std::uint64_t deepest = 0;
  while (!pending.empty()) {
    const auto [node, level] = pending.back();
    pending.pop_back();
    deepest = std::max(deepest, level);
    for (const pugi::xml_node child : node.children("node")) {
      pending.emplace_back(child, level + 1);
    }
  }
  return deepest;
}

// What the importer builds from the scene shown: its nodes (an instanced node each time it is
// placed), how many levels deep they go, and the geometries they show.
struct SceneTally {
  std::uint64_t nodes = 0;
  std::uint64_t levels = 0;
  std::vector<pugi::xml_node> geometries;
};

// Counts the nodes below and including the root, and their levels, without recursion: each
// distinct node is counted once (its count and height kept for every place it is instanced) and
// a node that places itself, directly or through others, makes the count endless.
SceneTally tallyScene(ColladaDocument& document) {
  struct Frame {
    pugi::xml_node node;
    std::vector<pugi::xml_node> placed;
    std::size_t next = 0;
    std::uint64_t count = 1;
    std::uint64_t height = 1;
  };
  struct Counted {
    std::uint64_t count;
    std::uint64_t height;
  };
  SceneTally tally;
  std::unordered_map<const void*, Counted> counted;
  std::unordered_set<const void*> open;
  std::unordered_set<const void*> geometries;
  std::vector<Frame> stack;
  const auto enter = [&](const pugi::xml_node& node) {
    open.insert(node.internal_object());
    for (const pugi::xml_node instance : node.children()) {
      const std::string_view name = instance.name();
      if (name == "instance_geometry" || name == "instance_controller") {
        const pugi::xml_node geometry = document.shownGeometry(instance);
        if (geometry && geometries.insert(geometry.internal_object()).second) {
          tally.geometries.push_back(geometry);
        }
      }
    }
    stack.push_back({node, document.placed(node)});
  };
  enter(document.root());
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next == frame.placed.size()) {
      const Counted done{frame.count, frame.height};
      counted.emplace(frame.node.internal_object(), done);
      open.erase(frame.node.internal_object());
      stack.pop_back();
      if (stack.empty()) {
        tally.nodes = done.count;
        tally.levels = done.height;
      } else {
        stack.back().count = saturatingAdd(stack.back().count, done.count);
        stack.back().height = std::max(stack.back().height, done.height + 1);
      }
      continue;
    }
    const pugi::xml_node next = frame.placed[frame.next++];
    if (open.contains(next.internal_object())) {
      tally.nodes = kWithoutEnd;
      return tally;
    }
    if (const auto found = counted.find(next.internal_object()); found != counted.end()) {
      frame.count = saturatingAdd(frame.count, found->second.count);
      frame.height = std::max(frame.height, found->second.height + 1);
      continue;
    }
    if (stack.size() >= kMostNodeLevels) {
      tally.levels = stack.size() + 1;
      return tally;
    }
    enter(next);
  }
  return tally;
}

}  // namespace

void chargeColladaImportEstimate(const std::filesystem::path& file, memory::WorkBudget& budget) {
  std::string text;
  try {
    const fs::OpenedRegularFile opened = fs::openRegularFile(file);
    text = fs::readAtMost(opened.fd.get(), std::numeric_limits<std::size_t>::max() - 1, file,
                          opened.size);
  } catch (const Error&) {
    return;
  }
  pugi::xml_document xml;
  if (!xml.load_buffer_inplace(text.data(), text.size())) {
    return;
  }
  const pugi::xml_node collada = xml.child("COLLADA");
  const auto tooDeep = [&] {
    return AssimpLoadError(
        file.filename().string(),
        "its nodes are nested more than " + std::to_string(kMostNodeLevels) + " levels deep");
  };
  if (deepestNodeNesting(collada) > kMostNodeLevels) {
    throw tooDeep();
  }
  ColladaDocument document(collada);
  if (!document.root()) {
    return;
  }
  const SceneTally scene = tallyScene(document);
  if (scene.nodes != kWithoutEnd && scene.levels > kMostNodeLevels) {
    throw tooDeep();
  }
  // The scene's own node stands for the file and is charged only when it carries content.
  budget.charge(Measure::nodes, scene.nodes - 1);
  std::uint64_t elements = 0;
  std::uint64_t primitives = 0;
  for (const pugi::xml_node geometry : scene.geometries) {
    for (const pugi::xml_node list : geometry.child("mesh").children()) {
      const std::string_view name = list.name();
      const std::uint64_t count = list.attribute("count").as_ullong();
      if (count > 0 && std::find(std::begin(kPrimitiveLists), std::end(kPrimitiveLists), name) !=
                           std::end(kPrimitiveLists)) {
        elements += 1;
        primitives = saturatingAdd(primitives, count);
      }
    }
  }
  budget.charge(Measure::elements, elements);
  budget.charge(Measure::triangles, primitives);
}

}  // namespace orvanel::import::assimp::detail
