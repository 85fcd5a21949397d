/*
 * Serializes the pose render index and supplies the angle reduction used for its normalized
 * rotations. canonicalJSONData builds nested nlohmann::json values for the poses, each with its
 * rotations, and for the pages, each with its cells, then hands the whole tree to
 * writeCanonicalJson. That writer fixes the key order and the formatting, so the bytes do not
 * depend on the order in which keys are inserted here.
 */
#include "render/pose_render_index_document.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/json/canonical_json_writer.h"

namespace orvanel {

double normalizedPoseDegrees(double degrees) {
  // fmod keeps the sign of its first argument: -90 gives -90 here and becomes 270 in the next
  // step.
  double r = std::fmod(degrees, 360.0);
  if (r < 0) {
    r += 360.0;
  }
  // fmod of -360 yields -0.0, and this comparison is true for it too; assigning +0.0 keeps a
  // negative zero out of the output.
  if (r == 0) {
    r = 0.0;
  }
  return r;
}

std::string PoseRenderIndexDocument::canonicalJSONData() const {
  nlohmann::json posesJson = nlohmann::json::array();
  for (const PoseRenderIndexPose& pose : poses) {
    nlohmann::json rotationsJson = nlohmann::json::array();
    for (const PoseRenderIndexRotation& rotation : pose.rotations) {
      rotationsJson.push_back(
          {{"selector", rotation.selector.canonicalString()},
           {"requested_local_degrees", toJson(rotation.requestedLocalDegrees)},
           {"normalized_local_degrees", toJson(rotation.normalizedLocalDegrees)}});
    }
    nlohmann::json poseJson = {
        {"index", pose.index}, {"id", pose.id}, {"rotations", rotationsJson}};
    // A pose without a label leaves the key out entirely; it is never written as null.
    if (pose.label) {
      poseJson["label"] = *pose.label;
    }
    posesJson.push_back(std::move(poseJson));
  }
  nlohmann::json pagesJson = nlohmann::json::array();
  for (const PoseRenderIndexPage& page : pages) {
    nlohmann::json cellsJson = nlohmann::json::array();
    for (const PoseRenderIndexCell& cell : page.cells) {
      cellsJson.push_back({{"pose_index", cell.poseIndex},
                           {"pose_id", cell.poseID},
                           {"view_index", cell.viewIndex},
                           {"view", std::string(rawValue(cell.view))},
                           {"frame", toJson(cell.frame)}});
    }
    pagesJson.push_back({{"number", page.number},
                         {"file", page.file},
                         {"width", page.width},
                         {"height", page.height},
                         {"cells", cellsJson}});
  }
  // The schema and version come from the fields, so a document built with the defaults writes
  // kSchema and 1.
  const nlohmann::json document = {{"schema", schema},
                                   {"version", version},
                                   {"model_filename", modelFilename},
                                   {"model_sha256", modelSHA256},
                                   {"layout", std::string(rawValue(layout))},
                                   {"arrangement", std::string(rawValue(arrangement))},
                                   {"tile_width", tileWidth},
                                   {"tile_height", tileHeight},
                                   {"poses", posesJson},
                                   {"pages", pagesJson}};
  return json::writeCanonicalJson(document);
}

}  // namespace orvanel
