#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "articulation/rigid_articulation_binding.h"
#include "types/rigid_articulation_descriptor.h"

namespace orvanel {

/// JSON forms of the articulation records. Writing emits the stored values as they are (a
/// descriptor is not normalised again); optional values are left out when absent. Reading
/// requires every required key with its JSON type and the exact raw values of axes, evidence,
/// issue codes and session sources, treats an absent or null optional key as none, ignores
/// unknown keys, and throws json::JsonError naming `path` otherwise; nothing is partly built.

/// {"code": raw value, "relatedNames": [...]}; names kept as stored.
nlohmann::json toJson(const RigidArticulationValidationIssue& issue);
RigidArticulationValidationIssue rigidArticulationValidationIssueFromJson(
    const nlohmann::json& value, const std::string& path = {});

/// {"evidence": raw value, "issues": [...]}; issues kept as stored, repeats included.
nlohmann::json toJson(const RigidArticulationValidation& validation);
RigidArticulationValidation rigidArticulationValidationFromJson(const nlohmann::json& value,
                                                                const std::string& path = {});

/// The descriptor with "fingerprint" written; reading never reads "fingerprint" and ends in the
/// construction rule, so the fingerprint is always the recomputed one.
nlohmann::json toJson(const RigidArticulationDescriptor& descriptor);
RigidArticulationDescriptor rigidArticulationDescriptorFromJson(const nlohmann::json& value,
                                                                const std::string& path = {});

/// The binding with node path objects; reading keeps the path lists as stored. UUIDs are read
/// in either case and kept in upper case.
nlohmann::json toJson(const RigidArticulationBinding& binding);
RigidArticulationBinding rigidArticulationBindingFromJson(const nlohmann::json& value,
                                                          const std::string& path = {});

/// {"id", "modelInstanceID", "pivotPath", "startingAngleDegrees", "source"}, all required.
nlohmann::json toJson(const RigidArticulationSession& session);
RigidArticulationSession rigidArticulationSessionFromJson(const nlohmann::json& value,
                                                          const std::string& path = {});

}  // namespace orvanel
