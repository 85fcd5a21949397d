#include "parts/explicit_pose_document.h"

#include <nlohmann/json.hpp>
#include <unordered_set>

#include "parts/explicit_pose_document_error.h"
#include "parts/model_pose_contract_error.h"
#include "platform/json/json_error.h"
#include "platform/json/json_parser.h"
#include "platform/json/object_reader.h"
#include "platform/text/canonical_text.h"
#include "platform/text/whitespace.h"

namespace orvanel {
namespace {

bool isLowerCaseSHA256(std::string_view text) {
  if (text.size() != 64)
    return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
      return false;
  }
  return true;
}

ModelPartRotation readRotation(const json::ObjectReader& object) {
  return ModelPartRotation{
      modelPartSelectorFromJson(object.require("selector"), object.keyPath("selector")),
      localRotationDegreesFromJson(object.require("local_degrees"),
                                   object.keyPath("local_degrees")),
  };
}

ExplicitModelPose readPose(const json::ObjectReader& object) {
  ExplicitModelPose pose;
  pose.id = object.requiredString("id");
  pose.label = object.optionalString("label");
  const json::ArrayReader rotations = object.requiredArray("rotations");
  pose.rotations.reserve(rotations.size());
  for (std::size_t i = 0; i < rotations.size(); ++i) {
    pose.rotations.push_back(readRotation(rotations.object(i)));
  }
  return pose;
}

ExplicitPoseDocument readDocument(const nlohmann::json& value) {
  const json::ObjectReader object(value);
  ExplicitPoseDocument document;
  document.schema = object.requiredString("schema");
  document.version = object.requiredInteger<std::int64_t>("version");
  document.modelSHA256 = object.optionalString("model_sha256");
  const json::ArrayReader poses = object.requiredArray("poses");
  document.poses.reserve(poses.size());
  for (std::size_t i = 0; i < poses.size(); ++i)
    document.poses.push_back(readPose(poses.object(i)));
  return document;
}

}  // namespace

void ExplicitPoseDocument::validate(const std::optional<std::string>& expectedModelSHA256) const {
  using Error = ExplicitPoseDocumentError;
  if (!text::canonicallyEqual(schema, kSchema))
    throw Error::invalidSchema(schema);
  if (version != kVersion)
    throw Error::unsupportedVersion(version);
  if (modelSHA256) {
    if (!isLowerCaseSHA256(*modelSHA256))
      throw Error::invalidModelSHA256(*modelSHA256);
    if (expectedModelSHA256 && *expectedModelSHA256 != *modelSHA256) {
      throw Error::modelSHA256Mismatch(*modelSHA256, *expectedModelSHA256);
    }
  }
  if (poses.empty())
    throw Error::noPoses();
  if (poses.size() > kMaximumPoses)
    throw Error::tooManyPoses(kMaximumPoses);

  std::unordered_set<std::string, text::CanonicalHash, text::CanonicalEqual> seenIDs;
  for (std::size_t index = 0; index < poses.size(); ++index) {
    const ExplicitModelPose& pose = poses[index];
    if (text::isBlank(pose.id))
      throw Error::invalidPoseID(static_cast<std::int64_t>(index));
    if (!seenIDs.insert(pose.id).second)
      throw Error::duplicatePoseID(pose.id);
    if (pose.rotations.size() > kMaximumRotationsPerPose) {
      throw Error::tooManyRotations(pose.id, kMaximumRotationsPerPose);
    }
    std::unordered_set<ModelPartSelector> seenSelectors;
    for (const ModelPartRotation& rotation : pose.rotations) {
      rotation.localDegrees.validate();
      if (!seenSelectors.insert(rotation.selector).second) {
        throw Error::duplicateSelector(pose.id, rotation.selector.canonicalString());
      }
    }
  }
}

ExplicitPoseDocument ExplicitPoseDocument::decode(std::string_view bytes) {
  if (bytes.size() > kMaximumByteCount) {
    throw ExplicitPoseDocumentError::payloadTooLarge(kMaximumByteCount);
  }
  ExplicitPoseDocument document;
  try {
    document = readDocument(json::parseJson(bytes, kMaximumByteCount));
    document.validate(std::nullopt);
  } catch (const json::JsonError& error) {
    throw ExplicitPoseDocumentError::invalidJSON(error.description());
  } catch (const ModelPoseContractError& error) {
    throw ExplicitPoseDocumentError::invalidJSON(error.description());
  }
  return document;
}

nlohmann::json toJson(const ExplicitPoseDocument& document) {
  document.validate(std::nullopt);
  nlohmann::json poses = nlohmann::json::array();
  for (const ExplicitModelPose& pose : document.poses) {
    nlohmann::json rotations = nlohmann::json::array();
    for (const ModelPartRotation& rotation : pose.rotations) {
      rotations.push_back({{"selector", toJson(rotation.selector)},
                           {"local_degrees", toJson(rotation.localDegrees)}});
    }
    nlohmann::json object = {{"id", pose.id}, {"rotations", std::move(rotations)}};
    if (pose.label)
      object["label"] = *pose.label;
    poses.push_back(std::move(object));
  }
  nlohmann::json object = {
      {"schema", document.schema}, {"version", document.version}, {"poses", std::move(poses)}};
  if (document.modelSHA256)
    object["model_sha256"] = *document.modelSHA256;
  return object;
}

}  // namespace orvanel
