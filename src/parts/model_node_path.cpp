#include "parts/model_node_path.h"

#include "platform/json/object_reader.h"
#include "platform/text/canonical_text.h"

namespace orvanel {
namespace {

std::size_t mixHash(std::size_t seed, std::size_t value) {
  return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

}  // namespace

ModelNodePath::Component::Component(ModelNodeSourceID sourceID, std::string originalName)
    : sourceID_(std::move(sourceID)),
      originalName_(std::move(originalName)),
      nameKey_(text::nfc(originalName_)) {}

bool operator==(const ModelNodePath::Component& a, const ModelNodePath::Component& b) {
  return a.sourceID_ == b.sourceID_ && a.nameKey_ == b.nameKey_;
}

std::strong_ordering operator<=>(const ModelNodePath::Component& a,
                                 const ModelNodePath::Component& b) {
  if (auto order = a.sourceID_ <=> b.sourceID_; order != 0) {
    return order;
  }
  return a.nameKey_ <=> b.nameKey_;
}

std::size_t ModelNodePath::Component::hash() const {
  return mixHash(sourceID_.hash(), std::hash<std::string>{}(nameKey_));
}

ModelNodePath::ModelNodePath(std::vector<Component> components)
    : components_(std::move(components)) {}

const ModelNodePath& ModelNodePath::root() {
  static const ModelNodePath rootPath;
  return rootPath;
}

ModelNodePath ModelNodePath::appending(Component component) const {
  std::vector<Component> extended = components_;
  extended.push_back(std::move(component));
  return ModelNodePath(std::move(extended));
}

bool ModelNodePath::isPrefix(const ModelNodePath& other) const {
  if (components_.size() > other.components_.size()) {
    return false;
  }
  for (std::size_t i = 0; i < components_.size(); ++i) {
    if (!(components_[i] == other.components_[i])) {
      return false;
    }
  }
  return true;
}

std::strong_ordering operator<=>(const ModelNodePath& a, const ModelNodePath& b) {
  std::size_t common = std::min(a.components_.size(), b.components_.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (auto order = a.components_[i] <=> b.components_[i]; order != 0) {
      return order;
    }
  }
  return a.components_.size() <=> b.components_.size();
}

std::size_t ModelNodePath::hash() const {
  std::size_t seed = std::hash<std::size_t>{}(components_.size());
  for (const Component& component : components_) {
    seed = mixHash(seed, component.hash());
  }
  return seed;
}

nlohmann::json toJson(const ModelNodePath::Component& component) {
  return nlohmann::json{{"sourceID", component.sourceID().rawValue()},
                        {"originalName", component.originalName()}};
}

nlohmann::json toJson(const ModelNodePath& path) {
  nlohmann::json components = nlohmann::json::array();
  for (const auto& component : path.components()) {
    components.push_back(toJson(component));
  }
  return nlohmann::json{{"components", std::move(components)}};
}

ModelNodePath::Component modelNodePathComponentFromJson(const nlohmann::json& value,
                                                        const std::string& path) {
  json::ObjectReader reader(value, path);
  std::string sourceID = reader.requiredString("sourceID");
  std::string name = reader.requiredString("originalName");
  return ModelNodePath::Component(ModelNodeSourceID(std::move(sourceID)), std::move(name));
}

ModelNodePath modelNodePathFromJson(const nlohmann::json& value, const std::string& path) {
  json::ObjectReader reader(value, path);
  json::ArrayReader array = reader.requiredArray("components");
  std::vector<ModelNodePath::Component> components;
  components.reserve(array.size());
  for (std::size_t i = 0; i < array.size(); ++i) {
    components.push_back(modelNodePathComponentFromJson(array.at(i), array.elementPath(i)));
  }
  return ModelNodePath(std::move(components));
}

}  // namespace orvanel
