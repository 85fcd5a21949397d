/*
 * Turns the stage's variant-held Values into plain doubles, strings, glm vectors, quaternions,
 * matrices and arrays. Each reader visits the variant, and templates decide at compile time which
 * held types it accepts. A null value or any other type gives nothing rather than a conversion.
 * The two span readers hand back the value's own array when its element type matches exactly;
 * otherwise they convert into the caller's storage, and the span then points into that storage.
 */
#include "import/usd/schema/value_reading.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

namespace orvanel::import::usd {
namespace {

// Detects std::vector, so that the array readers reject scalars and single vectors.
template <typename T>
struct IsVector : std::false_type {};
template <typename T>
struct IsVector<std::vector<T>> : std::true_type {};

template <typename T>
std::optional<double> scalar(const T& value) {
  if constexpr (std::is_same_v<T, Half>) {
    return halfToFloat(value);
  } else if constexpr (std::is_same_v<T, TimeCode>) {
    return value.value;
  } else if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) {
    return static_cast<double>(value);
  } else {
    return std::nullopt;
  }
}

// Types other than Vec get width 0, which makes vector() reject them at compile time.
template <typename T>
struct VecTraits {
  static constexpr int width = 0;
};
template <typename T, std::size_t N>
struct VecTraits<Vec<T, N>> {
  static constexpr int width = static_cast<int>(N);
};

template <typename T>
std::optional<glm::dvec4> vector(const T& value, int components) {
  // The width must equal the requested count exactly. A 3-vector asked for as 2 gives nothing
  // rather than being truncated. Unused channels stay 0.
  if constexpr (VecTraits<T>::width > 0) {
    if (VecTraits<T>::width != components) {
      return std::nullopt;
    }
    glm::dvec4 result(0.0);
    for (int i = 0; i < components; ++i) {
      result[i] = *scalar(value[static_cast<std::size_t>(i)]);
    }
    return result;
  } else {
    return std::nullopt;
  }
}

// The return type is what the visitor returns for std::monostate, so each visitor has to return
// one optional type for every alternative. This is why the lambdas declare their return types.
template <typename Visitor>
auto visit(const Value* value, Visitor&& visitor) -> decltype(visitor(std::monostate{})) {
  if (value == nullptr) {
    return std::nullopt;
  }
  return std::visit(visitor, value->storage());
}

}  // namespace

std::optional<double> readNumber(const Value* value) {
  return visit(value, [](const auto& held) -> std::optional<double> { return scalar(held); });
}

std::optional<bool> readBool(const Value* value) {
  if (value == nullptr) {
    return std::nullopt;
  }
  if (const bool* flag = value->getIf<bool>()) {
    return *flag;
  }
  // Any number counts, including half and time codes: 0 gives false, and 2 or −0.5 give true.
  if (std::optional<double> number = readNumber(value)) {
    return *number != 0.0;
  }
  return std::nullopt;
}

std::optional<std::string> readText(const Value* value) {
  if (value == nullptr) {
    return std::nullopt;
  }
  if (const Token* token = value->getIf<Token>()) {
    return token->text;
  }
  if (const std::string* text = value->getIf<std::string>()) {
    return *text;
  }
  return std::nullopt;
}

// An AssetPath gives its path. Otherwise a token or string is accepted as the path.
std::optional<std::string> readAssetPath(const Value* value) {
  if (value != nullptr) {
    if (const AssetPath* asset = value->getIf<AssetPath>()) {
      return asset->path;
    }
  }
  return readText(value);
}

std::optional<glm::dvec2> readVec2(const Value* value) {
  auto result = visit(value, [](const auto& held) { return vector(held, 2); });
  // The exact-width check makes a 4-vector fail here. The glm conversion keeps x and y.
  return result ? std::optional<glm::dvec2>(glm::dvec2(*result)) : std::nullopt;
}

std::optional<glm::dvec3> readVec3(const Value* value) {
  auto result = visit(value, [](const auto& held) { return vector(held, 3); });
  return result ? std::optional<glm::dvec3>(glm::dvec3(*result)) : std::nullopt;
}

std::optional<glm::dvec4> readVec4(const Value* value) {
  return visit(value, [](const auto& held) { return vector(held, 4); });
}

std::optional<glm::dquat> readQuat(const Value* value) {
  return visit(value, [](const auto& held) -> std::optional<glm::dquat> {
    using T = std::decay_t<decltype(held)>;
    if constexpr (std::is_same_v<T, Quath> || std::is_same_v<T, Quatf> ||
                  std::is_same_v<T, Quatd>) {
      // USD's real part goes to w; glm's constructor takes w, x, y, z in that order.
      return glm::dquat(*scalar(held.real), *scalar(held.imaginary[0]), *scalar(held.imaginary[1]),
                        *scalar(held.imaginary[2]));
    } else {
      return std::nullopt;
    }
  });
}

std::optional<std::vector<glm::dquat>> readQuatArray(const Value* value) {
  return visit(value, [](const auto& held) -> std::optional<std::vector<glm::dquat>> {
    using T = std::decay_t<decltype(held)>;
    if constexpr (std::is_same_v<T, std::vector<Quath>> || std::is_same_v<T, std::vector<Quatf>> ||
                  std::is_same_v<T, std::vector<Quatd>>) {
      std::vector<glm::dquat> result;
      result.reserve(held.size());
      for (const auto& item : held) {
        result.emplace_back(*scalar(item.real), *scalar(item.imaginary[0]),
                            *scalar(item.imaginary[1]), *scalar(item.imaginary[2]));
      }
      return result;
    } else {
      return std::nullopt;
    }
  });
}

std::optional<glm::dmat4> readMatrix(const Value* value) {
  if (value == nullptr) {
    return std::nullopt;
  }
  // Only double-precision 4×4 matrices are read; no other matrix type converts.
  const Matrix4d* matrix = value->getIf<Matrix4d>();
  if (matrix == nullptr) {
    return std::nullopt;
  }
  // USD writes p' = p · M with rows; glm's column-major storage of Mᵀ holds the same numbers.
  glm::dmat4 result;
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 4; ++row) {
      result[column][row] =
          matrix->at(static_cast<std::size_t>(column), static_cast<std::size_t>(row));
    }
  }
  return result;
}

std::optional<std::vector<double>> readNumberArray(const Value* value) {
  return visit(value, [](const auto& held) -> std::optional<std::vector<double>> {
    using T = std::decay_t<decltype(held)>;
    // vector<bool> is excluded because scalar gives nothing for bool, and the element loop
    // dereferences its result.
    if constexpr (IsVector<T>::value && !std::is_same_v<T, std::vector<bool>>) {
      if constexpr (std::is_arithmetic_v<typename T::value_type> ||
                    std::is_same_v<typename T::value_type, Half>) {
        std::vector<double> result;
        result.reserve(held.size());
        for (const auto& item : held) {
          result.push_back(*scalar(item));
        }
        return result;
      }
    }
    return std::nullopt;
  });
}

std::optional<std::vector<std::int64_t>> readIntArray(const Value* value) {
  return visit(value, [](const auto& held) -> std::optional<std::vector<std::int64_t>> {
    using T = std::decay_t<decltype(held)>;
    if constexpr (IsVector<T>::value && !std::is_same_v<T, std::vector<bool>>) {
      if constexpr (std::is_integral_v<typename T::value_type>) {
        std::vector<std::int64_t> result;
        result.reserve(held.size());
        for (const auto& item : held) {
          // Signed values widen exactly. Unsigned ones above INT64_MAX are clamped, so 2⁶⁴ − 1
          // becomes INT64_MAX.
          if constexpr (std::is_signed_v<typename T::value_type>) {
            result.push_back(static_cast<std::int64_t>(item));
          } else {
            // Values beyond the signed range are beyond any mesh's range anyway.
            result.push_back(static_cast<std::int64_t>(
                std::min<std::uint64_t>(static_cast<std::uint64_t>(item), INT64_MAX)));
          }
        }
        return result;
      }
    }
    return std::nullopt;
  });
}

std::optional<std::span<const std::int32_t>> readInt32Array(const Value* value,
                                                            std::vector<std::int32_t>& storage) {
  if (value == nullptr) {
    return std::nullopt;
  }
  // An int32 array is viewed in place. storage is untouched, and the span stays valid as long as
  // the value does.
  if (const auto* own = value->getIf<std::vector<std::int32_t>>()) {
    return std::span<const std::int32_t>(*own);
  }
  std::optional<std::vector<std::int64_t>> wide = readIntArray(value);
  if (!wide) {
    return std::nullopt;
  }
  // storage is overwritten. Values outside the int32 range become −1, so 3000000000 reads as −1.
  // The span stays valid until the caller changes storage.
  storage.clear();
  storage.reserve(wide->size());
  for (std::int64_t item : *wide) {
    storage.push_back(item >= INT32_MIN && item <= INT32_MAX ? static_cast<std::int32_t>(item)
                                                             : -1);
  }
  return std::span<const std::int32_t>(storage);
}

std::optional<std::span<const Vec3f>> readVec3fArray(const Value* value,
                                                     std::vector<Vec3f>& storage) {
  if (value == nullptr) {
    return std::nullopt;
  }
  if (const auto* own = value->getIf<std::vector<Vec3f>>()) {
    return std::span<const Vec3f>(*own);
  }
  // Vec3 arrays of other precisions, such as half or double, are converted and narrowed to float.
  // Arrays of any other width give nothing.
  std::optional<std::vector<glm::dvec4>> vectors = readVectorArray(value, 3);
  if (!vectors) {
    return std::nullopt;
  }
  storage.clear();
  storage.reserve(vectors->size());
  for (const glm::dvec4& item : *vectors) {
    storage.push_back(Vec3f{
        {static_cast<float>(item.x), static_cast<float>(item.y), static_cast<float>(item.z)}});
  }
  return std::span<const Vec3f>(storage);
}

std::optional<std::vector<std::string>> readTextArray(const Value* value) {
  if (value == nullptr) {
    return std::nullopt;
  }
  // Only token and string arrays are read. Asset-path arrays give nothing here.
  if (const auto* tokens = value->getIf<std::vector<Token>>()) {
    std::vector<std::string> result;
    for (const Token& token : *tokens) {
      result.push_back(token.text);
    }
    return result;
  }
  if (const auto* strings = value->getIf<std::vector<std::string>>()) {
    return *strings;
  }
  return std::nullopt;
}

std::optional<std::vector<glm::dvec4>> readVectorArray(const Value* value, int components) {
  return visit(value, [components](const auto& held) -> std::optional<std::vector<glm::dvec4>> {
    using T = std::decay_t<decltype(held)>;
    if constexpr (IsVector<T>::value && !std::is_same_v<T, std::vector<bool>>) {
      if constexpr (VecTraits<typename T::value_type>::width > 0) {
        // The element width must match the requested count exactly, otherwise the whole array is
        // rejected.
        if (VecTraits<typename T::value_type>::width != components) {
          return std::nullopt;
        }
        std::vector<glm::dvec4> result;
        result.reserve(held.size());
        for (const auto& item : held) {
          result.push_back(*vector(item, components));
        }
        return result;
      }
    }
    return std::nullopt;
  });
}

double srgbFromLinear(double component) {
  // The input is clamped to 0 … 1 first, so negative values give 0. Traced through: 0.5 gives
  // 1.055 × 0.5^(1/2.4) − 0.055 ≈ 0.735, while 0.002 stays on the linear segment and gives
  // 0.02584.
  const double c = std::clamp(component, 0.0, 1.0);
  if (c == 1.0) {
    return 1.0;  // the formula gives 1 − 1 ulp
  }
  return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}

}  // namespace orvanel::import::usd
