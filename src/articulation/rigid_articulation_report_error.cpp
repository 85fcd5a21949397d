#include "articulation/rigid_articulation_report_error.h"

#include <string>

namespace orvanel {

RigidArticulationReportError::RigidArticulationReportError(Kind kind)
    : Error(std::string(descriptionOf(kind))), kind_(kind) {}

std::string_view RigidArticulationReportError::descriptionOf(Kind kind) {
  switch (kind) {
    case Kind::invalidPayload:
      return "The articulation report is incomplete or malformed.";
    case Kind::unsupportedSchema:
      return "The articulation report uses an unsupported schema.";
    case Kind::unsuccessfulStatus:
      return "The articulation report does not describe a successful operation.";
    case Kind::invalidModelSHA256:
      return "The model SHA-256 is invalid.";
    case Kind::invalidAssignment:
      return "The articulation report contains an incomplete or conflicting part assignment.";
    case Kind::duplicateName:
      return "The articulation report contains ambiguous part names.";
    case Kind::unsupportedAxis:
      return "Only local Y-axis rigid articulation is supported.";
    case Kind::invalidHierarchy:
      return "The articulation report does not describe the expected root and pivot hierarchy.";
    case Kind::armaturePresent:
      return "Rigid articulation reports must not contain an armature.";
    case Kind::verificationFailed:
      return "The producer did not verify the rigid articulation successfully.";
  }
  return "The articulation report is incomplete or malformed.";
}

}  // namespace orvanel
