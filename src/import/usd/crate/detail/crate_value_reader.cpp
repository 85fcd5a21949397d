/*
 * Decodes the packed values of a crate file into layer values. `CrateValueReader::read` builds a
 * fresh `Decoder` for each call. Its `unpack` dispatches on a rep's array flag, then its inlined
 * flag, then its type. Inlined reps carry their value in the payload; other reps give a file
 * offset where a cursor reads the value. Arrays, vectors, dictionaries, list ops and time samples
 * recurse through `readElement`, `readElements` and `unpack`, sharing one depth counter and one
 * budget that counts and decoded text are charged to. String, token and path indices resolve
 * through the `CrateStructure` tables and the given path list, each checked before use.
 */
#include "import/usd/crate/detail/crate_value_reader.h"

#include "import/usd/crate/detail/crate_cursor.h"
#include "import/usd/crate/detail/integer_coding.h"

#include <bit>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

namespace orvanel::import::usd::detail {
namespace {

// Version thresholds that change the layout. Before 0.5.0 arrays carry a rank word and integer
// arrays are never decoded as compressed. Floating-point arrays gain coding at 0.6.0, array counts
// widen from 32 to 64 bits at 0.7.0, and payloads gain a layer offset at 0.8.0.
constexpr CrateVersion arrayRankDroppedVersion{0, 5, 0};
constexpr CrateVersion compressedIntegerArraysVersion{0, 5, 0};
constexpr CrateVersion compressedFloatArraysVersion{0, 6, 0};
constexpr CrateVersion wideArraySizesVersion{0, 7, 0};
constexpr CrateVersion payloadLayerOffsetVersion{0, 8, 0};
// Arrays shorter than this are stored plainly even when marked compressed.
constexpr std::uint64_t minCompressedArraySize = 16;

// Bits of a list op's header byte. The first says the list op is explicit; each of the others says
// that one item vector follows.
constexpr std::uint8_t listOpIsExplicit = 1 << 0;
constexpr std::uint8_t listOpHasExplicit = 1 << 1;
constexpr std::uint8_t listOpHasAdded = 1 << 2;
constexpr std::uint8_t listOpHasDeleted = 1 << 3;
constexpr std::uint8_t listOpHasOrdered = 1 << 4;
constexpr std::uint8_t listOpHasPrepended = 1 << 5;
constexpr std::uint8_t listOpHasAppended = 1 << 6;

// Carries a type as a value, so the generic lambdas given to `withArrayElementType` can recover
// the element type it picked.
template <class T>
struct TypeTag {
  using Type = T;
};

// Traits telling the layer's vector, quaternion and matrix templates apart in the `if constexpr`
// chains below.
template <class T>
struct IsVec : std::false_type {};
template <class T, std::size_t N>
struct IsVec<Vec<T, N>> : std::true_type {};
template <class T>
struct IsQuat : std::false_type {};
template <class T>
struct IsQuat<Quat<T>> : std::true_type {};
template <class T>
struct IsMatrix : std::false_type {};
template <std::size_t N>
struct IsMatrix<Matrix<N>> : std::true_type {};

// Types whose bytes in the file are their bytes in memory, so arrays of them are copied whole.
template <class T>
constexpr bool isBitwise() {
  // bool is read byte by byte, since any nonzero byte means true and a raw copy could leave a bool
  // holding another bit pattern.
  if constexpr (std::is_same_v<T, bool>) {
    return false;
  } else if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, Half>) {
    return true;
  } else if constexpr (IsVec<T>::value) {
    using Element = std::remove_cvref_t<decltype(std::declval<T>()[0])>;
    // A vector is copied whole only when its components are and it has no padding, e.g. Vec3f: 12
    // bytes = 4 × 3.
    return isBitwise<Element>() &&
           sizeof(T) == sizeof(Element) * std::tuple_size_v<decltype(T::values)>;
  } else if constexpr (IsMatrix<T>::value) {
    // Matrix entries are doubles; this holds only when the type has nothing beside its entry
    // array.
    return sizeof(T) == sizeof(T::values);
  } else {
    return false;
  }
}

// The fewest bytes one element takes in the file, to bound counts before allocating.
template <class T>
constexpr std::uint64_t minFileSize() {
  if constexpr (std::is_same_v<T, bool>) {
    return 1;
  } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, Token> ||
                       std::is_same_v<T, AssetPath> || std::is_same_v<T, Path>) {
    // One 4-byte index into STRINGS, TOKENS or PATHS.
    return 4;
  } else if constexpr (std::is_same_v<T, Reference>) {
    // String index, path index, a layer offset of two doubles, and the 8-byte count of even an
    // empty custom-data dictionary.
    return 4 + 4 + 16 + 8;
  } else if constexpr (std::is_same_v<T, Payload>) {
    // String and path indices only, since payloads before 0.8.0 have no layer offset.
    return 4 + 4;
  } else if constexpr (std::is_same_v<T, TimeCode>) {
    // Stored as an 8-byte double, whatever the size of TimeCode in memory.
    return 8;
  } else if constexpr (IsQuat<T>::value) {
    // Four components of the real part's type, e.g. 8 bytes for a half quaternion.
    return sizeof(T::real) * 4;
  } else {
    return sizeof(T);
  }
}

// Decodes one top-level value and everything nested in it, holding references to the file, the
// tables and the budget, plus the current nesting depth.
class Decoder {
 public:
  Decoder(std::span<const std::uint8_t> file, const CrateStructure& crate,
          const std::vector<Path>& paths, CrateDecodeBudget& budget)
      : file_(file), crate_(crate), paths_(paths), budget_(budget) {}

  Value unpack(CrateValueRep rep) {
    // Every nested value passes through here, so a dictionary inside a dictionary counts two
    // levels; with depth_ starting at 0, the 65th level throws before any of its bytes are read.
    if (depth_ >= CrateValueReader::maxValueDepth) {
      throw CrateDataError("its values nest deeper than " +
                           std::to_string(CrateValueReader::maxValueDepth) + " levels");
    }
    ++depth_;
    Value value = unpackAtDepth(rep);
    --depth_;
    return value;
  }

 private:
  Value unpackAtDepth(CrateValueRep rep) {
    // The array flag is tested before the inlined flag. An array of a type `withArrayElementType`
    // does not list leaves `value` empty.
    if (rep.isArray()) {
      Value value;
      withArrayElementType(rep.type(),
                           [&](auto tag) { value = readArray<typename decltype(tag)::Type>(rep); });
      return value;
    }
    if (rep.isInlined()) {
      return unpackInlined(rep);
    }
    // Not inlined: the payload is the file offset where the value's bytes start.
    CrateCursor cursor = at(rep.payload());
    switch (rep.type()) {
      case CrateType::Dictionary:
        return readDictionary(cursor);
      case CrateType::TokenListOp:
        return readListOp<Token>(cursor);
      case CrateType::StringListOp:
        return readListOp<std::string>(cursor);
      case CrateType::PathListOp:
        return readListOp<Path>(cursor);
      case CrateType::ReferenceListOp:
        return readListOp<Reference>(cursor);
      case CrateType::PayloadListOp:
        return readListOp<Payload>(cursor);
      case CrateType::IntListOp:
        return readListOp<std::int32_t>(cursor);
      case CrateType::UIntListOp:
        return readListOp<std::uint32_t>(cursor);
      case CrateType::Int64ListOp:
        return readListOp<std::int64_t>(cursor);
      case CrateType::UInt64ListOp:
        return readListOp<std::uint64_t>(cursor);
      case CrateType::PathVector:
        return readVector<Path>(cursor);
      case CrateType::TokenVector:
        return readVector<Token>(cursor);
      case CrateType::DoubleVector:
        return readVector<double>(cursor);
      case CrateType::StringVector:
        return readVector<std::string>(cursor);
      case CrateType::LayerOffsetVector:
        return readVector<LayerOffset>(cursor);
      case CrateType::VariantSelectionMap:
        return readVariantSelections(cursor);
      case CrateType::TimeSamples:
        return readTimeSamples(cursor);
      case CrateType::Payload:
        return readElement<Payload>(cursor);
      case CrateType::Relocates:
        return readRelocates(cursor);
      case CrateType::PathExpression:
        return readElement<std::string>(cursor);
      // A value block has no data, so nothing is read at the offset.
      case CrateType::ValueBlock:
        return ValueBlock{};
      // Out-of-line enumerations hold a 32-bit word; it is wrapped in a rep again so
      // `unpackInlined` applies the same range checks.
      case CrateType::Specifier:
      case CrateType::Permission:
      case CrateType::Variability:
        return unpackInlined(
            CrateValueRep::make(rep.type(), false, true, false, cursor.read<std::uint32_t>()));
      default:
        break;
    }
    // The remaining scalar types are read at the offset; a type `withArrayElementType` does not
    // list comes back as an empty value.
    Value value;
    withArrayElementType(
        rep.type(), [&](auto tag) { value = readElement<typename decltype(tag)::Type>(cursor); });
    return value;
  }

  // Calls `f` with the element type of a type that can form arrays; nothing for other types.
  template <class F>
  void withArrayElementType(CrateType type, F&& f) {
    // Maps each array-capable crate type to its layer type; this list fixes which types
    // `readArray` and the scalar fallback above can decode.
    switch (type) {
      case CrateType::Bool:
        f(TypeTag<bool>{});
        break;
      case CrateType::UChar:
        f(TypeTag<std::uint8_t>{});
        break;
      case CrateType::Int:
        f(TypeTag<std::int32_t>{});
        break;
      case CrateType::UInt:
        f(TypeTag<std::uint32_t>{});
        break;
      case CrateType::Int64:
        f(TypeTag<std::int64_t>{});
        break;
      case CrateType::UInt64:
        f(TypeTag<std::uint64_t>{});
        break;
      case CrateType::Half:
        f(TypeTag<Half>{});
        break;
      case CrateType::Float:
        f(TypeTag<float>{});
        break;
      case CrateType::Double:
        f(TypeTag<double>{});
        break;
      case CrateType::TimeCode:
        f(TypeTag<TimeCode>{});
        break;
      case CrateType::String:
        f(TypeTag<std::string>{});
        break;
      case CrateType::Token:
        f(TypeTag<Token>{});
        break;
      case CrateType::AssetPath:
        f(TypeTag<AssetPath>{});
        break;
      case CrateType::Matrix2d:
        f(TypeTag<Matrix2d>{});
        break;
      case CrateType::Matrix3d:
        f(TypeTag<Matrix3d>{});
        break;
      case CrateType::Matrix4d:
        f(TypeTag<Matrix4d>{});
        break;
      case CrateType::Quatd:
        f(TypeTag<Quatd>{});
        break;
      case CrateType::Quatf:
        f(TypeTag<Quatf>{});
        break;
      case CrateType::Quath:
        f(TypeTag<Quath>{});
        break;
      case CrateType::Vec2d:
        f(TypeTag<Vec2d>{});
        break;
      case CrateType::Vec2f:
        f(TypeTag<Vec2f>{});
        break;
      case CrateType::Vec2h:
        f(TypeTag<Vec2h>{});
        break;
      case CrateType::Vec2i:
        f(TypeTag<Vec2i>{});
        break;
      case CrateType::Vec3d:
        f(TypeTag<Vec3d>{});
        break;
      case CrateType::Vec3f:
        f(TypeTag<Vec3f>{});
        break;
      case CrateType::Vec3h:
        f(TypeTag<Vec3h>{});
        break;
      case CrateType::Vec3i:
        f(TypeTag<Vec3i>{});
        break;
      case CrateType::Vec4d:
        f(TypeTag<Vec4d>{});
        break;
      case CrateType::Vec4f:
        f(TypeTag<Vec4f>{});
        break;
      case CrateType::Vec4h:
        f(TypeTag<Vec4h>{});
        break;
      case CrateType::Vec4i:
        f(TypeTag<Vec4i>{});
        break;
      default:
        break;
    }
  }

  // A fresh cursor per offset, so reading one value never moves another reader's position.
  CrateCursor at(std::uint64_t offset) const {
    CrateCursor cursor(file_);
    cursor.seek(offset);
    return cursor;
  }

  // Checks the index only; unlike `token`, this charges nothing to the budget.
  const std::string& tokenText(std::uint64_t index) const {
    if (index >= crate_.tokens.size()) {
      throw CrateDataError("a value names token " + std::to_string(index) + " of " +
                           std::to_string(crate_.tokens.size()));
    }
    return crate_.tokens[index];
  }

  // A STRINGS entry is a token index, so a string index resolves twice. Only the outer index is
  // checked here; the inner one relies on the structure's checks of STRINGS against TOKENS.
  std::string stringText(std::uint64_t index) {
    if (index >= crate_.stringTokens.size()) {
      throw CrateDataError("a value names string " + std::to_string(index) + " of " +
                           std::to_string(crate_.stringTokens.size()));
    }
    const std::string& text = crate_.tokens[crate_.stringTokens[index]];
    // Charged by its length, since the text is copied into the returned string.
    budget_.charge(text.size());
    return text;
  }

  Token token(std::uint64_t index) {
    const std::string& text = tokenText(index);
    budget_.charge(text.size());
    return Token{text};
  }

  Path path(std::uint64_t index) {
    // An empty entry marks an index the PATHS tree never named, so it counts as undefined, just
    // like an out-of-range index.
    if (index >= paths_.size() || paths_[index].isEmpty()) {
      throw CrateDataError("a value names path " + std::to_string(index) +
                           ", which the PATHS section does not define");
    }
    budget_.charge(paths_[index].text().size());
    return paths_[index];
  }

  Value unpackInlined(CrateValueRep rep) {
    // Inlined values use only the payload's low 32 bits.
    const auto payload = static_cast<std::uint32_t>(rep.payload());
    switch (rep.type()) {
      case CrateType::Bool:
        return payload != 0;
      case CrateType::UChar:
        return static_cast<std::uint8_t>(payload);
      case CrateType::Int:
        return static_cast<std::int32_t>(payload);
      case CrateType::UInt:
        return payload;
      case CrateType::Int64:
        // Sign-extended: payload 0xFFFFFFFF gives -1, while UInt64 below gives 4294967295.
        return std::int64_t{static_cast<std::int32_t>(payload)};
      case CrateType::UInt64:
        return std::uint64_t{payload};
      case CrateType::Half:
        // The payload's low 16 bits are the half's bit pattern.
        return Half{static_cast<std::uint16_t>(payload)};
      case CrateType::Float:
        return std::bit_cast<float>(payload);
      // Doubles exactly representable as floats are stored as floats.
      case CrateType::Double:
        return static_cast<double>(std::bit_cast<float>(payload));
      case CrateType::TimeCode:
        return TimeCode{static_cast<double>(std::bit_cast<float>(payload))};
      case CrateType::String:
        return stringText(payload);
      case CrateType::Token:
        return token(payload);
      case CrateType::AssetPath:
        // The token index names the asset path's text directly, and nothing is charged.
        return AssetPath{tokenText(payload)};
      case CrateType::Specifier:
        // Specifier takes 0 to 2, Permission and Variability take 0 or 1; any other value breaks
        // out to the throw below.
        if (payload <= 2)
          return static_cast<Specifier>(payload);
        break;
      case CrateType::Permission:
        if (payload <= 1)
          return static_cast<Permission>(payload);
        break;
      case CrateType::Variability:
        if (payload <= 1)
          return static_cast<Variability>(payload);
        break;
      case CrateType::Dictionary:
        // An inlined dictionary stands for an empty one.
        return Dictionary{};
      case CrateType::ValueBlock:
        return ValueBlock{};
      case CrateType::Vec2d:
        return inlinedVec<Vec2d>(payload);
      case CrateType::Vec2f:
        return inlinedVec<Vec2f>(payload);
      case CrateType::Vec2h:
        return inlinedVec<Vec2h>(payload);
      case CrateType::Vec2i:
        return inlinedVec<Vec2i>(payload);
      case CrateType::Vec3d:
        return inlinedVec<Vec3d>(payload);
      case CrateType::Vec3f:
        return inlinedVec<Vec3f>(payload);
      case CrateType::Vec3h:
        return inlinedVec<Vec3h>(payload);
      case CrateType::Vec3i:
        return inlinedVec<Vec3i>(payload);
      case CrateType::Vec4d:
        return inlinedVec<Vec4d>(payload);
      case CrateType::Vec4f:
        return inlinedVec<Vec4f>(payload);
      case CrateType::Vec4h:
        return inlinedVec<Vec4h>(payload);
      case CrateType::Vec4i:
        return inlinedVec<Vec4i>(payload);
      case CrateType::Matrix2d:
        return inlinedMatrix<2>(payload);
      case CrateType::Matrix3d:
        return inlinedMatrix<3>(payload);
      case CrateType::Matrix4d:
        return inlinedMatrix<4>(payload);
      // A type with no inlined form here gives an empty value, which the caller leaves out.
      default:
        return Value{};
    }
    throw CrateDataError("an inlined value of type " +
                         std::to_string(static_cast<int>(rep.type())) + " is out of range");
  }

  template <class T>
  static T fromInteger(std::int32_t value) {
    // A Half is converted from the integer through float by `floatToHalf`; every other type is
    // cast.
    if constexpr (std::is_same_v<T, Half>) {
      return floatToHalf(static_cast<float>(value));
    } else {
      return static_cast<T>(value);
    }
  }

  // Vectors whose components are small integers are stored as one signed byte each.
  template <class V>
  static V inlinedVec(std::uint32_t payload) {
    V vec;
    for (std::size_t i = 0; i < vec.values.size(); ++i) {
      // Byte i of the payload is component i, read as signed: payload 0x0000FF01 gives (1, -1) for
      // a Vec2.
      const auto component = static_cast<std::int8_t>((payload >> (8 * i)) & 0xFF);
      vec[i] = fromInteger<std::remove_cvref_t<decltype(vec[0])>>(component);
    }
    return vec;
  }

  // Diagonal matrices with small integer entries are stored as their diagonal, a byte each.
  template <std::size_t N>
  static Matrix<N> inlinedMatrix(std::uint32_t payload) {
    Matrix<N> matrix;
    for (std::size_t i = 0; i < N; ++i) {
      // Only the diagonal is written; other entries keep their default-constructed values. Payload
      // 0x00020301 gives diagonal 1, 3, 2 for a Matrix3d.
      matrix.at(i, i) = static_cast<std::int8_t>((payload >> (8 * i)) & 0xFF);
    }
    return matrix;
  }

  template <class T>
  T readElement(CrateCursor& cursor) {
    if constexpr (std::is_same_v<T, bool>) {
      // A bool takes one byte in the file.
      return cursor.read<std::uint8_t>() != 0;
    } else if constexpr (std::is_same_v<T, Half>) {
      return Half{cursor.read<std::uint16_t>()};
    } else if constexpr (std::is_same_v<T, TimeCode>) {
      // A TimeCode is an 8-byte double in the file.
      return TimeCode{cursor.read<double>()};
    } else if constexpr (std::is_arithmetic_v<T>) {
      return cursor.read<T>();
    } else if constexpr (IsVec<T>::value) {
      T vec;
      for (auto& component : vec.values) {
        component = readElement<std::remove_cvref_t<decltype(component)>>(cursor);
      }
      return vec;
    } else if constexpr (IsQuat<T>::value) {
      // The imaginary part comes first in the file.
      T quat;
      for (auto& component : quat.imaginary) {
        component = readElement<decltype(quat.real)>(cursor);
      }
      quat.real = readElement<decltype(quat.real)>(cursor);
      return quat;
    } else if constexpr (IsMatrix<T>::value) {
      T matrix;
      // Entries are read in the order of `values`, one double each.
      for (double& entry : matrix.values) {
        entry = cursor.read<double>();
      }
      return matrix;
    } else if constexpr (std::is_same_v<T, std::string>) {
      return stringText(cursor.read<std::uint32_t>());
    } else if constexpr (std::is_same_v<T, Token>) {
      return token(cursor.read<std::uint32_t>());
    } else if constexpr (std::is_same_v<T, AssetPath>) {
      // An asset path is a token index, charged like a token.
      return AssetPath{token(cursor.read<std::uint32_t>()).text};
    } else if constexpr (std::is_same_v<T, Path>) {
      return path(cursor.read<std::uint32_t>());
    } else if constexpr (std::is_same_v<T, LayerOffset>) {
      LayerOffset offset;
      offset.offset = cursor.read<double>();
      offset.scale = cursor.read<double>();
      return offset;
    } else if constexpr (std::is_same_v<T, Reference>) {
      Reference reference;
      // The file order is asset path string, prim path, layer offset, then an inline custom-data
      // dictionary; reading them in another order misreads everything after.
      reference.assetPath = stringText(cursor.read<std::uint32_t>());
      reference.primPath = optionalPath(cursor.read<std::uint32_t>());
      reference.layerOffset = readElement<LayerOffset>(cursor);
      reference.customData = readDictionary(cursor);
      return reference;
    } else {
      static_assert(std::is_same_v<T, Payload>);
      Payload payload;
      payload.assetPath = stringText(cursor.read<std::uint32_t>());
      payload.primPath = optionalPath(cursor.read<std::uint32_t>());
      // Payloads before 0.8.0 end after the prim path, and their layer offset keeps its default.
      if (crate_.version >= payloadLayerOffsetVersion) {
        payload.layerOffset = readElement<LayerOffset>(cursor);
      }
      return payload;
    }
  }

  // A reference's or payload's prim path, which is the empty path when none is given.
  Path optionalPath(std::uint32_t index) {
    // Only an in-range index naming an empty entry means none; an out-of-range index still throws
    // in `path`.
    if (index < paths_.size() && paths_[index].isEmpty()) {
      return Path();
    }
    return path(index);
  }

  template <class T>
  std::vector<T> readElements(CrateCursor& cursor, std::uint64_t count) {
    // Refuses counts the remaining bytes cannot hold before any memory is reserved or charged,
    // e.g. 1,000,000 Vec3f elements need 12,000,000 bytes left.
    cursor.needElements(count, minFileSize<T>());
    budget_.charge(count, sizeof(T));
    std::vector<T> values;
    // Bitwise types are copied in one block; the count check above keeps count * sizeof(T) within
    // the bytes left in the file.
    if constexpr (isBitwise<T>()) {
      values.resize(count);
      if (count > 0) {
        std::memcpy(values.data(), cursor.readBytes(count * sizeof(T)).data(), count * sizeof(T));
      }
    } else {
      values.reserve(count);
      for (std::uint64_t i = 0; i < count; ++i) {
        values.push_back(readElement<T>(cursor));
      }
    }
    return values;
  }

  // A std::vector in the file: a 64-bit count, then the elements.
  template <class T>
  std::vector<T> readVector(CrateCursor& cursor) {
    return readElements<T>(cursor, cursor.read<std::uint64_t>());
  }

  template <class T>
  std::vector<T> readArray(CrateValueRep rep) {
    // An offset of 0 is taken to mean no data, so it stands for an empty array.
    if (rep.payload() == 0) {
      return {};  // empty arrays have no data
    }
    CrateCursor cursor = at(rep.payload());
    // The header depends on the version: before 0.5.0 a rank word then a 32-bit count, before
    // 0.7.0 a 32-bit count alone, and from 0.7.0 a 64-bit count.
    if (crate_.version < arrayRankDroppedVersion) {
      cursor.read<std::uint32_t>();  // the rank, always 1
    }
    const std::uint64_t count = crate_.version < wideArraySizesVersion
                                    ? cursor.read<std::uint32_t>()
                                    : cursor.read<std::uint64_t>();
    // Coding applies only to long enough integer or floating-point arrays in versions that support
    // it. An int array of 10 elements marked compressed is read as 40 plain bytes. Other types and
    // older versions fall through to the plain read.
    if (rep.isCompressed() && count >= minCompressedArraySize) {
      constexpr bool isInteger =
          std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::uint32_t> ||
          std::is_same_v<T, std::int64_t> || std::is_same_v<T, std::uint64_t>;
      constexpr bool isFloating =
          std::is_same_v<T, Half> || std::is_same_v<T, float> || std::is_same_v<T, double>;
      if constexpr (isInteger) {
        if (crate_.version >= compressedIntegerArraysVersion) {
          return readCodedIntegers<T>(cursor, count);
        }
      } else if constexpr (isFloating) {
        if (crate_.version >= compressedFloatArraysVersion) {
          return readCodedFloats<T>(cursor, count);
        }
      }
    }
    return readElements<T>(cursor, count);
  }

  template <class T>
  std::vector<T> readCodedIntegers(CrateCursor& cursor, std::uint64_t count) {
    using Signed = std::make_signed_t<T>;
    std::vector<Signed> coded;
    if constexpr (sizeof(T) == 4) {
      coded = readCompressedIntegers32(cursor, count, budget_);
    } else {
      coded = readCompressedIntegers64(cursor, count, budget_);
    }
    if constexpr (std::is_same_v<T, Signed>) {
      return coded;
    } else {
      budget_.charge(count, sizeof(T));
      return std::vector<T>(coded.begin(), coded.end());
    }
  }

  // Floating-point arrays are coded as integers ('i') when every value is one, or as a lookup
  // table of the distinct values and coded indices into it ('t').
  template <class T>
  std::vector<T> readCodedFloats(CrateCursor& cursor, std::uint64_t count) {
    // One signed byte names the coding form.
    const auto form = cursor.read<std::int8_t>();
    if (form == 'i') {
      const auto coded = readCompressedIntegers32(cursor, count, budget_);
      budget_.charge(count, sizeof(T));
      std::vector<T> values(count);
      for (std::uint64_t i = 0; i < count; ++i) {
        // Each decoded int32 becomes the floating-point value, e.g. 3 gives 3.0.
        values[i] = fromInteger<T>(coded[i]);
      }
      return values;
    }
    if (form == 't') {
      // The table is read plainly, and `count` coded indices follow it.
      const auto tableSize = cursor.read<std::uint32_t>();
      const std::vector<T> table = readElements<T>(cursor, tableSize);
      const auto indexes = readCompressedIntegers32(cursor, count, budget_);
      budget_.charge(count, sizeof(T));
      std::vector<T> values(count);
      for (std::uint64_t i = 0; i < count; ++i) {
        // Cast to unsigned, a negative index becomes a large one and fails the bounds check.
        const auto index = static_cast<std::uint32_t>(indexes[i]);
        if (index >= table.size()) {
          throw CrateDataError("a compressed array names entry " + std::to_string(index) +
                               " of its " + std::to_string(table.size()) + "-entry table");
        }
        values[i] = table[index];
      }
      return values;
    }
    throw CrateDataError("a compressed array has the unknown coding " +
                         std::to_string(static_cast<int>(form)));
  }

  // A value stored inside another (a dictionary entry, a time sample): a 64-bit offset,
  // relative to its own position, to the packed value; reading continues after the packed value.
  Value readNestedValue(CrateCursor& cursor) {
    // The offset counts from its own position: offset 8 read at position 100 puts the rep at 108,
    // right after the offset.
    const std::uint64_t start = cursor.position();
    const auto offset = cursor.read<std::int64_t>();
    // The 8-byte read succeeded, so `start` lies inside the file and the subtraction cannot wrap.
    // An offset landing at the very end still fails at the rep's read.
    if (offset < 0 || static_cast<std::uint64_t>(offset) > file_.size() - start) {
      throw CrateDataError("a nested value's offset points outside the file");
    }
    cursor.seek(start + static_cast<std::uint64_t>(offset));
    return unpack(CrateValueRep{cursor.read<std::uint64_t>()});
  }

  Dictionary readDictionary(CrateCursor& cursor) {
    const auto count = cursor.read<std::uint64_t>();
    // Each entry takes at least a 4-byte key index and an 8-byte offset.
    cursor.needElements(count, 4 + 8);
    budget_.charge(count, sizeof(Dictionary::value_type));
    Dictionary dictionary;
    for (std::uint64_t i = 0; i < count; ++i) {
      std::string key = stringText(cursor.read<std::uint32_t>());
      // A repeated key keeps its last value.
      dictionary.insert_or_assign(std::move(key), readNestedValue(cursor));
    }
    return dictionary;
  }

  template <class T>
  ListOp<T> readListOp(CrateCursor& cursor) {
    // Item vectors follow in a fixed order: explicit, added, prepended, appended, deleted,
    // ordered. This is not the order of the bits, and vectors whose bit is clear stay empty.
    const auto bits = cursor.read<std::uint8_t>();
    ListOp<T> listOp;
    listOp.isExplicit = (bits & listOpIsExplicit) != 0;
    if (bits & listOpHasExplicit)
      listOp.explicitItems = readVector<T>(cursor);
    if (bits & listOpHasAdded)
      listOp.addedItems = readVector<T>(cursor);
    if (bits & listOpHasPrepended)
      listOp.prependedItems = readVector<T>(cursor);
    if (bits & listOpHasAppended)
      listOp.appendedItems = readVector<T>(cursor);
    if (bits & listOpHasDeleted)
      listOp.deletedItems = readVector<T>(cursor);
    if (bits & listOpHasOrdered)
      listOp.orderedItems = readVector<T>(cursor);
    return listOp;
  }

  VariantSelectionMap readVariantSelections(CrateCursor& cursor) {
    const auto count = cursor.read<std::uint64_t>();
    // Each entry is two 4-byte string indices, the variant set and then its selection; a repeated
    // set keeps its last selection.
    cursor.needElements(count, 8);
    budget_.charge(count, sizeof(VariantSelectionMap::value_type));
    VariantSelectionMap selections;
    for (std::uint64_t i = 0; i < count; ++i) {
      std::string set = stringText(cursor.read<std::uint32_t>());
      selections.insert_or_assign(std::move(set), stringText(cursor.read<std::uint32_t>()));
    }
    return selections;
  }

  Relocates readRelocates(CrateCursor& cursor) {
    const auto count = cursor.read<std::uint64_t>();
    // Each pair is a source path index then a target path index; pairs stay in file order, repeats
    // included.
    cursor.needElements(count, 8);
    budget_.charge(count, sizeof(Relocates::value_type));
    Relocates relocates;
    for (std::uint64_t i = 0; i < count; ++i) {
      Path source = path(cursor.read<std::uint32_t>());
      relocates.emplace_back(std::move(source), path(cursor.read<std::uint32_t>()));
    }
    return relocates;
  }

  // Time samples: a nested packed value holding the times (a double vector or array), then a
  // relative offset to the count of values and their packed values.
  TimeSamples readTimeSamples(CrateCursor& cursor) {
    const Value timesValue = readNestedValue(cursor);
    // A double vector and a double array both decode to std::vector<double>, so times in either
    // form are accepted.
    const std::vector<double>* times = timesValue.getIf<std::vector<double>>();
    if (times == nullptr) {
      throw CrateDataError("the times of a set of time samples are not a list of numbers");
    }
    // After the nested times value, the cursor sits on the second relative offset.
    const std::uint64_t start = cursor.position();
    const auto offset = cursor.read<std::int64_t>();
    if (offset < 0 || static_cast<std::uint64_t>(offset) > file_.size() - start) {
      throw CrateDataError("the values of a set of time samples lie outside the file");
    }
    cursor.seek(start + static_cast<std::uint64_t>(offset));
    const auto count = cursor.read<std::uint64_t>();
    if (count != times->size()) {
      throw CrateDataError("a set of time samples has " + std::to_string(times->size()) +
                           " times but " + std::to_string(count) + " values");
    }
    // The values are `count` consecutive 8-byte reps, unpacked in place rather than through
    // offsets.
    cursor.needElements(count, 8);
    TimeSamples samples;
    // Times pair with values by position, and a repeated time keeps its last value.
    for (const double time : *times) {
      budget_.charge(1, sizeof(std::pair<const double, Value>));
      samples.samples.insert_or_assign(time, unpack(CrateValueRep{cursor.read<std::uint64_t>()}));
    }
    return samples;
  }

  // References only: the file, tables, path list and budget must outlive the decoder.
  std::span<const std::uint8_t> file_;
  const CrateStructure& crate_;
  const std::vector<Path>& paths_;
  CrateDecodeBudget& budget_;
  int depth_ = 0;
};

}  // namespace

// Stores references, so everything passed in must outlive the reader.
CrateValueReader::CrateValueReader(std::span<const std::uint8_t> file, const CrateStructure& crate,
                                   const std::vector<Path>& paths, CrateDecodeBudget& budget)
    : file_(file), crate_(crate), paths_(paths), budget_(budget) {}

Value CrateValueReader::read(CrateValueRep rep) {
  // A new decoder for each call, so the nesting depth starts at zero for each top-level value.
  return Decoder(file_, crate_, paths_, budget_).unpack(rep);
}

}  // namespace orvanel::import::usd::detail
