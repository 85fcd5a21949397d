#include "parts/listed_model_parts_document.h"

#include <nlohmann/json.hpp>

#include "platform/json/canonical_json_writer.h"

namespace orvanel {

namespace {

nlohmann::json vectorJson(const ListedModelVector3& v) {
  return {{"x", v.x}, {"y", v.y}, {"z", v.z}};
}

nlohmann::json transformJson(const ListedModelLocalTransform& transform) {
  nlohmann::json result = nlohmann::json::object();
  result["column_major_matrix"] =
      transform.columnMajorMatrix ? nlohmann::json(*transform.columnMajorMatrix) : nullptr;
  if (transform.translation) {
    result["translation"] = vectorJson(*transform.translation);
  }
  if (transform.rotation) {
    const ListedModelQuaternion& q = *transform.rotation;
    result["rotation"] = {{"x", q.x}, {"y", q.y}, {"z", q.z}, {"w", q.w}};
  }
  if (transform.scale) {
    result["scale"] = vectorJson(*transform.scale);
  }
  return result;
}

}  // namespace

std::string ListedModelPartsDocument::canonicalJSONData() const {
  nlohmann::json partsJson = nlohmann::json::array();
  for (const ListedModelPart& part : parts) {
    nlohmann::json partJson = {{"original_name", part.originalName},
                               {"source_id", part.sourceID},
                               {"selector", part.selector.canonicalString()},
                               {"has_geometry", part.hasGeometry},
                               {"has_children", part.hasChildren},
                               {"local_transform", transformJson(part.localTransform)},
                               {"rotatable", part.isRotatable}};
    if (part.parent) {
      partJson["parent"] = part.parent->canonicalString();
    }
    if (part.rotationBlockReason) {
      partJson["rotation_block_reason"] = *part.rotationBlockReason;
    }
    partsJson.push_back(std::move(partJson));
  }
  const nlohmann::json document = {{"schema", schema},
                                   {"version", version},
                                   {"model_sha256", modelSHA256},
                                   {"format", std::string(rawValue(format))},
                                   {"parts", partsJson}};
  return json::writeCanonicalJson(document);
}

}  // namespace orvanel
