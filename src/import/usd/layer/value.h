#pragma once

#include "import/usd/layer/path.h"

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace orvanel::import::usd {

/// An interned-name value ("Mesh", "vertex", "xformOp:translate"); distinct from a string value.
struct Token {
  std::string text;
  friend auto operator<=>(const Token&, const Token&) = default;
};

/// An asset path as authored (@...@); resolving it is the stage's business.
struct AssetPath {
  std::string path;
  friend auto operator<=>(const AssetPath&, const AssetPath&) = default;
};

/// A time code value (the `timecode` type): a double with its own type.
struct TimeCode {
  double value = 0.0;
  friend auto operator<=>(const TimeCode&, const TimeCode&) = default;
};

/// An IEEE 754 binary16 number, kept as its bits.
struct Half {
  std::uint16_t bits = 0;
  friend bool operator==(const Half&, const Half&) = default;
};
float halfToFloat(Half value);
/// Rounds to nearest even; out-of-range values become infinities.
Half floatToHalf(float value);

template <typename T, std::size_t N>
struct Vec {
  std::array<T, N> values{};
  T& operator[](std::size_t i) { return values[i]; }
  const T& operator[](std::size_t i) const { return values[i]; }
  friend bool operator==(const Vec&, const Vec&) = default;
};
using Vec2h = Vec<Half, 2>;
using Vec3h = Vec<Half, 3>;
using Vec4h = Vec<Half, 4>;
using Vec2f = Vec<float, 2>;
using Vec3f = Vec<float, 3>;
using Vec4f = Vec<float, 4>;
using Vec2d = Vec<double, 2>;
using Vec3d = Vec<double, 3>;
using Vec4d = Vec<double, 4>;
using Vec2i = Vec<std::int32_t, 2>;
using Vec3i = Vec<std::int32_t, 3>;
using Vec4i = Vec<std::int32_t, 4>;

/// A quaternion; text writes it (real, i, j, k).
template <typename T>
struct Quat {
  T real{};
  std::array<T, 3> imaginary{};
  friend bool operator==(const Quat&, const Quat&) = default;
};
using Quath = Quat<Half>;
using Quatf = Quat<float>;
using Quatd = Quat<double>;

/// A square matrix of doubles in row-major order as written ((row0), (row1), ...); points are
/// row vectors, so a 4×4 transform's translation is values[12..14].
template <std::size_t N>
struct Matrix {
  std::array<double, N * N> values{};
  double& at(std::size_t row, std::size_t column) { return values[row * N + column]; }
  double at(std::size_t row, std::size_t column) const { return values[row * N + column]; }
  friend bool operator==(const Matrix&, const Matrix&) = default;
};
using Matrix2d = Matrix<2>;
using Matrix3d = Matrix<3>;
using Matrix4d = Matrix<4>;

/// A time offset and scale applied to a referenced or sublayered layer's times.
struct LayerOffset {
  double offset = 0.0;
  double scale = 1.0;
  friend bool operator==(const LayerOffset&, const LayerOffset&) = default;
};

enum class Specifier : std::uint8_t { Def, Over, Class };
enum class Permission : std::uint8_t { Public, Private };
enum class Variability : std::uint8_t { Varying, Uniform };

/// An explicit "no value" opinion (`None`), which blocks weaker opinions.
struct ValueBlock {
  friend bool operator==(const ValueBlock&, const ValueBlock&) = default;
};

class Value;

/// Named values (`customData`, `customLayerData`, `assetInfo`...), keys in byte order.
using Dictionary = std::map<std::string, Value, std::less<>>;

/// An attribute's values over time: time code → value (a ValueBlock for a blocked sample).
struct TimeSamples {
  std::map<double, Value> samples;
  friend bool operator==(const TimeSamples&, const TimeSamples&);
};

struct Reference {
  std::string assetPath;  // empty for an internal reference
  Path primPath;          // empty for the target layer's default prim
  LayerOffset layerOffset;
  Dictionary customData;
  friend bool operator==(const Reference&, const Reference&);
};

struct Payload {
  std::string assetPath;
  Path primPath;
  LayerOffset layerOffset;
  friend bool operator==(const Payload&, const Payload&) = default;
};

/// An edit to an ordered list: either an explicit list, or items prepended, appended, added,
/// deleted and a reordering, applied over weaker opinions.
template <typename T>
struct ListOp {
  bool isExplicit = false;
  std::vector<T> explicitItems;
  std::vector<T> addedItems;
  std::vector<T> prependedItems;
  std::vector<T> appendedItems;
  std::vector<T> deletedItems;
  std::vector<T> orderedItems;
  friend bool operator==(const ListOp&, const ListOp&) = default;
};
using TokenListOp = ListOp<Token>;
using StringListOp = ListOp<std::string>;
using PathListOp = ListOp<Path>;
using ReferenceListOp = ListOp<Reference>;
using PayloadListOp = ListOp<Payload>;
using IntListOp = ListOp<std::int32_t>;
using UIntListOp = ListOp<std::uint32_t>;
using Int64ListOp = ListOp<std::int64_t>;
using UInt64ListOp = ListOp<std::uint64_t>;

/// Variant set name → selected variant name.
using VariantSelectionMap = std::map<std::string, std::string, std::less<>>;

/// Source path → target path pairs (`relocates`).
using Relocates = std::vector<std::pair<Path, Path>>;

/// Every kind of value a field can hold. std::monostate is "no value"; ValueBlock is `None`.
/// Arrays are std::vector of their element type; a token vector also serves for the children
/// lists (primChildren, properties...), a string vector for subLayers, a double vector for
/// time-sample times.
using ValueStorage =
    std::variant<std::monostate, ValueBlock,
                 // scalars
                 bool, std::uint8_t, std::int32_t, std::uint32_t, std::int64_t, std::uint64_t, Half,
                 float, double, TimeCode, std::string, Token, AssetPath,
                 // vectors, quaternions, matrices
                 Vec2h, Vec3h, Vec4h, Vec2f, Vec3f, Vec4f, Vec2d, Vec3d, Vec4d, Vec2i, Vec3i, Vec4i,
                 Quath, Quatf, Quatd, Matrix2d, Matrix3d, Matrix4d,
                 // arrays
                 std::vector<bool>, std::vector<std::uint8_t>, std::vector<std::int32_t>,
                 std::vector<std::uint32_t>, std::vector<std::int64_t>, std::vector<std::uint64_t>,
                 std::vector<Half>, std::vector<float>, std::vector<double>, std::vector<TimeCode>,
                 std::vector<std::string>, std::vector<Token>, std::vector<AssetPath>,
                 std::vector<Vec2h>, std::vector<Vec3h>, std::vector<Vec4h>, std::vector<Vec2f>,
                 std::vector<Vec3f>, std::vector<Vec4f>, std::vector<Vec2d>, std::vector<Vec3d>,
                 std::vector<Vec4d>, std::vector<Vec2i>, std::vector<Vec3i>, std::vector<Vec4i>,
                 std::vector<Quath>, std::vector<Quatf>, std::vector<Quatd>, std::vector<Matrix2d>,
                 std::vector<Matrix3d>, std::vector<Matrix4d>,
                 // composition and metadata
                 Dictionary, TimeSamples, TokenListOp, StringListOp, PathListOp, ReferenceListOp,
                 PayloadListOp, IntListOp, UIntListOp, Int64ListOp, UInt64ListOp, Reference,
                 Payload, VariantSelectionMap, Specifier, Permission, Variability, Path,
                 std::vector<Path>, LayerOffset, std::vector<LayerOffset>, Relocates>;

/// A field's value: one of ValueStorage's alternatives. A plain value type, cheap to move.
class Value {
 public:
  Value() = default;
  template <typename T>
  requires(!std::is_same_v<std::remove_cvref_t<T>, Value> &&
           std::is_constructible_v<ValueStorage, T&&>) Value(T&& value)
      : storage_(std::forward<T>(value)) {}  // NOLINT: implicit by design
  /// Text literals are strings (never the bool a pointer would convert to).
  Value(const char* text) : storage_(std::string(text)) {}  // NOLINT: implicit by design

  /// True when no value is held (as opposed to a `None` block).
  bool isEmpty() const noexcept { return std::holds_alternative<std::monostate>(storage_); }
  bool isBlock() const noexcept { return std::holds_alternative<ValueBlock>(storage_); }

  template <typename T>
  bool is() const noexcept {
    return std::holds_alternative<T>(storage_);
  }
  /// The held value when it is a T, else nullptr.
  template <typename T>
  const T* getIf() const noexcept {
    return std::get_if<T>(&storage_);
  }
  template <typename T>
  T* getIf() noexcept {
    return std::get_if<T>(&storage_);
  }

  const ValueStorage& storage() const noexcept { return storage_; }
  ValueStorage& storage() noexcept { return storage_; }

  friend bool operator==(const Value& a, const Value& b);

 private:
  ValueStorage storage_;
};

}  // namespace orvanel::import::usd
