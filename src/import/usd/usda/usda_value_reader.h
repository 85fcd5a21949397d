#pragma once

#include "import/usd/layer/value.h"
#include "import/usd/usda/usda_scanner.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace orvanel::import::usd::detail {

/// The value types USDA text names, role names (point3f, color3f, texCoord2f, frame4d...)
/// folded onto the type that holds their values.
enum class UsdaValueKind : std::uint8_t {
  Bool,
  UChar,
  Int,
  UInt,
  Int64,
  UInt64,
  Half,
  Float,
  Double,
  TimeCode,
  String,
  Token,
  Asset,
  Half2,
  Half3,
  Half4,
  Float2,
  Float3,
  Float4,
  Double2,
  Double3,
  Double4,
  Int2,
  Int3,
  Int4,
  Quath,
  Quatf,
  Quatd,
  Matrix2d,
  Matrix3d,
  Matrix4d,
  Opaque,     // `opaque` and `group`: attributes that hold no value
  Dictionary  // only inside dictionaries
};

/// The kind a type name ("float3", "point3f", "token") stands for; nothing for an unknown name.
/// Array-ness ("[]") is not part of the name.
std::optional<UsdaValueKind> findValueKind(std::string_view typeName);

/// Reads a value of the given kind, an array of them ([...]) when `isArray`, or `None`
/// (a ValueBlock). `typeName` names the type in messages.
Value readTypedValue(UsdaScanner& scanner, UsdaValueKind kind, bool isArray,
                     std::string_view typeName);

/// Reads a dictionary: { type key = value ... } with keys as identifiers or strings; the
/// "dictionary" type nests.
Dictionary readDictionary(UsdaScanner& scanner);

/// Reads a value whose type the text alone decides (metadata this reader does not know):
/// numbers are doubles, quoted text strings, bare words tokens, tuples of 2 to 4 numbers
/// double vectors, lists of one kind of those vectors of it, dictionaries, paths, asset paths.
Value readUntypedValue(UsdaScanner& scanner);

}  // namespace orvanel::import::usd::detail
