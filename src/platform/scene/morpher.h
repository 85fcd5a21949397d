#pragma once

#include <memory>
#include <vector>

namespace orvanel::sg {

class Geometry;

/// Morph targets of a node with their weights. Nothing is morphed when rendering: the node's
/// geometry is drawn as it stands, so a reader whose format gives default weights hands the node
/// its geometry at those weights already (see morphedGeometry).
class Morpher {
 public:
  Morpher() = default;
  static std::shared_ptr<Morpher> make() { return std::make_shared<Morpher>(); }

  Morpher(const Morpher&) = delete;
  Morpher& operator=(const Morpher&) = delete;

  std::vector<std::shared_ptr<Geometry>> targets;
  std::vector<double> weights;
};

}  // namespace orvanel::sg
