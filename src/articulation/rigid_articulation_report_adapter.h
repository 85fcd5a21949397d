#pragma once

#include <string>
#include <string_view>

#include "articulation/rigid_articulation_report_error.h"
#include "types/rigid_articulation_descriptor.h"

namespace orvanel {

/// Reads a producer's articulation report (the JSON a splitting and export pipeline leaves
/// beside a model) and turns it into a descriptor with evidence `pipelineReport`.
///
/// `modelSHA256` must be 64 hexadecimal digits of either case; it is checked before the bytes.
/// The report must then decode (any JSON or type failure: invalidPayload) and pass, in a fixed
/// order, the schema, status, part assignment, unique names, axis, producer flags, source modes,
/// export names, result, hierarchy and verification contracts; the first failing check decides
/// the error. The descriptor holds the export names (fixed, pivot part, moving including the
/// pivot part), axis y and no issues. No size limit is applied here; callers read at most
/// 4 MiB. Throws RigidArticulationReportError.
RigidArticulationDescriptor decodeRigidArticulationReport(std::string_view data,
                                                          const std::string& modelSHA256);

}  // namespace orvanel
