#include "parts/listed_model_parts_document.h"

#include <nlohmann/json.hpp>

#include "platform/json/canonical_json_writer.h"
#include "platform/json/object_reader.h"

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

ListedModelVector3 vectorFromJson(const json::ObjectReader& reader) {
  return {reader.requiredDouble("x"), reader.requiredDouble("y"), reader.requiredDouble("z")};
}

ListedModelLocalTransform transformFromJson(const json::ObjectReader& reader) {
  ListedModelLocalTransform transform;
  if (std::optional<json::ArrayReader> matrix = reader.optionalArray("column_major_matrix")) {
    if (matrix->size() != 16) {
      json::failInvalidValue(matrix->path(), "A column-major matrix has 16 numbers.");
    }
    std::array<double, 16> elements{};
    for (std::size_t i = 0; i < elements.size(); ++i) {
      elements[i] = matrix->number(i);
    }
    transform.columnMajorMatrix = elements;
  }
  if (std::optional<json::ObjectReader> translation = reader.optionalObject("translation")) {
    transform.translation = vectorFromJson(*translation);
  }
  if (std::optional<json::ObjectReader> rotation = reader.optionalObject("rotation")) {
    transform.rotation =
        ListedModelQuaternion{rotation->requiredDouble("x"), rotation->requiredDouble("y"),
                              rotation->requiredDouble("z"), rotation->requiredDouble("w")};
  }
  if (std::optional<json::ObjectReader> scale = reader.optionalObject("scale")) {
    transform.scale = vectorFromJson(*scale);
  }
  return transform;
}

ListedModelPart partFromJson(const json::ObjectReader& reader) {
  std::optional<ModelPartSelector> parent;
  if (const nlohmann::json* value = reader.find("parent")) {
    parent = modelPartSelectorFromJson(*value, reader.keyPath("parent"));
  }
  return ListedModelPart{
      .originalName = reader.requiredString("original_name"),
      .sourceID = reader.requiredString("source_id"),
      .selector = modelPartSelectorFromJson(reader.require("selector"), reader.keyPath("selector")),
      .parent = std::move(parent),
      .hasGeometry = reader.requiredBool("has_geometry"),
      .hasChildren = reader.requiredBool("has_children"),
      .localTransform = transformFromJson(reader.requiredObject("local_transform")),
      .isRotatable = reader.requiredBool("rotatable"),
      .rotationBlockReason = reader.optionalString("rotation_block_reason"),
  };
}

}  // namespace

ListedModelPartsDocument listedModelPartsDocumentFromJson(const nlohmann::json& value,
                                                          const std::string& path) {
  const json::ObjectReader reader(value, path);
  ListedModelPartsDocument document;
  document.schema = reader.requiredString("schema");
  document.version = reader.requiredInteger<int>("version");
  document.modelSHA256 = reader.requiredString("model_sha256");
  document.format = modelFormatFromJson(reader.require("format"), reader.keyPath("format"));
  const json::ArrayReader parts = reader.requiredArray("parts");
  for (std::size_t i = 0; i < parts.size(); ++i) {
    document.parts.push_back(partFromJson(parts.object(i)));
  }
  return document;
}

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
                                   {"parts", std::move(partsJson)}};
  return json::writeCanonicalJson(document);
}

}  // namespace orvanel
