#pragma once

#include <string>
#include <vector>

namespace orvanel {

/// What a warning about pictures speaks of: "The picture" (a single view, or the one pose of a
/// pose document), "The picture of pose 'open'", or "The pictures of 3 poses (the first
/// 'open')", with the number of the verb that follows.
struct PictureSubject {
  std::string text;
  bool plural = false;

  /// The subject for the pictures of the poses `poseIDs` among `poseCount` poses: the plain
  /// picture when the document has at most one pose. Control characters in an id are shown as
  /// blanks, so the warning stays one line.
  static PictureSubject of(const std::vector<std::string>& poseIDs, std::size_t poseCount);

  /// "shows" or "show".
  const char* shows() const { return plural ? "show" : "shows"; }
};

}  // namespace orvanel
