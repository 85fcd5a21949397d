#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "import/common/scene_file_load.h"

namespace orvanel::import {

/// Counts what a reader leaves out of the picture, by code and kind (a prim type, a geometry
/// class, ...), each place counted once however often it is met, and words one warning per code
/// and kind: "<what> (<n>, the first at <place>)." ("(1, at <place>)" for one) in the order the
/// kinds were first met.
class ContentWarningTally {
 public:
  /// Notes content of `kind` at `place` (a prim path, a node name) under `code`; `what` says what
  /// is left out of the picture, as the start of a sentence ("NurbsPatch prims are not drawn").
  void add(const std::string& code, const std::string& kind, const std::string& what,
           const std::string& place);

  std::vector<LoadWarning> warnings() const;

 private:
  struct Entry {
    std::string code;
    std::string what;
    std::string firstPlace;
    std::set<std::string> places;
  };
  std::map<std::pair<std::string, std::string>, std::size_t> index_;
  std::vector<Entry> entries_;
};

}  // namespace orvanel::import
