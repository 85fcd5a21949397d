#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvanel::import::detail {
class ModelFileStream;
}

namespace orvanel::import::ply::detail {

/// How the records of a PLY file are stored.
enum class PlyEncoding { ascii, binaryLittleEndian, binaryBigEndian };

/// The scalar types a PLY property can have.
enum class PlyType { int8, uint8, int16, uint16, int32, uint32, float32, float64 };

/// Bytes one value of `type` takes in a binary file.
std::size_t plyTypeSize(PlyType type);

/// One property of an element: a scalar, or a list (a count, then that many items).
struct PlyProperty {
  std::string name;
  PlyType type = PlyType::float32;
  bool isList = false;
  /// The type of the list's count (lists only).
  PlyType countType = PlyType::uint8;
};

/// One element of the header: its name, the number of records and their properties in order.
struct PlyElement {
  std::string name;
  std::uint64_t count = 0;
  std::vector<PlyProperty> properties;

  /// The fewest bytes one record can take: the scalars and list counts of a binary record, or
  /// one character per property of a text record.
  std::uint64_t minimumRecordSize(PlyEncoding encoding) const;
};

/// The header of a PLY file, from the "ply" line to the "end_header" line.
struct PlyHeader {
  PlyEncoding encoding = PlyEncoding::ascii;
  std::vector<PlyElement> elements;
};

/// Reads the header from the start of `stream`, leaving the stream at the first record.
/// Lines other than "format", "element", "property" and "end_header" are skipped. Throws
/// `PlyLoadError` (naming `fileName`) when the file does not begin with "ply", a format, element
/// or property line is broken, or the file ends before "end_header".
PlyHeader readPlyHeader(import::detail::ModelFileStream& stream, const std::string& fileName);

}  // namespace orvanel::import::ply::detail
