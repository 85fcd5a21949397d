#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvanel::import::fbx {

/// Bounds what the compressed arrays of one document may expand to in all. Throws
/// `detail::LoadError` once a charge would pass the limit.
class InflateBudget {
 public:
  explicit InflateBudget(std::uint64_t limitBytes) : limit_(limitBytes) {}
  void charge(std::uint64_t bytes);
  std::uint64_t used() const { return used_; }

 private:
  std::uint64_t limit_;
  std::uint64_t used_ = 0;
};

/// An array of a binary document as stored in the file: decoded only when a reader asks for
/// its values, so arrays nobody uses are never expanded. The bytes belong to the document's
/// buffer, which outlives the record tree.
struct PackedArray {
  const std::uint8_t* stored = nullptr;
  std::uint32_t storedBytes = 0;
  std::uint32_t count = 0;
  std::uint32_t encoding = 0;  // 0 plain, 1 zlib
  char type = 'd';             // 'f', 'd', 'i', 'l', 'b' or 'c'
  InflateBudget* budget = nullptr;
};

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
  /// Set for arrays of binary documents, which keep their stored form until read.
  std::optional<PackedArray> packed;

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
  /// Writes the array's values as reals into `out`, which has room for `arraySize()` of them;
  /// a packed array of doubles is decoded straight into it.
  void copyReals(double* out) const;
  /// Writes a binary document's array of 32-bit integers straight into `out`, which has room
  /// for `arraySize()` of them. False, with nothing written, for any other form of value.
  bool copyInt32(std::int32_t* out) const;
  /// Passes a binary document's array of 32-bit integers to `visit` a block at a time, inflating
  /// it without ever holding it whole (nothing is charged to the inflation budget). False, with
  /// nothing or only part visited, for any other form of value and for stored bytes that do
  /// not expand to the declared size.
  bool visitInt32(const std::function<void(std::span<const std::int32_t>)>& visit) const;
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

}  // namespace orvanel::import::fbx
