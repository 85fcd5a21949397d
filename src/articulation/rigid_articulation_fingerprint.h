#pragma once

#include <string>

#include "types/rigid_articulation_descriptor.h"

namespace orvanel {

/// The byte message that is hashed: nine records, each its UTF-8 byte count as a big-endian
/// unsigned 64-bit integer followed by the bytes: "orvanel.rigid-articulation.v<version>", the
/// hash, the root and pivot names, the fixed names joined by U+001F, the pivot part name (or
/// nothing), the moving names joined by U+001F, the axis and the evidence raw values.
/// Only those fields of `descriptor` enter; its issues and its own fingerprint do not.
std::string rigidArticulationFingerprintMessage(const RigidArticulationDescriptor& descriptor);

/// The SHA-256 of that message as 64 lower-case hexadecimal digits. Cannot fail.
std::string rigidArticulationFingerprint(const RigidArticulationDescriptor& descriptor);

}  // namespace orvanel
