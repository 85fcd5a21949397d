#pragma once

#include <string>

namespace orvanel::testing {

/// The text of a Y-up Collada document with one geometry "tri" (a triangle list of one triangle,
/// whose `<p>` holds `indices`, and a line list of two lines over its three positions), the
/// given nodes in its node library and the given nodes in its one visual scene, which the
/// document shows.
std::string colladaTriangleDocument(const std::string& libraryNodes, const std::string& sceneNodes,
                                    const std::string& indices = "0 1 2");

}  // namespace orvanel::testing
