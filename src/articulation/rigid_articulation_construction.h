#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "types/rigid_articulation_descriptor.h"

namespace orvanel {

/// An issue the system creates: its related names made distinct (text equality) and sorted
/// ascending in text order.
RigidArticulationValidationIssue makeValidationIssue(RigidArticulationValidationIssueCode code,
                                                     std::vector<std::string> relatedNames);

/// The construction rule every descriptor goes through. From `values` it takes the nine inputs
/// (its `fingerprint` is ignored): the fixed and moving names become distinct and sorted, the
/// pivot part name joins the moving names when missing, an `unsupportedSchema` issue without
/// names is appended when the version is not 1 and no issue with that code is there yet, the
/// model hash is lower-cased, and the fingerprint is computed from the finished values.
RigidArticulationDescriptor constructRigidArticulationDescriptor(
    RigidArticulationDescriptor values);

/// The validation merge: `descriptor` rebuilt by the construction rule with `issues` as its
/// complete issue list, repeated issues dropped (the first occurrence kept, in order). The
/// evidence is kept. Cannot fail.
RigidArticulationDescriptor descriptorWithValidation(
    const RigidArticulationDescriptor& descriptor,
    const std::vector<RigidArticulationValidationIssue>& issues);

/// Hashes exactly what issue equality compares: the code, then the name count and names.
struct RigidArticulationValidationIssueHash {
  std::size_t operator()(const RigidArticulationValidationIssue& issue) const;
};

}  // namespace orvanel
