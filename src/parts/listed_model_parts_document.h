#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "parts/model_part_selector.h"
#include "types/model_format.h"

namespace orvanel {

struct ListedModelVector3 {
  double x = 0;
  double y = 0;
  double z = 0;
};

/// A rotation quaternion; `w` is the scalar part.
struct ListedModelQuaternion {
  double x = 0;
  double y = 0;
  double z = 0;
  double w = 1;
};

/// A part's local transform: the matrix when all its elements are finite, and its rigid split
/// when it has one.
struct ListedModelLocalTransform {
  std::optional<std::array<double, 16>> columnMajorMatrix;
  std::optional<ListedModelVector3> translation;
  std::optional<ListedModelQuaternion> rotation;
  std::optional<ListedModelVector3> scale;
};

struct ListedModelPart {
  std::string originalName;
  std::string sourceID;
  ModelPartSelector selector;
  std::optional<ModelPartSelector> parent;
  bool hasGeometry = false;
  bool hasChildren = false;
  ListedModelLocalTransform localTransform;
  bool isRotatable = false;
  std::optional<std::string> rotationBlockReason;
};

/// The part inventory that --list-parts prints.
struct ListedModelPartsDocument {
  static constexpr const char* kSchema = "org.orvanel.orvanel-render.parts";

  std::string schema = kSchema;
  int version = 1;
  std::string modelSHA256;
  ModelFormat format = ModelFormat::glb;
  std::vector<ListedModelPart> parts;

  /// The document's bytes: canonical JSON with sorted keys, escaped slashes and one final line
  /// feed. "column_major_matrix" is written as null when absent; every other absent value is
  /// left out with its key. Throws json::JsonError for a non-finite number.
  std::string canonicalJSONData() const;
};

/// Reads an inventory document back: the five document keys and every part key but "parent" and
/// "rotation_block_reason" are required; "format" must be a model format's raw value and the
/// selectors must parse; the local-transform keys are optional (absent or null: absent); schema
/// and version are taken as they come; other keys are ignored. Throws json::JsonError naming the
/// offending key's path.
ListedModelPartsDocument listedModelPartsDocumentFromJson(const nlohmann::json& value,
                                                          const std::string& path = {});

}  // namespace orvanel
