// The accessor reader charges every array it makes to the document's budget of geometry bytes
// before it allocates: the budget is what bounds accessors read again in another role and
// indices widened to 32 bits, which the file's size does not bound.
#include "import/gltf/gltf_accessor_reader.h"

#include <cstdint>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "import/gltf/gltf_conversion_error.h"
#include "import/gltf/tiny_gltf_config.h"

namespace orvanel::import::gltf::detail {
namespace {

// A buffer of 48 bytes seen by one view, with four float VEC3 positions over all of it and six
// unsigned short indices over its first 12 bytes.
tinygltf::Model twoAccessors() {
  tinygltf::Model model;
  tinygltf::Buffer buffer;
  buffer.data.assign(48, 0);
  model.buffers.push_back(buffer);
  tinygltf::BufferView view;
  view.buffer = 0;
  view.byteLength = 48;
  model.bufferViews.push_back(view);
  tinygltf::Accessor positions;
  positions.bufferView = 0;
  positions.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
  positions.type = TINYGLTF_TYPE_VEC3;
  positions.count = 4;
  model.accessors.push_back(positions);
  tinygltf::Accessor indices;
  indices.bufferView = 0;
  indices.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT;
  indices.type = TINYGLTF_TYPE_SCALAR;
  indices.count = 6;
  model.accessors.push_back(indices);
  return model;
}

struct BudgetCase {
  const char* label;
  std::function<void(const GltfAccessorReader&)> read;
  // What the reads make: 4 × 3 floats, 6 indices widened to 32 bits.
  std::uint64_t bytes;
};

TEST(GltfAccessorBudgetTest, EveryArrayReadIsChargedBeforeItIsMade) {
  const BudgetCase cases[] = {
      {"floats in a buffer", [](const GltfAccessorReader& r) { r.floats(0); }, 48},
      {"a source in a buffer",
       [](const GltfAccessorReader& r) { r.source(0, sg::GeometrySemantic::vertex, 0); }, 48},
      {"indices in a buffer", [](const GltfAccessorReader& r) { r.indices(1); }, 24},
      {"an accessor read again",
       [](const GltfAccessorReader& r) {
         r.floats(0);
         r.source(0, sg::GeometrySemantic::vertex, 0);
       },
       96},
  };
  const tinygltf::Model model = twoAccessors();
  for (const BudgetCase& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_NO_THROW(c.read(GltfAccessorReader(model, c.bytes)));
    EXPECT_THROW(c.read(GltfAccessorReader(model, c.bytes - 1)), GltfGeometryBudgetError);
  }
}

}  // namespace
}  // namespace orvanel::import::gltf::detail
