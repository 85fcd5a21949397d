/*
 * Turns the raw bytes of archived geometry sources and elements into floats and 32-bit indices.
 * decodeSourceVectors checks a source's component count, component size and byte extent, then
 * reads each component little-endian and converts it by kind. decodeElementIndices maps the
 * element's type code and checks the index size. It then counts indices, either from the polygon
 * vertex counts stored before them or from the stated or implied primitive count, and copies them
 * out. Every size check runs before any index or component is read, so reads stay inside the given
 * span. Failures throw ArchiveProblem.
 */
#include "import/scn/detail/geometry_data_decoding.h"

#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "import/scn/detail/archive_problem.h"

namespace orvanel::import::scn::detail {
namespace {

// Builds the value from the last byte down, so bytes[0] ends up least significant: {0x34, 0x12}
// gives 0x1234. Callers pass 1 to 8 bytes.
std::uint64_t readLittleEndian(const std::uint8_t* bytes, std::size_t size) {
  std::uint64_t value = 0;
  for (std::size_t i = size; i-- > 0;) {
    value = (value << 8) | bytes[i];
  }
  return value;
}

// Expands an IEEE half. Exponent 0 is zero or subnormal (mantissa × 2^-24), 31 is infinity or NaN,
// and any other exponent puts back the implicit leading bit. For 0x3C00, exponent 15 and mantissa
// 0 give 1024 × 2^-10 = 1.0.
float halfToFloat(std::uint16_t half) {
  const int sign = (half >> 15) & 1;
  const int exponent = (half >> 10) & 0x1F;
  const int mantissa = half & 0x3FF;
  double value = 0.0;
  if (exponent == 0) {
    value = std::ldexp(mantissa, -24);
  } else if (exponent == 31) {
    value = mantissa == 0 ? std::numeric_limits<double>::infinity()
                          : std::numeric_limits<double>::quiet_NaN();
  } else {
    value = std::ldexp(mantissa + 1024, exponent - 25);
  }
  return static_cast<float>(sign ? -value : value);
}

// a * b + c, or nothing on overflow.
std::optional<std::uint64_t> multiplyAdd(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
  // Tests a against (max - c) / b, so a * b + c is never computed when it would wrap; with b = 0
  // the result is just c.
  if (b != 0 && a > (std::numeric_limits<std::uint64_t>::max() - c) / b) {
    return std::nullopt;
  }
  return a * b + c;
}

// The primitive type an element's archived type code stands for. Throws ArchiveProblem for an
// unknown code.
sg::PrimitiveType elementPrimitiveType(std::uint64_t code) {
  switch (code) {
    case 0:
      return sg::PrimitiveType::triangles;
    case 1:
      return sg::PrimitiveType::triangleStrip;
    case 2:
      return sg::PrimitiveType::line;
    case 3:
      return sg::PrimitiveType::point;
    case 4:
      return sg::PrimitiveType::polygon;
    default:
      throw ArchiveProblem("a geometry element has the unknown primitive type " +
                           std::to_string(code));
  }
}

// An element's index data: little-endian indices of `size` (1, 2 or 4) bytes each.
struct IndexData {
  std::span<const std::uint8_t> bytes;
  std::uint64_t size;

  // Counts whole indices only, so a trailing partial index is not counted: 7 bytes of 2-byte
  // indices give 3.
  std::uint64_t available() const { return bytes.size() / size; }
  std::uint32_t at(std::uint64_t i) const {
    // Callers keep i below available(), so the read stays inside the span.
    return static_cast<std::uint32_t>(readLittleEndian(bytes.data() + i * size, size));
  }
  ArchiveProblem tooShort() const {
    return ArchiveProblem("a geometry element's " + std::to_string(bytes.size()) +
                          " bytes of index data are too few for its primitives");
  }
};

// Reads the vertex count of each polygon, which a polygon element stores before its indices,
// into `counts`; returns how many indices follow them (the sum of the counts).
std::uint64_t readPolygonVertexCounts(const IndexData& data, const ElementLayout& layout,
                                      std::vector<std::uint32_t>& counts) {
  if (!layout.primitiveCount) {
    throw ArchiveProblem("a polygon element does not state its number of polygons");
  }
  const std::uint64_t polygons = *layout.primitiveCount;
  const std::uint64_t available = data.available();
  // Each polygon's count takes one index slot, so more polygons than slots means the counts alone
  // overrun the data.
  if (polygons > available) {
    throw data.tooShort();
  }
  std::uint64_t indexCount = 0;
  for (std::uint64_t p = 0; p < polygons; ++p) {
    // The counts fill the first `polygons` slots, and the indices start right after them.
    const std::uint32_t corners = data.at(p);
    if (corners < 3) {
      throw ArchiveProblem("a polygon element has a polygon of fewer than three vertices");
    }
    indexCount += corners;
    // Checked after every addition. indexCount was within the room before, so one 32-bit count
    // cannot wrap the 64-bit sum. Example: 2 polygons of 3 and 4 corners need 2 + 7 = 9 slots.
    if (indexCount > available - polygons) {
      throw data.tooShort();
    }
    counts.push_back(corners);
  }
  return indexCount;
}

// The number of indices of an element of triangles, a triangle strip, lines or points: of the
// primitives it states, or of as many as its data holds.
std::uint64_t primitiveIndexCount(const IndexData& data, sg::PrimitiveType type,
                                  const ElementLayout& layout) {
  const std::uint64_t available = data.available();
  const std::uint64_t perPrimitive = type == sg::PrimitiveType::triangles ? 3
                                     : type == sg::PrimitiveType::line    ? 2
                                                                          : 1;
  std::uint64_t primitives = 0;
  if (layout.primitiveCount) {
    primitives = *layout.primitiveCount;
  } else if (type == sg::PrimitiveType::triangleStrip) {
    // A strip of n indices holds n - 2 triangles, so 5 indices give 3, and fewer than 3 indices
    // hold none.
    primitives = available >= 3 ? available - 2 : 0;
  } else {
    primitives = available / perPrimitive;
  }
  // Bounding the stated count by the slot count first keeps primitives * 3 far from overflow and
  // rejects absurd counts early.
  if (primitives > available) {
    throw data.tooShort();
  }
  // A strip of k triangles needs k + 2 indices, and a count of zero needs none.
  const std::uint64_t indexCount = type == sg::PrimitiveType::triangleStrip
                                       ? (primitives == 0 ? 0 : primitives + 2)
                                       : primitives * perPrimitive;
  if (indexCount > available) {
    throw data.tooShort();
  }
  return indexCount;
}

}  // namespace

std::vector<float> decodeSourceVectors(std::span<const std::uint8_t> data,
                                       const SourceLayout& layout, sg::GeometrySemantic semantic) {
  const std::uint64_t components = layout.componentsPerVector;
  const std::uint64_t size = layout.bytesPerComponent;
  if (components < 1 || components > 4) {
    throw ArchiveProblem("a geometry source has " + std::to_string(components) +
                         " components per vector (1 to 4 are possible)");
  }
  // Halves, floats and doubles are the only float sizes; integer components may also be single
  // bytes.
  const bool knownSize = layout.floatComponents
                             ? (size == 2 || size == 4 || size == 8)
                             : (size == 1 || size == 2 || size == 4 || size == 8);
  if (!knownSize) {
    throw ArchiveProblem("a geometry source has components of " + std::to_string(size) +
                         " bytes, which is no known component type");
  }
  // Runs after the layout checks, so an empty source with an impossible layout still fails. It
  // also runs before the extent arithmetic, which uses vectorCount - 1.
  if (layout.vectorCount == 0) {
    return {};
  }
  const std::uint64_t vectorBytes = components * size;
  // Example: three tightly packed 3-component floats at offset 8 give vectorBytes 12, stride 12
  // and lastStart 8 + 2 × 12 = 32, so the data must hold at least 44 bytes.
  const std::uint64_t stride = layout.dataStride == 0 ? vectorBytes : layout.dataStride;
  // The last vector ends at offset + (count - 1) * stride + vectorBytes.
  const auto lastStart = multiplyAdd(layout.vectorCount - 1, stride, layout.dataOffset);
  // A stride below the vector size would let vectors overlap their neighbours. Testing the
  // remaining size avoids adding vectorBytes to a value near the limit.
  if (stride < vectorBytes || !lastStart || *lastStart > data.size() ||
      data.size() - *lastStart < vectorBytes) {
    throw ArchiveProblem("a geometry source of " + std::to_string(layout.vectorCount) +
                         " vectors reaches past the end of its " + std::to_string(data.size()) +
                         " bytes of data");
  }
  // Colours and bone weights become fractions of the unsigned range and bone indices plain
  // unsigned numbers. Every other integer source is read as two's-complement signed.
  const bool normalized =
      semantic == sg::GeometrySemantic::color || semantic == sg::GeometrySemantic::boneWeights;
  const bool isUnsigned = normalized || semantic == sg::GeometrySemantic::boneIndices;
  std::vector<float> result;
  result.reserve(static_cast<std::size_t>(layout.vectorCount * components));
  for (std::uint64_t v = 0; v < layout.vectorCount; ++v) {
    const std::uint8_t* vector = data.data() + layout.dataOffset + v * stride;
    for (std::uint64_t c = 0; c < components; ++c) {
      const std::uint8_t* at = vector + c * size;
      const std::uint64_t raw = readLittleEndian(at, static_cast<std::size_t>(size));
      double value = 0.0;
      if (layout.floatComponents) {
        if (size == 2) {
          value = halfToFloat(static_cast<std::uint16_t>(raw));
        } else if (size == 4) {
          value = std::bit_cast<float>(static_cast<std::uint32_t>(raw));
        } else {
          value = std::bit_cast<double>(raw);
        }
      } else if (isUnsigned) {
        value = static_cast<double>(raw);
        if (normalized) {
          // Full scale for the component size, such as 255 for one byte or 65535 for two, so a
          // stored 255 becomes 1.0.
          const double maximum = size == 8 ? 18446744073709551615.0 : std::ldexp(1.0, 8 * size) - 1;
          value /= maximum;
        }
      } else {
        const unsigned bits = static_cast<unsigned>(8 * size);
        std::int64_t signedValue = static_cast<std::int64_t>(raw);
        // Sign-extends sizes under 64 bits: a 1-byte 0xFF has its top bit set and becomes 255 -
        // 256 = -1. Eight-byte values already carry their sign through the cast.
        if (bits < 64 && (raw >> (bits - 1)) != 0) {
          signedValue = static_cast<std::int64_t>(raw) - (std::int64_t{1} << bits);
        }
        value = static_cast<double>(signedValue);
      }
      result.push_back(static_cast<float>(value));
    }
  }
  return result;
}

DecodedElement decodeElementIndices(std::span<const std::uint8_t> data,
                                    const ElementLayout& layout) {
  DecodedElement element;
  // The type is resolved first, so an unknown code fails before the index size is checked.
  element.type = elementPrimitiveType(layout.primitiveType);
  const std::uint64_t size = layout.bytesPerIndex;
  if (size != 1 && size != 2 && size != 4) {
    throw ArchiveProblem("a geometry element has indices of " + std::to_string(size) +
                         " bytes (1, 2 or 4 are possible)");
  }
  const IndexData indexData{data, size};

  std::uint64_t indexCount = 0;
  std::uint64_t first = 0;
  if (element.type == sg::PrimitiveType::polygon) {
    indexCount = readPolygonVertexCounts(indexData, layout, element.polygonVertexCounts);
    // The indices follow the counts, so reading starts after the last count slot.
    first = element.polygonVertexCounts.size();
  } else {
    indexCount = primitiveIndexCount(indexData, element.type, layout);
  }
  // indexCount was bounded by the data's slot count, so this reserve is never larger than the
  // input allows.
  element.indices.reserve(static_cast<std::size_t>(indexCount));
  for (std::uint64_t i = 0; i < indexCount; ++i) {
    element.indices.push_back(indexData.at(first + i));
  }
  return element;
}

}  // namespace orvanel::import::scn::detail
