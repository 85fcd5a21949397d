#include "support/scene_tree_comparison.h"

#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "platform/scene/geometry.h"
#include "platform/scene/node.h"

namespace orvanel::testing {
namespace {

template <typename T>
bool sameBits(std::span<const T> a, std::span<const T> b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size_bytes()) == 0);
}

std::string materialDifference(const sg::Material& a, const sg::Material& b) {
  if (a.name != b.name) {
    return "material name " + a.name.value_or("(none)") + " / " + b.name.value_or("(none)");
  }
  if (a.lightingModel != b.lightingModel || a.diffuse.contents != b.diffuse.contents ||
      a.emission.contents != b.emission.contents || a.specular.contents != b.specular.contents ||
      a.transparent.contents != b.transparent.contents || a.transparency != b.transparency ||
      a.shininess != b.shininess || a.isDoubleSided != b.isDoubleSided) {
    return "material " + a.name.value_or("(none)") + " settings";
  }
  return {};
}

std::string geometryDifference(const sg::Geometry& a, const sg::Geometry& b) {
  if (a.name != b.name) {
    return "geometry name " + a.name.value_or("(none)") + " / " + b.name.value_or("(none)");
  }
  if (a.sources().size() != b.sources().size()) {
    return "source count " + std::to_string(a.sources().size()) + " / " +
           std::to_string(b.sources().size());
  }
  for (std::size_t i = 0; i < a.sources().size(); ++i) {
    const sg::GeometrySource& x = *a.sources()[i];
    const sg::GeometrySource& y = *b.sources()[i];
    if (x.semantic() != y.semantic() || x.componentsPerVector() != y.componentsPerVector() ||
        x.setIndex() != y.setIndex()) {
      return "source " + std::to_string(i) + " kind";
    }
    if (x.vectorCount() != y.vectorCount()) {
      return "source " + std::to_string(i) + " vector count " + std::to_string(x.vectorCount()) +
             " / " + std::to_string(y.vectorCount());
    }
    if (!sameBits(x.data(), y.data())) {
      return "source " + std::to_string(i) + " data";
    }
  }
  if (a.elements().size() != b.elements().size()) {
    return "element count " + std::to_string(a.elements().size()) + " / " +
           std::to_string(b.elements().size());
  }
  for (std::size_t i = 0; i < a.elements().size(); ++i) {
    const sg::GeometryElement& x = *a.elements()[i];
    const sg::GeometryElement& y = *b.elements()[i];
    if (x.primitiveType() != y.primitiveType() || x.primitiveCount() != y.primitiveCount()) {
      return "element " + std::to_string(i) + " primitives " + std::to_string(x.primitiveCount()) +
             " / " + std::to_string(y.primitiveCount());
    }
    if (!sameBits(x.indices(), y.indices()) ||
        !sameBits(x.polygonVertexCounts(), y.polygonVertexCounts())) {
      return "element " + std::to_string(i) + " indices";
    }
  }
  if (a.materials().size() != b.materials().size()) {
    return "material count";
  }
  // The same material object on the same elements, so that a material library applied by
  // name reaches the same elements.
  std::map<const sg::Material*, const sg::Material*> pairs;
  for (std::size_t i = 0; i < a.materials().size(); ++i) {
    const sg::Material* x = a.materials()[i].get();
    const sg::Material* y = b.materials()[i].get();
    if (!x || !y) {
      if (x != y) {
        return "material " + std::to_string(i) + " missing";
      }
      continue;
    }
    auto [pair, added] = pairs.emplace(x, y);
    if (pair->second != y) {
      return "material sharing at element " + std::to_string(i);
    }
    if (std::string difference = materialDifference(*x, *y); !difference.empty()) {
      return difference;
    }
  }
  return {};
}

}  // namespace

std::string sceneTreeDifference(const sg::Scene& expected, const sg::Scene& actual) {
  std::vector<std::pair<const sg::Node*, const sg::Node*>> pending{
      {expected.rootNode().get(), actual.rootNode().get()}};
  while (!pending.empty()) {
    auto [a, b] = pending.back();
    pending.pop_back();
    const std::string where = "node " + a->name().value_or("(unnamed)") + ": ";
    if (a->name() != b->name()) {
      return where + "name / " + b->name().value_or("(unnamed)");
    }
    if (a->transform() != b->transform()) {
      return where + "transform";
    }
    if (!a->geometry() != !b->geometry()) {
      return where + "geometry on one side only";
    }
    if (a->geometry()) {
      if (std::string difference = geometryDifference(*a->geometry(), *b->geometry());
          !difference.empty()) {
        return where + difference;
      }
    }
    if (a->children().size() != b->children().size()) {
      return where + "child count " + std::to_string(a->children().size()) + " / " +
             std::to_string(b->children().size());
    }
    for (std::size_t i = a->children().size(); i-- > 0;) {
      pending.emplace_back(a->children()[i].get(), b->children()[i].get());
    }
  }
  return {};
}

}  // namespace orvanel::testing
