#pragma once

#include <cstdint>

namespace orvanel::import::usd::detail {

/// The value types a crate file's packed values name, by their number in the file.
enum class CrateType : std::uint8_t {
  Invalid = 0,
  Bool = 1,
  UChar = 2,
  Int = 3,
  UInt = 4,
  Int64 = 5,
  UInt64 = 6,
  Half = 7,
  Float = 8,
  Double = 9,
  String = 10,
  Token = 11,
  AssetPath = 12,
  Matrix2d = 13,
  Matrix3d = 14,
  Matrix4d = 15,
  Quatd = 16,
  Quatf = 17,
  Quath = 18,
  Vec2d = 19,
  Vec2f = 20,
  Vec2h = 21,
  Vec2i = 22,
  Vec3d = 23,
  Vec3f = 24,
  Vec3h = 25,
  Vec3i = 26,
  Vec4d = 27,
  Vec4f = 28,
  Vec4h = 29,
  Vec4i = 30,
  Dictionary = 31,
  TokenListOp = 32,
  StringListOp = 33,
  PathListOp = 34,
  ReferenceListOp = 35,
  IntListOp = 36,
  Int64ListOp = 37,
  UIntListOp = 38,
  UInt64ListOp = 39,
  PathVector = 40,
  TokenVector = 41,
  Specifier = 42,
  Permission = 43,
  Variability = 44,
  VariantSelectionMap = 45,
  TimeSamples = 46,
  Payload = 47,
  DoubleVector = 48,
  LayerOffsetVector = 49,
  StringVector = 50,
  ValueBlock = 51,
  Value = 52,
  UnregisteredValue = 53,
  UnregisteredValueListOp = 54,
  PayloadListOp = 55,
  TimeCode = 56,
  PathExpression = 57,
  Relocates = 58,
};

/// A packed value: 48 bits of payload (an inlined value, or the file offset of the value's
/// data), the type in bits 48 to 55, and flags for arrays (63), inlined values (62) and
/// compressed arrays (61).
struct CrateValueRep {
  std::uint64_t bits = 0;

  static constexpr std::uint64_t arrayBit = std::uint64_t{1} << 63;
  static constexpr std::uint64_t inlinedBit = std::uint64_t{1} << 62;
  static constexpr std::uint64_t compressedBit = std::uint64_t{1} << 61;
  static constexpr std::uint64_t payloadMask = (std::uint64_t{1} << 48) - 1;

  static constexpr CrateValueRep make(CrateType type, bool isArray, bool isInlined,
                                      bool isCompressed, std::uint64_t payload) {
    return {(isArray ? arrayBit : 0) | (isInlined ? inlinedBit : 0) |
            (isCompressed ? compressedBit : 0) |
            (std::uint64_t{static_cast<std::uint8_t>(type)} << 48) | (payload & payloadMask)};
  }

  bool isArray() const noexcept { return (bits & arrayBit) != 0; }
  bool isInlined() const noexcept { return (bits & inlinedBit) != 0; }
  bool isCompressed() const noexcept { return (bits & compressedBit) != 0; }
  CrateType type() const noexcept { return static_cast<CrateType>((bits >> 48) & 0xFF); }
  std::uint64_t payload() const noexcept { return bits & payloadMask; }
};

}  // namespace orvanel::import::usd::detail
