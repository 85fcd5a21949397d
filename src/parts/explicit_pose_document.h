#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "parts/explicit_model_pose.h"

namespace orvanel {

/// The ordered explicit poses in which one model is to be rendered, read from a pose file or
/// built by the command line.
struct ExplicitPoseDocument {
  /// The pose-document schema identifier.
  static constexpr std::string_view kSchema = "org.orvanel.orvanel-render.poses";
  static constexpr std::int64_t kVersion = 1;
  /// Pose files may hold at most 16 MiB.
  static constexpr std::size_t kMaximumByteCount = 16'777'216;
  static constexpr std::size_t kMaximumPoses = 4096;
  static constexpr std::size_t kMaximumRotationsPerPose = 256;

  std::string schema;
  std::int64_t version = 0;
  /// 64 lower-case hexadecimal characters: the SHA-256 of the model the poses were made for.
  std::optional<std::string> modelSHA256;
  std::vector<ExplicitModelPose> poses;

  /// Checks the document in rule order; the first failure ends it: schema, version, the hash's
  /// form and (when `expectedModelSHA256` is given and the document has a hash) its match,
  /// 1 to 4096 poses, then per pose a non-blank unique id, at most 256 rotations, valid local
  /// degrees and no selector twice.
  /// Throws ExplicitPoseDocumentError, or ModelPoseContractError for invalid local degrees.
  void validate(const std::optional<std::string>& expectedModelSHA256) const;

  /// Reads a pose file's bytes and validates the result without a model hash. More than
  /// 16,777,216 bytes fail with payloadTooLarge before any parsing; a rule broken by the
  /// document fails with its ExplicitPoseDocumentError; every other failure (malformed JSON, a
  /// missing key, a wrong type, a selector that does not parse, local degrees without an axis)
  /// becomes invalidJSON carrying the reader's description.
  static ExplicitPoseDocument decode(std::string_view bytes);

  friend bool operator==(const ExplicitPoseDocument&, const ExplicitPoseDocument&) = default;
};

/// The JSON form with snake_case keys ("schema", "version", "model_sha256" when present,
/// "poses"; per pose "id", "label" when present, "rotations"; per rotation "selector" and
/// "local_degrees"). Validates first without a hash and throws as validate() does.
nlohmann::json toJson(const ExplicitPoseDocument& document);

}  // namespace orvanel
