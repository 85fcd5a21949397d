#include "platform/scene/text_geometry.h"

namespace orvanel::sg {

std::shared_ptr<Geometry> makeText(std::string_view /*text*/, const TextGeometryStyle& /*style*/) {
  return Geometry::make({}, {});
}

}  // namespace orvanel::sg
