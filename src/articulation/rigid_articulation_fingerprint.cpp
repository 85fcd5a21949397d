#include "articulation/rigid_articulation_fingerprint.h"

#include <array>
#include <string_view>

#include <openssl/evp.h>

#include "articulation/rigid_articulation_raw_values.h"
#include "import/model_file_sha256.h"

namespace orvanel {
namespace {

void appendRecord(std::string& message, std::string_view field) {
  const auto count = static_cast<std::uint64_t>(field.size());
  for (int shift = 56; shift >= 0; shift -= 8) {
    message.push_back(static_cast<char>((count >> shift) & 0xFF));
  }
  message.append(field);
}

std::string joinedNames(const std::vector<std::string>& names) {
  std::string joined;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) {
      joined.push_back('\x1F');
    }
    joined += names[i];
  }
  return joined;
}

}  // namespace

std::string rigidArticulationFingerprintMessage(const RigidArticulationDescriptor& input) {
  std::string message;
  appendRecord(message, "orvanel.rigid-articulation.v" + std::to_string(input.schemaVersion));
  appendRecord(message, input.modelSHA256);
  appendRecord(message, input.rootNodeName);
  appendRecord(message, input.pivotNodeName);
  appendRecord(message, joinedNames(input.fixedPartNodeNames));
  appendRecord(message, input.pivotPartNodeName.value_or(std::string()));
  appendRecord(message, joinedNames(input.movingPartNodeNames));
  appendRecord(message, rawValue(input.axis));
  appendRecord(message, rawValue(input.validation.evidence));
  return message;
}

std::string rigidArticulationFingerprint(const RigidArticulationDescriptor& input) {
  const std::string message = rigidArticulationFingerprintMessage(input);
  std::array<std::uint8_t, 32> digest{};
  unsigned int length = 0;
  EVP_Digest(message.data(), message.size(), digest.data(), &length, EVP_sha256(), nullptr);
  return import::lowercaseHexString(digest);
}

}  // namespace orvanel
