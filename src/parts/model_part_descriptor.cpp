#include "parts/model_part_descriptor.h"

#include "platform/json/object_reader.h"

namespace orvanel {
namespace {

void appendFlattened(const ModelPartDescriptor& part, std::vector<ModelPartDescriptor>& out) {
  // Iterative pre-order walk: part trees may be deep.
  std::vector<const ModelPartDescriptor*> stack{&part};
  while (!stack.empty()) {
    const ModelPartDescriptor* current = stack.back();
    stack.pop_back();
    out.push_back(*current);
    out.back().children = current->children;
    for (auto child = current->children.rbegin(); child != current->children.rend(); ++child) {
      stack.push_back(&*child);
    }
  }
}

}  // namespace

std::vector<ModelPartDescriptor> ModelPartDescriptor::flattened() const {
  std::vector<ModelPartDescriptor> result;
  appendFlattened(*this, result);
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
