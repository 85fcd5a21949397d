// libFuzzer target over the JSON documents the program reads: camera preset, pose document,
// producer articulation report and part inventory. Every input goes to every reader, each of
// which refuses a foreign schema early. Any input must be read or refused with an
// orvanel::Error, never crash, hang or allocate without bound. Built and run by
// fuzz/run_all.sh.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

#include "articulation/rigid_articulation_report_adapter.h"
#include "parts/explicit_pose_document.h"
#include "parts/listed_model_parts_document.h"
#include "platform/error/error.h"
#include "platform/json/json_parser.h"
#include "types/camera_preset_document.h"

namespace {

constexpr const char* kModelSHA256 =
    "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

template <typename Read>
void readOrRefuse(Read read) {
  try {
    read();
  } catch (const orvanel::Error&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  readOrRefuse([&] { (void)orvanel::CameraPresetDocument::decode(bytes); });
  readOrRefuse([&] { (void)orvanel::ExplicitPoseDocument::decode(bytes); });
  readOrRefuse([&] { (void)orvanel::decodeRigidArticulationReport(bytes, kModelSHA256); });
  readOrRefuse([&] {
    (void)orvanel::listedModelPartsDocumentFromJson(
        orvanel::json::parseJson(bytes, orvanel::ExplicitPoseDocument::kMaximumByteCount));
  });
  return 0;
}
