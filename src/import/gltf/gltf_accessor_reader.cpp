/*
 * Decodes glTF accessors into float arrays, 32-bit index arrays or geometry sources, and checks
 * every view, stride and sparse range against its buffer before reading. A buffer's bytes come
 * from the in-place spans in bufferBytes_ when the buffer is listed there, and otherwise from the
 * tinygltf model's own copy. Every decoded or in-place array is charged against one shared byte
 * budget before it is filled, so an oversized file fails with GltfGeometryBudgetError instead of
 * allocating. Large, tightly packed, aligned float and uint32 accessors in listed buffers are
 * handed out as spans over the original bytes; everything else is copied through floats(), which
 * also applies sparse substitution.
 */
#include "import/gltf/gltf_accessor_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <string>

#include "import/gltf/gltf_conversion_error.h"
#include "import/gltf/tiny_gltf_config.h"
#include "platform/memory/huge_page_advice.h"

namespace orvanel::import::gltf::detail {
namespace {

// In-place spans reinterpret the file's little-endian bytes directly as float and uint32_t, which
// is only correct on a little-endian host.
static_assert(std::endian::native == std::endian::little, "glTF floats are read in place");

// Accessors smaller than this are copied: reading them in place would keep a model file's
// bytes alive for little gain.
constexpr std::size_t kSmallestInPlaceBytes = std::size_t{64} << 10;

[[noreturn]] void fail(const std::string& what) {
  throw GltfConversionError(what);
}

// Returns 0 for an unknown component type; callers turn that into a failure.
int componentSize(int componentType) {
  switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
      return 1;
    case TINYGLTF_COMPONENT_TYPE_SHORT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
      return 2;
    case TINYGLTF_COMPONENT_TYPE_INT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
    case TINYGLTF_COMPONENT_TYPE_FLOAT:
      return 4;
    case TINYGLTF_COMPONENT_TYPE_DOUBLE:
      return 8;
    default:
      return 0;
  }
}

// memcpy allows reading from any address, since buffer views and strides need not align the
// components.
template <typename T>
T load(const std::uint8_t* at) {
  T value;
  std::memcpy(&value, at, sizeof(T));
  return value;
}

// One component as a float, by value or normalised.
float componentValue(const std::uint8_t* at, int componentType, bool normalized) {
  switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_BYTE: {
      const auto v = load<std::int8_t>(at);
      // Signed normalised values are clamped because the most negative code overshoots; e.g. -128
      // / 127 is about -1.008, which becomes -1.
      return normalized ? std::max(static_cast<float>(v) / 127.0f, -1.0f) : static_cast<float>(v);
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: {
      const auto v = load<std::uint8_t>(at);
      return normalized ? static_cast<float>(v) / 255.0f : static_cast<float>(v);
    }
    case TINYGLTF_COMPONENT_TYPE_SHORT: {
      const auto v = load<std::int16_t>(at);
      return normalized ? std::max(static_cast<float>(v) / 32767.0f, -1.0f) : static_cast<float>(v);
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
      const auto v = load<std::uint16_t>(at);
      return normalized ? static_cast<float>(v) / 65535.0f : static_cast<float>(v);
    }
    case TINYGLTF_COMPONENT_TYPE_INT: {
      const auto v = load<std::int32_t>(at);
      // The division is done in double because float cannot carry 2147483647 exactly.
      return normalized ? std::max(static_cast<float>(static_cast<double>(v) / 2147483647.0), -1.0f)
                        : static_cast<float>(v);
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
      const auto v = load<std::uint32_t>(at);
      return normalized ? static_cast<float>(static_cast<double>(v) / 4294967295.0)
                        : static_cast<float>(v);
    }
    case TINYGLTF_COMPONENT_TYPE_FLOAT:
      return load<float>(at);
    case TINYGLTF_COMPONENT_TYPE_DOUBLE:
      return static_cast<float>(load<double>(at));
    default:
      return 0.0f;
  }
}

// Signed and float types give the largest uint64_t, which any later bounds check against an
// element count rejects.
std::uint64_t integerValue(const std::uint8_t* at, int componentType) {
  switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
      return load<std::uint8_t>(at);
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
      return load<std::uint16_t>(at);
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
      return load<std::uint32_t>(at);
    default:
      return std::numeric_limits<std::uint64_t>::max();
  }
}

// The bytes of `count` elements of `elementSize` bytes spaced by `stride` (0: tightly packed) at
// `offset` into the buffer view, after checking that they lie inside the view and the view
// inside its buffer. Answers the first element's address and the effective stride.
struct Span {
  // Address of the first element, inside the buffer's bytes.
  const std::uint8_t* first = nullptr;
  // Distance between elements in bytes; it is never smaller than the element size.
  std::size_t stride = 0;
};

// BufferData maps a buffer index to its byte span, which lets the reader choose between in-place
// and model-owned bytes.
template <typename BufferData>
Span viewSpan(const tinygltf::Model& model, const BufferData& bufferData, int viewIndex,
              std::size_t offset, std::size_t count, std::size_t elementSize,
              std::size_t declaredStride, const std::string& what) {
  if (viewIndex < 0 || static_cast<std::size_t>(viewIndex) >= model.bufferViews.size()) {
    fail(what + " refers to a missing buffer view.");
  }
  const tinygltf::BufferView& view = model.bufferViews[static_cast<std::size_t>(viewIndex)];
  if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= model.buffers.size()) {
    fail(what + " refers to a missing buffer.");
  }
  const std::span<const std::uint8_t> data = bufferData(static_cast<std::size_t>(view.buffer));
  // Comparing byteOffset first keeps the subtraction from wrapping.
  if (view.byteOffset > data.size() || view.byteLength > data.size() - view.byteOffset) {
    fail(what + " uses a buffer view that lies outside its buffer.");
  }
  // A stride of 0 means tightly packed. E.g. a VEC3 float has elementSize 12, so with offset 8 and
  // count 3 the last byte ends at 8 + 12*2 + 12 = 44, which must not exceed byteLength.
  const std::size_t stride = declaredStride != 0 ? declaredStride : elementSize;
  if (stride < elementSize) {
    fail(what + " has a byte stride smaller than its elements.");
  }
  // With no elements nothing is read, and count - 1 would wrap.
  if (count > 0) {
    // offset + stride * (count - 1) + elementSize <= view.byteLength, without overflow.
    const unsigned __int128 end = static_cast<unsigned __int128>(offset) +
                                  static_cast<unsigned __int128>(stride) * (count - 1) +
                                  elementSize;
    if (end > view.byteLength) {
      fail(what + " reads past the end of its buffer view.");
    }
  }
  return {data.data() + view.byteOffset + offset, stride};
}

const tinygltf::Accessor& accessorAt(const tinygltf::Model& model, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= model.accessors.size()) {
    fail("glTF accessor " + std::to_string(index) + " does not exist; the file has " +
         std::to_string(model.accessors.size()) + " accessors.");
  }
  return model.accessors[static_cast<std::size_t>(index)];
}

// Returns 0 for an unknown type; components() turns that into a failure.
int componentCount(int type) {
  switch (type) {
    case TINYGLTF_TYPE_SCALAR:
      return 1;
    case TINYGLTF_TYPE_VEC2:
      return 2;
    case TINYGLTF_TYPE_VEC3:
      return 3;
    case TINYGLTF_TYPE_VEC4:
    case TINYGLTF_TYPE_MAT2:
      return 4;
    case TINYGLTF_TYPE_MAT3:
      return 9;
    case TINYGLTF_TYPE_MAT4:
      return 16;
    default:
      return 0;
  }
}

// Byte position of component c of an element, with the column padding of matrices: each column
// of a 1- or 2-byte MAT2 or MAT3 starts on a 4-byte boundary.
std::size_t componentOffset(int type, int size, int c) {
  // Only 1- and 2-byte matrices carry padding. E.g. a 2-byte MAT3 has 6 data bytes per column
  // padded to 8, so component 4 (column 1, row 1) sits at 1*8 + 1*2 = 10.
  if ((type == TINYGLTF_TYPE_MAT2 || type == TINYGLTF_TYPE_MAT3) && size < 4) {
    const int rows = type == TINYGLTF_TYPE_MAT2 ? 2 : 3;
    const int columnBytes = (rows * size + 3) / 4 * 4;
    return static_cast<std::size_t>((c / rows) * columnBytes + (c % rows) * size);
  }
  return static_cast<std::size_t>(c * size);
}

// The byte span of one element up to the end of its last component; e.g. a float VEC3 gives 8 + 4
// = 12. The type must be known, because with n == 0 the offset of component -1 is meaningless.
std::size_t elementBytes(int type, int size) {
  const int n = componentCount(type);
  return componentOffset(type, size, n - 1) + static_cast<std::size_t>(size);
}

}  // namespace

// A buffer listed in bufferBytes_ is read from its span; any other index must already have been
// checked against model_.buffers.
std::span<const std::uint8_t> GltfAccessorReader::bufferData(std::size_t index) const {
  if (index < bufferBytes_.buffers.size() && bufferBytes_.buffers[index]) {
    return *bufferBytes_.buffers[index];
  }
  const std::vector<unsigned char>& data = model_.buffers[index].data;
  return {data.data(), data.size()};
}

// The product is 128-bit and is compared with the remaining budget, so spentBytes_ never passes
// budgetBytes_ and the subtraction cannot wrap. Nothing is spent when the charge fails.
void GltfAccessorReader::charge(std::uint64_t count, std::uint64_t bytesPerElement) const {
  const unsigned __int128 bytes = static_cast<unsigned __int128>(count) * bytesPerElement;
  if (bytes > budgetBytes_ - spentBytes_) {
    throw GltfGeometryBudgetError(budgetBytes_);
  }
  spentBytes_ += static_cast<std::uint64_t>(bytes);
}

// Returns the declared element count without checking the accessor's type or data.
std::size_t GltfAccessorReader::count(int accessor) const {
  return accessorAt(model_, accessor).count;
}

int GltfAccessorReader::components(int accessor) const {
  const int n = componentCount(accessorAt(model_, accessor).type);
  if (n == 0) {
    fail("glTF accessor " + std::to_string(accessor) + " has an unknown type.");
  }
  return n;
}

// Decodes every element into n floats per element, laid out element by element, then overwrites
// the sparse elements. Fails on an unknown type or component type, or on any out-of-range view.
std::vector<float> GltfAccessorReader::floats(int index) const {
  const auto bytes = [this](std::size_t buffer) { return bufferData(buffer); };
  const tinygltf::Accessor& accessor = accessorAt(model_, index);
  // components() runs before elementBytes(), so an unknown type fails here rather than giving a
  // bogus size.
  const int n = components(index);
  const int size = componentSize(accessor.componentType);
  if (size == 0) {
    fail("glTF accessor " + std::to_string(index) + " has an unknown component type.");
  }
  const std::string what = "glTF accessor " + std::to_string(index);
  const std::size_t elementSize = elementBytes(accessor.type, size);

  const std::uint64_t elementFloatBytes = static_cast<std::uint64_t>(n) * sizeof(float);
  std::vector<float> values;
  if (accessor.bufferView >= 0) {
    // An out-of-range view index is left for viewSpan to report.
    const std::size_t declaredStride =
        static_cast<std::size_t>(accessor.bufferView) < model_.bufferViews.size()
            ? model_.bufferViews[static_cast<std::size_t>(accessor.bufferView)].byteStride
            : 0;
    const Span span = viewSpan(model_, bytes, accessor.bufferView, accessor.byteOffset,
                               accessor.count, elementSize, declaredStride, what);
    // Charged after the range check but before reserving, so an oversized accessor throws before
    // any memory is taken.
    charge(accessor.count, elementFloatBytes);
    // Filled in order into fresh storage: never zero-filled first.
    memory::reserveLarge(values, accessor.count * static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < accessor.count; ++i) {
      const std::uint8_t* element = span.first + i * span.stride;
      for (int c = 0; c < n; ++c) {
        values.push_back(componentValue(element + componentOffset(accessor.type, size, c),
                                        accessor.componentType, accessor.normalized));
      }
    }
  } else {
    // Zeros that no data backs: only the budget bounds them.
    charge(accessor.count, elementFloatBytes);
    // Without a buffer view every element starts at zero, and sparse values, when present, replace
    // some of them below.
    values.assign(accessor.count * static_cast<std::size_t>(n), 0.0f);
  }

  if (accessor.sparse.isSparse) {
    const auto& sparse = accessor.sparse;
    // There cannot be more sparse entries than elements.
    if (sparse.count < 0 || static_cast<std::size_t>(sparse.count) > accessor.count) {
      fail(what + " has an invalid sparse count.");
    }
    const auto sparseCount = static_cast<std::size_t>(sparse.count);
    const int indexSize = componentSize(sparse.indices.componentType);
    if (indexSize == 0 || sparse.indices.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT ||
        sparse.indices.byteOffset < 0 || sparse.values.byteOffset < 0) {
      fail(what + " has invalid sparse indices.");
    }
    // Sparse indices and values are always tightly packed, hence a declared stride of 0.
    const Span indexSpan =
        viewSpan(model_, bytes, sparse.indices.bufferView,
                 static_cast<std::size_t>(sparse.indices.byteOffset), sparseCount,
                 static_cast<std::size_t>(indexSize), 0, what + " (sparse indices)");
    const Span valueSpan = viewSpan(model_, bytes, sparse.values.bufferView,
                                    static_cast<std::size_t>(sparse.values.byteOffset), sparseCount,
                                    elementSize, 0, what + " (sparse values)");
    for (std::size_t i = 0; i < sparseCount; ++i) {
      const std::uint64_t target =
          integerValue(indexSpan.first + i * indexSpan.stride, sparse.indices.componentType);
      // This also rejects signed index types, because integerValue gives them the largest value.
      if (target >= accessor.count) {
        fail(what + " has a sparse index past its elements.");
      }
      const std::uint8_t* element = valueSpan.first + i * valueSpan.stride;
      for (int c = 0; c < n; ++c) {
        // Each sparse entry replaces all n components of element target; a later entry for the
        // same target overwrites an earlier one.
        values[target * n + c] = componentValue(element + componentOffset(accessor.type, size, c),
                                                accessor.componentType, accessor.normalized);
      }
    }
  }
  return values;
}

// Fails unless the accessor has between minimumComponents and maximumComponents components and
// exactly one element per vertex. E.g. a VEC2 normal checked for 3 to 3 reports 2 components per
// vertex, not 3.
void GltfAccessorReader::checkVertexAttribute(int accessor, std::size_t vertexCount,
                                              const std::string& what, int minimumComponents,
                                              int maximumComponents) const {
  const int n = components(accessor);
  const std::string named = what + " (accessor " + std::to_string(accessor) + ")";
  if (n < minimumComponents || n > maximumComponents) {
    fail(
        named + " has " + std::to_string(n) + " components per vertex, not " +
        std::to_string(minimumComponents) +
        (minimumComponents == maximumComponents ? "" : " to " + std::to_string(maximumComponents)) +
        ".");
  }
  if (count(accessor) != vertexCount) {
    fail(named + " has " + std::to_string(count(accessor)) + " elements for " +
         std::to_string(vertexCount) + " vertices.");
  }
}

// Returns one uint32_t per element; only scalar unsigned byte, short or int accessors are
// accepted.
std::vector<std::uint32_t> GltfAccessorReader::indices(int index) const {
  const auto bytes = [this](std::size_t buffer) { return bufferData(buffer); };
  const tinygltf::Accessor& accessor = accessorAt(model_, index);
  const std::string what = "glTF index accessor " + std::to_string(index);
  if (accessor.type != TINYGLTF_TYPE_SCALAR ||
      (accessor.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
       accessor.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
       accessor.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)) {
    fail(what + " is not made of unsigned integers.");
  }
  // Sparse or view-less indices go through floats(), and each value is truncated to an integer.
  if (accessor.sparse.isSparse || accessor.bufferView < 0) {
    // Rare for indices; read through the general path and convert.
    const std::vector<float> values = floats(index);
    std::vector<std::uint32_t> result(values.size());
    std::transform(values.begin(), values.end(), result.begin(),
                   [](float v) { return static_cast<std::uint32_t>(v); });
    return result;
  }
  const int size = componentSize(accessor.componentType);
  const std::size_t declaredStride =
      static_cast<std::size_t>(accessor.bufferView) < model_.bufferViews.size()
          ? model_.bufferViews[static_cast<std::size_t>(accessor.bufferView)].byteStride
          : 0;
  const Span span = viewSpan(model_, bytes, accessor.bufferView, accessor.byteOffset,
                             accessor.count, static_cast<std::size_t>(size), declaredStride, what);
  // The budget is charged at 4 bytes per index whatever the source width, matching what is stored.
  charge(accessor.count, sizeof(std::uint32_t));
  std::vector<std::uint32_t> result;
  memory::reserveLarge(result, accessor.count);
  for (std::size_t i = 0; i < accessor.count; ++i) {
    result.push_back(static_cast<std::uint32_t>(
        integerValue(span.first + i * span.stride, accessor.componentType)));
  }
  return result;
}

// Returns a span over the file's bytes only for large, packed, aligned uint32 index accessors in a
// listed buffer; nothing means the caller has to copy.
std::optional<std::span<const std::uint32_t>> GltfAccessorReader::indicesInPlace(int index) const {
  const tinygltf::Accessor& accessor = accessorAt(model_, index);
  if (accessor.type != TINYGLTF_TYPE_SCALAR ||
      accessor.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT) {
    return std::nullopt;
  }
  const std::uint8_t* first =
      packedInPlace(index, sizeof(std::uint32_t), "glTF index accessor " + std::to_string(index));
  if (first == nullptr) {
    return std::nullopt;
  }
  return std::span(reinterpret_cast<const std::uint32_t*>(first), accessor.count);
}

// Returns the first element's address when the accessor can be used in place, and charges its
// bytes to the budget only then; nullptr means the caller should copy. E.g. 5000 float VEC3
// elements are 60000 bytes, under 64 KiB, so they are copied, while 6000 (72000 bytes) qualify.
const std::uint8_t* GltfAccessorReader::packedInPlace(int index, std::size_t elementSize,
                                                      const std::string& what) const {
  const tinygltf::Accessor& accessor = accessorAt(model_, index);
  // inListedBuffer being true guarantees a valid bufferView index, which the next lookup relies
  // on.
  if (!bufferBytes_.owner || !inListedBuffer(index) || accessor.sparse.isSparse ||
      accessor.count * elementSize < kSmallestInPlaceBytes) {
    return nullptr;
  }
  const auto bytes = [this](std::size_t buffer) { return bufferData(buffer); };
  const std::size_t declaredStride =
      model_.bufferViews[static_cast<std::size_t>(accessor.bufferView)].byteStride;
  const Span span = viewSpan(model_, bytes, accessor.bufferView, accessor.byteOffset,
                             accessor.count, elementSize, declaredStride, what);
  // Floats and 32-bit integers alike need four-byte alignment.
  if (span.stride != elementSize || reinterpret_cast<std::uintptr_t>(span.first) % 4 != 0) {
    return nullptr;
  }
  charge(accessor.count, elementSize);
  return span.first;
}

// True only when the accessor's view points to a buffer that has a span in bufferBytes_.buffers.
bool GltfAccessorReader::inListedBuffer(int index) const {
  const tinygltf::Accessor& accessor = accessorAt(model_, index);
  if (accessor.bufferView < 0 ||
      static_cast<std::size_t>(accessor.bufferView) >= model_.bufferViews.size()) {
    return false;
  }
  const int buffer = model_.bufferViews[static_cast<std::size_t>(accessor.bufferView)].buffer;
  // A listed buffer without a span is one that has a URI, so it is read from the model's copy.
  return buffer >= 0 && static_cast<std::size_t>(buffer) < bufferBytes_.buffers.size() &&
         bufferBytes_.buffers[static_cast<std::size_t>(buffer)].has_value();
}

// Builds a geometry source, sharing the file's bytes when packedInPlace allows it and otherwise
// copying through floats().
std::shared_ptr<sg::GeometrySource> GltfAccessorReader::source(int index,
                                                               sg::GeometrySemantic semantic,
                                                               int setIndex) const {
  const tinygltf::Accessor& accessor = accessorAt(model_, index);
  const int n = components(index);
  // Only float scalars and vectors (1 to 4 components) map directly onto a float span; MAT2 also
  // has 4 components but is excluded.
  if (accessor.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT &&
      accessor.type != TINYGLTF_TYPE_MAT2 && n >= 1 && n <= 4) {
    const std::size_t elementSize = static_cast<std::size_t>(n) * sizeof(float);
    if (const std::uint8_t* first =
            packedInPlace(index, elementSize, "glTF accessor " + std::to_string(index))) {
      // Passing bufferBytes_.owner keeps the underlying bytes alive as long as the source refers
      // to them.
      return std::make_shared<sg::GeometrySource>(
          semantic, n, bufferBytes_.owner,
          std::span(reinterpret_cast<const float*>(first),
                    accessor.count * static_cast<std::size_t>(n)),
          setIndex);
    }
  }
  // The fallback decodes, normalises and applies sparse data into an owned float vector.
  return sg::GeometrySource::make(semantic, n, floats(index), setIndex);
}

}  // namespace orvanel::import::gltf::detail
