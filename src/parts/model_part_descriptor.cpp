#include "parts/model_part_descriptor.h"

#include <nlohmann/json.hpp>

#include "platform/json/object_reader.h"

namespace orvanel {
namespace {

void copyOwnFields(const ModelPartDescriptor& from, ModelPartDescriptor& to) {
  to.sourceID = from.sourceID;
  to.path = from.path;
  to.name = from.name;
  to.hasGeometry = from.hasGeometry;
  to.isAuthoredHidden = from.isAuthoredHidden;
}

bool ownFieldsEqual(const ModelPartDescriptor& a, const ModelPartDescriptor& b) {
  return a.sourceID == b.sourceID && a.path == b.path && a.name == b.name &&
         a.hasGeometry == b.hasGeometry && a.isAuthoredHidden == b.isAuthoredHidden &&
         a.children.size() == b.children.size();
}

// Fills the empty child list of `to` with copies of the subtree below `from`, level by level.
void copySubtree(const ModelPartDescriptor& from, ModelPartDescriptor& to) {
  std::vector<std::pair<const ModelPartDescriptor*, ModelPartDescriptor*>> pending{{&from, &to}};
  while (!pending.empty()) {
    const auto [source, target] = pending.back();
    pending.pop_back();
    target->children.resize(source->children.size());
    for (std::size_t i = 0; i < source->children.size(); ++i) {
      copyOwnFields(source->children[i], target->children[i]);
      pending.emplace_back(&source->children[i], &target->children[i]);
    }
  }
}

// Destroys a subtree from its top down: every part's children are moved onto the work list
// before the part itself goes, so no destructor has children left to recurse into.
void dismantle(std::vector<ModelPartDescriptor>&& children) noexcept {
  std::vector<ModelPartDescriptor> pending = std::move(children);
  while (!pending.empty()) {
    ModelPartDescriptor part = std::move(pending.back());
    pending.pop_back();
    for (ModelPartDescriptor& child : part.children) {
      pending.push_back(std::move(child));
    }
    part.children.clear();
  }
}

}  // namespace

ModelPartDescriptor::ModelPartDescriptor(const ModelPartDescriptor& other) {
  copyOwnFields(other, *this);
  copySubtree(other, *this);
}

ModelPartDescriptor& ModelPartDescriptor::operator=(const ModelPartDescriptor& other) {
  if (this != &other) {
    ModelPartDescriptor copy(other);
    *this = std::move(copy);
  }
  return *this;
}

ModelPartDescriptor& ModelPartDescriptor::operator=(ModelPartDescriptor&& other) noexcept {
  if (this != &other) {
    // `other` may lie inside this part's own subtree: keep that alive until it is moved from.
    std::vector<ModelPartDescriptor> previous = std::move(children);
    sourceID = std::move(other.sourceID);
    path = std::move(other.path);
    name = std::move(other.name);
    hasGeometry = other.hasGeometry;
    isAuthoredHidden = other.isAuthoredHidden;
    children = std::move(other.children);
    dismantle(std::move(previous));
  }
  return *this;
}

ModelPartDescriptor::~ModelPartDescriptor() {
  if (!children.empty()) {
    dismantle(std::move(children));
  }
}

bool operator==(const ModelPartDescriptor& a, const ModelPartDescriptor& b) {
  std::vector<std::pair<const ModelPartDescriptor*, const ModelPartDescriptor*>> pending{{&a, &b}};
  while (!pending.empty()) {
    const auto [left, right] = pending.back();
    pending.pop_back();
    if (!ownFieldsEqual(*left, *right)) {
      return false;
    }
    for (std::size_t i = 0; i < left->children.size(); ++i) {
      pending.emplace_back(&left->children[i], &right->children[i]);
    }
  }
  return true;
}

std::vector<ModelPartDescriptor> ModelPartDescriptor::flattened() const {
  // Iterative pre-order walk: part trees may be deep.
  std::vector<ModelPartDescriptor> result;
  std::vector<const ModelPartDescriptor*> stack{this};
  while (!stack.empty()) {
    const ModelPartDescriptor* current = stack.back();
    stack.pop_back();
    result.push_back(*current);
    for (auto child = current->children.rbegin(); child != current->children.rend(); ++child) {
      stack.push_back(&*child);
    }
  }
  return result;
}

bool ModelPartDescriptor::containsGeometry() const {
  std::vector<const ModelPartDescriptor*> stack{this};
  while (!stack.empty()) {
    const ModelPartDescriptor* current = stack.back();
    stack.pop_back();
    if (current->hasGeometry) {
      return true;
    }
    for (const auto& child : current->children) {
      stack.push_back(&child);
    }
  }
  return false;
}

nlohmann::json toJson(const ModelPartDescriptor& descriptor) {
  nlohmann::json children = nlohmann::json::array();
  for (const auto& child : descriptor.children) {
    children.push_back(toJson(child));
  }
  return nlohmann::json{{"sourceID", descriptor.sourceID.rawValue()},
                        {"path", toJson(descriptor.path)},
                        {"name", descriptor.name},
                        {"hasGeometry", descriptor.hasGeometry},
                        {"isAuthoredHidden", descriptor.isAuthoredHidden},
                        {"children", std::move(children)}};
}

ModelPartDescriptor modelPartDescriptorFromJson(const nlohmann::json& value,
                                                const std::string& path) {
  json::ObjectReader reader(value, path);
  ModelPartDescriptor result;
  result.sourceID = ModelNodeSourceID(reader.requiredString("sourceID"));
  result.path = modelNodePathFromJson(reader.require("path"), reader.keyPath("path"));
  result.name = reader.requiredString("name");
  result.hasGeometry = reader.requiredBool("hasGeometry");
  result.isAuthoredHidden = reader.requiredBool("isAuthoredHidden");
  json::ArrayReader children = reader.requiredArray("children");
  for (std::size_t i = 0; i < children.size(); ++i) {
    result.children.push_back(modelPartDescriptorFromJson(children.at(i), children.elementPath(i)));
  }
  return result;
}

}  // namespace orvanel
