#include "parts/model_node_path.h"

#include <algorithm>
#include <nlohmann/json.hpp>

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

// One component and the path above it. `prefixHash` mixes the hashes of all components of the
// path up to and including this one, so a path's hash is known without walking it.
struct ModelNodePath::Link {
  Component component;
  std::shared_ptr<Link> parent;
  std::size_t size = 0;
  std::size_t prefixHash = 0;
};

ModelNodePath::ModelNodePath(const std::vector<Component>& components) {
  for (const Component& component : components) {
    *this = appending(component);
  }
}

ModelNodePath& ModelNodePath::operator=(const ModelNodePath& other) {
  if (this != &other) {
    std::shared_ptr<Link> previous = std::move(tail_);
    tail_ = other.tail_;
    release(previous);
  }
  return *this;
}

ModelNodePath& ModelNodePath::operator=(ModelNodePath&& other) noexcept {
  if (this != &other) {
    std::shared_ptr<Link> previous = std::move(tail_);
    tail_ = std::move(other.tail_);
    release(previous);
  }
  return *this;
}

ModelNodePath::~ModelNodePath() {
  release(tail_);
}

// Drops one reference to a chain. Links that nobody else holds are destroyed one at a time,
// each after its parent reference was taken out, so a long chain never unwinds recursively.
void ModelNodePath::release(std::shared_ptr<Link>& link) noexcept {
  while (link && link.use_count() == 1) {
    std::shared_ptr<Link> parent = std::move(link->parent);
    link.reset();
    link = std::move(parent);
  }
  link.reset();
}

const ModelNodePath& ModelNodePath::root() {
  static const ModelNodePath rootPath;
  return rootPath;
}

std::vector<ModelNodePath::Component> ModelNodePath::components() const {
  std::vector<Component> result(size());
  std::size_t index = result.size();
  for (const Link* link = tail_.get(); link; link = link->parent.get()) {
    result[--index] = link->component;
  }
  return result;
}

std::size_t ModelNodePath::size() const {
  return tail_ ? tail_->size : 0;
}

const ModelNodePath::Component& ModelNodePath::last() const {
  return tail_->component;
}

ModelNodePath ModelNodePath::parent() const {
  return tail_ ? ModelNodePath(tail_->parent) : ModelNodePath();
}

ModelNodePath ModelNodePath::appending(Component component) const {
  auto link = std::make_shared<Link>();
  link->size = size() + 1;
  link->prefixHash = mixHash(tail_ ? tail_->prefixHash : 0, component.hash());
  link->component = std::move(component);
  link->parent = tail_;
  return ModelNodePath(std::move(link));
}

bool ModelNodePath::isPrefix(const ModelNodePath& other) const {
  if (size() > other.size()) {
    return false;
  }
  const Link* candidate = other.tail_.get();
  for (std::size_t extra = other.size() - size(); extra > 0; --extra) {
    candidate = candidate->parent.get();
  }
  return sameChain(tail_.get(), candidate);
}

bool ModelNodePath::sameChain(const Link* left, const Link* right) {
  // Shared links end the walk early: paths extended from the same path share their prefix.
  while (left != right) {
    if (!left || !right || left->size != right->size || left->prefixHash != right->prefixHash ||
        !(left->component == right->component)) {
      return false;
    }
    left = left->parent.get();
    right = right->parent.get();
  }
  return true;
}

bool operator==(const ModelNodePath& a, const ModelNodePath& b) {
  return ModelNodePath::sameChain(a.tail_.get(), b.tail_.get());
}

std::strong_ordering operator<=>(const ModelNodePath& a, const ModelNodePath& b) {
  const std::vector<ModelNodePath::Component> left = a.components();
  const std::vector<ModelNodePath::Component> right = b.components();
  const std::size_t common = std::min(left.size(), right.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (auto order = left[i] <=> right[i]; order != 0) {
      return order;
    }
  }
  return left.size() <=> right.size();
}

std::size_t ModelNodePath::hash() const {
  return mixHash(std::hash<std::size_t>{}(size()), tail_ ? tail_->prefixHash : 0);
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
