/*
 * Builds the subject phrase for picture warnings from the affected pose ids, naming the count and
 * only the first id.
 */
#include "render/picture_subject.h"

namespace orvanel {

namespace {

std::string printable(std::string text) {
  for (char& c : text) {
    // Replaces C0 controls and DEL byte by byte; bytes of 0x80 and above, such as UTF-8 sequences,
    // are left as they are.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      c = ' ';
    }
  }
  return text;
}

}  // namespace

PictureSubject PictureSubject::of(const std::vector<std::string>& poseIDs, std::size_t poseCount) {
  if (poseCount <= 1 || poseIDs.empty()) {
    return {"The picture", false};
  }
  const std::string first = "'" + printable(poseIDs.front()) + "'";
  if (poseIDs.size() == 1) {
    return {"The picture of pose " + first, false};
  }
  return {"The pictures of " + std::to_string(poseIDs.size()) + " poses (the first " + first + ")",
          true};
}

}  // namespace orvanel
