#pragma once

#include "import/usd/crate/detail/crate_value_rep.h"

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvanel::testing {

/// USD's integer coding of a run of integers (the common delta, 2-bit codes, the other deltas).
std::vector<std::uint8_t> encodeUsdIntegers(std::span<const std::int32_t> values);
std::vector<std::uint8_t> encodeUsdIntegers(std::span<const std::int64_t> values);
/// USD's chunked LZ4 form: a chunk count byte, then one block (count 0) or `chunks` blocks,
/// each with its 32-bit size in front.
std::vector<std::uint8_t> compressUsdLz4(std::span<const std::uint8_t> bytes, int chunks = 0);

/// Writes USDC (crate) files for tests and benchmarks, in the layout of any version from 0.0.1
/// on: values are appended to the data area as they are made and answer their packed 64-bit
/// form; `finish` writes the structural sections (uncompressed before 0.4.0, compressed from
/// it on), the table of contents and the bootstrap. Only what tests need is offered; raw
/// `append` and `rep` build anything else, damaged data included.
class UsdcWriter {
 public:
  using Type = import::usd::detail::CrateType;
  enum SpecKind : std::uint32_t {
    AttributeSpec = 1,
    PrimSpec = 6,
    PseudoRootSpec = 7,
    RelationshipSpec = 8,
    VariantSpec = 10,
    VariantSetSpec = 11
  };
  static constexpr std::uint32_t rootPath = 0;

  explicit UsdcWriter(std::uint8_t major = 0, std::uint8_t minor = 8, std::uint8_t patch = 0);

  bool versionAtLeast(std::uint8_t minor) const { return minor_ >= minor; }

  std::uint32_t token(std::string_view text);
  std::uint32_t string(std::string_view text);
  /// Path indices; the root "/" is `rootPath`. An element may be "{set=variant}".
  std::uint32_t childPath(std::uint32_t parent, std::string_view name);
  std::uint32_t propertyPath(std::uint32_t parent, std::string_view name);

  static std::uint64_t rep(Type type, bool isArray, bool isInlined, bool isCompressed,
                           std::uint64_t payload);
  static std::uint64_t inlined(Type type, std::uint32_t payload) {
    return rep(type, false, true, false, payload);
  }
  std::uint64_t tokenValue(std::string_view text) { return inlined(Type::Token, token(text)); }

  /// The data area: the offset the next appended byte gets, and raw appending.
  std::uint64_t offset() const { return data_.size(); }
  void append(std::span<const std::uint8_t> bytes);
  template <class T>
  void appendPod(const T& value) {
    append({reinterpret_cast<const std::uint8_t*>(&value), sizeof value});
  }
  /// The array header of this version: the rank (before 0.5.0), then a 32-bit (before 0.7.0)
  /// or 64-bit element count.
  void appendArrayHeader(std::uint64_t count);

  std::uint64_t intArray(std::span<const std::int32_t> values, bool compressed = true);
  std::uint64_t floatArray(std::span<const float> values);  // plain
  /// A float array in the compressed forms: 'i' (integers) or 't' (lookup table).
  std::uint64_t codedFloatArray(std::span<const float> values, char form);
  /// Vec3f or Vec2f arrays from their flat components.
  std::uint64_t vecArray(Type type, std::span<const float> components);
  std::uint64_t tokenVector(const std::vector<std::string>& tokens);
  std::uint64_t doubleValue(double value);  // out of line
  std::uint64_t matrix4d(const double (&values)[16]);
  /// A dictionary of string keys and packed values.
  std::uint64_t dictionary(const std::vector<std::pair<std::string, std::uint64_t>>& entries);
  std::uint64_t timeSamples(const std::vector<double>& times,
                            const std::vector<std::uint64_t>& values);
  std::uint64_t pathListOpExplicit(const std::vector<std::uint32_t>& paths);
  /// A reference list op with prepended references (asset path, prim path index).
  std::uint64_t prependedReferences(
      const std::vector<std::pair<std::string, std::uint32_t>>& references);

  void addSpec(std::uint32_t path, SpecKind kind,
               const std::vector<std::pair<std::string, std::uint64_t>>& fields);

  /// The whole file.
  std::vector<std::uint8_t> finish() const;

  /// Called with the compressed path tree's columns (path indices, element tokens, jumps)
  /// before they are written, so tests can damage them.
  std::function<void(std::vector<std::int32_t>&, std::vector<std::int32_t>&,
                     std::vector<std::int32_t>&)>
      editPathTree;

 private:
  struct PathNode {
    std::uint32_t parent = 0;
    std::uint32_t token = 0;
    bool isProperty = false;
    std::vector<std::uint32_t> children;
  };
  struct SpecRecord {
    std::uint32_t path;
    std::uint32_t fieldSet;
    std::uint32_t kind;
  };
  std::uint32_t addPath(std::uint32_t parent, std::string_view name, bool isProperty);
  void appendNestedValue(std::uint64_t rep);
  std::vector<std::uint8_t> pathsSection(std::uint64_t sectionStart) const;

  std::uint8_t major_, minor_, patch_;
  std::vector<std::uint8_t> data_;
  std::vector<std::string> tokens_;
  std::map<std::string, std::uint32_t, std::less<>> tokenIndex_;
  std::vector<std::uint32_t> strings_;
  std::map<std::uint32_t, std::uint32_t> stringIndex_;
  std::vector<PathNode> paths_;
  std::vector<std::pair<std::uint32_t, std::uint64_t>> fields_;
  std::vector<std::uint32_t> fieldSets_;
  std::vector<SpecRecord> specs_;
};

}  // namespace orvanel::testing
