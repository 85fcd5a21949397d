/*
 * Builds the message of the error a vertex join table throws when a mesh holds more distinct
 * vertices than its limit.
 */
#include "import/common/vertex_join_table.h"

#include <string>

namespace orvanel::import::detail {

VertexJoinTableError::VertexJoinTableError(std::uint64_t mostVertices)
    : Error("The model has a mesh of more than " + std::to_string(mostVertices) +
            " distinct vertices, more than 32-bit vertex indices can number; it is not loaded.") {}

}  // namespace orvanel::import::detail
