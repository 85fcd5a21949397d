#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvanel::fbx {

/// One value of an FBX record: a number, a string or raw bytes, or an array. Integers and reals
/// are kept apart so that 64-bit identifiers survive exactly; arrays keep whichever form the file
/// used and convert on request.
struct RecordValue {
  enum class Kind { integer, real, string, raw, integerArray, realArray };

  Kind kind = Kind::integer;
  std::int64_t integer = 0;
  double real = 0.0;
  std::string text;  // string and raw bytes
  std::vector<std::int64_t> integers;
  std::vector<double> reals;

  bool isNumber() const { return kind == Kind::integer || kind == Kind::real; }
  bool isArray() const { return kind == Kind::integerArray || kind == Kind::realArray; }
  bool isText() const { return kind == Kind::string || kind == Kind::raw; }
  double asReal() const;
  std::int64_t asInteger() const;
  std::size_t arraySize() const;
  /// The array (or the single number) as reals or integers.
  std::vector<double> realArray() const;
  std::vector<std::int64_t> integerArray() const;
  /// The same values without copying when the array already has that form; otherwise they are
  /// converted into `scratch`, which is returned.
  const std::vector<double>& realValues(std::vector<double>& scratch) const;
  const std::vector<std::int64_t>& integerValues(std::vector<std::int64_t>& scratch) const;
};

/// One record of an FBX document: a name, its values and its child records. The document itself
/// is a record without name whose children are the top-level records.
struct Record {
  std::string name;
  std::vector<RecordValue> values;
  std::vector<Record> children;

  /// The first child with the given name, or nullptr.
  const Record* child(std::string_view childName) const;
};

}  // namespace orvanel::fbx
