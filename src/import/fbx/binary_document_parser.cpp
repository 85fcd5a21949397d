/*
 * Turns the bytes of a binary FBX 7.x document into a `Record` tree. `parseBinaryDocument` checks
 * the header and version, then hands the whole buffer to a `BinaryReader`, which walks record
 * lists recursively. Each record header gives an absolute end offset, a property count and a
 * property byte length, and any bytes left between the properties and the record end are parsed as
 * a nested child list. Every read is bounded by the end of the enclosing record, so a bad size
 * fails with a byte offset instead of reading past it. Array properties are only checked and stay
 * packed, pointing into the buffer, with the inflation budget attached for when they are decoded.
 */
#include "import/fbx/binary_document_parser.h"

#include "import/fbx/fbx_load_error.h"
#include "platform/process/process_cancellation.h"

#include <cstring>
#include <string>

namespace orvanel::import::fbx::detail {

namespace {

constexpr char kMagic[] = "Kaydara FBX Binary  ";
// The header ends after the four-byte version read at offset 23, so the top-level record list
// starts at byte 27.
constexpr std::size_t kHeaderSize = 27;
// Caps the recursion of `readRecordList`, with the top-level list at depth 0, so a deeply nested
// file fails instead of exhausting the stack.
constexpr int kMaximumDepth = 64;
// Deflate cannot expand data by more than about 1032:1; a larger claimed array size is a lie.
constexpr std::uint64_t kMaximumInflateRatio = 1032;

// All record errors go through here, so each message names the byte offset where reading stopped.
[[noreturn]] void fail(const std::string& what, std::size_t offset) {
  throw LoadError("Corrupted FBX file: " + what + " at byte " + std::to_string(offset) + ".");
}

class BinaryReader {
 public:
  // `wide_` selects 64-bit record header fields for version 7500 and later and 32-bit fields
  // before that, so a header is 25 bytes in one case and 13 bytes in the other.
  BinaryReader(std::span<const std::uint8_t> bytes, std::uint32_t version, InflateBudget* budget)
      : bytes_(bytes), wide_(version >= 7500), budget_(budget) {}

  // Reads records until `end` or a null record and advances `offset` past everything it consumed;
  // the caller then moves `offset` to its own record end.
  std::vector<Record> readRecordList(std::size_t& offset, std::size_t end, int depth) {
    if (depth > kMaximumDepth) {
      fail("records nested too deeply", offset);
    }
    std::vector<Record> records;
    while (offset < end) {
      checkProcessCancellation();
      std::uint64_t endOffset = 0;
      std::uint64_t propertyCount = 0;
      std::uint64_t propertyBytes = 0;
      const std::size_t headerStart = offset;
      if (wide_) {
        endOffset = read<std::uint64_t>(offset, end);
        propertyCount = read<std::uint64_t>(offset, end);
        propertyBytes = read<std::uint64_t>(offset, end);
      } else {
        endOffset = read<std::uint32_t>(offset, end);
        propertyCount = read<std::uint32_t>(offset, end);
        propertyBytes = read<std::uint32_t>(offset, end);
      }
      const std::uint8_t nameLength = read<std::uint8_t>(offset, end);
      if (endOffset == 0 && propertyCount == 0 && propertyBytes == 0 && nameLength == 0) {
        return records;  // the null record closes a list
      }
      // `endOffset` is an absolute file position. Requiring it to lie past this header's start and
      // no further than the enclosing `end` keeps each child inside its parent and makes every
      // pass of the loop move forward.
      if (endOffset > end || endOffset <= headerStart) {
        fail("record end outside the file", headerStart);
      }
      const std::size_t recordEnd = static_cast<std::size_t>(endOffset);
      Record record;
      record.name = readBytes(offset, nameLength, recordEnd);
      // `readBytes` has just left `offset` at or below `recordEnd`, so this subtraction cannot
      // wrap.
      if (propertyBytes > recordEnd - offset) {
        fail("property list longer than its record", offset);
      }
      const std::size_t propertiesEnd = offset + static_cast<std::size_t>(propertyBytes);
      // Every property takes at least one byte, so the count is bounded by the bytes present.
      if (propertyCount > propertyBytes) {
        fail("impossible property count", offset);
      }
      // `propertyCount` is at most `propertyBytes`, which fits in the record, so this reserve is
      // bounded by the file size.
      record.values.reserve(static_cast<std::size_t>(propertyCount));
      for (std::uint64_t i = 0; i < propertyCount; ++i) {
        record.values.push_back(readValue(offset, propertiesEnd));
      }
      // Jumps to the declared end of the properties even when the values read stopped short of it,
      // so the child list starts exactly where the header places it.
      offset = propertiesEnd;
      if (offset < recordEnd) {
        record.children = readRecordList(offset, recordEnd, depth + 1);
      }
      // A child list may stop at its null record before `recordEnd`; moving to `recordEnd` skips
      // whatever follows it.
      offset = recordEnd;
      records.push_back(std::move(record));
    }
    return records;
  }

 private:
  template <typename T>
  T read(std::size_t& offset, std::size_t end) {
    // Checking `end < offset` first lets `end - offset` be computed without wrapping. `memcpy`
    // copes with unaligned offsets.
    if (end < offset || end - offset < sizeof(T)) {
      fail("unexpected end of file", offset);
    }
    T value;
    std::memcpy(&value, bytes_.data() + offset, sizeof(T));
    offset += sizeof(T);
    return value;
  }

  std::string readBytes(std::size_t& offset, std::uint64_t count, std::size_t end) {
    if (end < offset || count > end - offset) {
      fail("unexpected end of file", offset);
    }
    std::string text(reinterpret_cast<const char*>(bytes_.data() + offset),
                     static_cast<std::size_t>(count));
    offset += static_cast<std::size_t>(count);
    return text;
  }

  // Each value is a one-byte type code followed by its payload. 'C' becomes 0 or 1, and 'Y', 'I'
  // and 'L' are widened into `integer` under the default integer kind. 'F' and 'D' are widened
  // into `real`.
  RecordValue readValue(std::size_t& offset, std::size_t end) {
    RecordValue value;
    const char type = static_cast<char>(read<std::uint8_t>(offset, end));
    switch (type) {
      case 'C':
        value.integer = read<std::uint8_t>(offset, end) != 0 ? 1 : 0;
        break;
      case 'Y':
        value.integer = read<std::int16_t>(offset, end);
        break;
      case 'I':
        value.integer = read<std::int32_t>(offset, end);
        break;
      case 'L':
        value.integer = read<std::int64_t>(offset, end);
        break;
      case 'F':
        value.kind = RecordValue::Kind::real;
        value.real = read<float>(offset, end);
        break;
      case 'D':
        value.kind = RecordValue::Kind::real;
        value.real = read<double>(offset, end);
        break;
      case 'S':
      case 'R': {
        value.kind = type == 'S' ? RecordValue::Kind::string : RecordValue::Kind::raw;
        const std::uint32_t length = read<std::uint32_t>(offset, end);
        value.text = readBytes(offset, length, end);
        break;
      }
      case 'f':
      case 'i':
        readArray(value, offset, end, type, 4);
        break;
      case 'd':
      case 'l':
        readArray(value, offset, end, type, 8);
        break;
      case 'b':
      case 'c':
        readArray(value, offset, end, type, 1);
        break;
      default:
        // A printable code is quoted as it is and any other code as '?'; `offset - 1` points back
        // at the type byte.
        fail(std::string("unknown value type '") + (type >= 32 && type < 127 ? type : '?') + "'",
             offset - 1);
    }
    return value;
  }

  // Checks an array's header against the bytes present and keeps it in its stored form; the
  // values are decoded when a reader asks for them.
  void readArray(RecordValue& value, std::size_t& offset, std::size_t end, char type,
                 std::size_t elementSize) {
    const std::size_t start = offset;
    PackedArray packed;
    packed.type = type;
    packed.count = read<std::uint32_t>(offset, end);
    packed.encoding = read<std::uint32_t>(offset, end);
    packed.storedBytes = read<std::uint32_t>(offset, end);
    packed.budget = budget_;
    if (packed.storedBytes > end - offset) {
      fail("array longer than the file", start);
    }
    // The product is computed in 64 bits because `count` is 32 bits and elements are at most 8
    // bytes, so it cannot overflow. For example, 1000 'i' values need 4000 bytes: stored plainly
    // they must take exactly 4000 bytes, while 10 compressed bytes may declare at most 10 × 1032 +
    // 64 = 10384 bytes.
    const std::uint64_t byteCount = std::uint64_t{packed.count} * elementSize;
    if (packed.encoding == 0) {
      if (byteCount != packed.storedBytes) {
        fail("array size does not match its data", start);
      }
    } else if (packed.encoding == 1) {
      if (byteCount > std::uint64_t{packed.storedBytes} * kMaximumInflateRatio + 64) {
        fail("compressed array too large for its data", start);
      }
    } else {
      fail("unknown array encoding", start);
    }
    // The array keeps a pointer into `bytes_`, so the buffer must live as long as the tree.
    packed.stored = bytes_.data() + offset;
    offset += packed.storedBytes;
    // 'f' and 'd' become real arrays, while 'i', 'l', 'b' and 'c' become integer arrays.
    value.kind =
        type == 'f' || type == 'd' ? RecordValue::Kind::realArray : RecordValue::Kind::integerArray;
    value.packed = packed;
  }

  std::span<const std::uint8_t> bytes_;
  bool wide_;
  InflateBudget* budget_;
};

}  // namespace

// Compares the magic without its terminating NUL.
bool isBinaryDocument(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= sizeof(kMagic) - 1 &&
         std::memcmp(bytes.data(), kMagic, sizeof(kMagic) - 1) == 0;
}

Record parseBinaryDocument(std::span<const std::uint8_t> bytes, std::uint32_t& version,
                           InflateBudget& budget) {
  if (bytes.size() < kHeaderSize || !isBinaryDocument(bytes) || bytes[20] != 0 ||
      bytes[21] != 0x1a || bytes[22] != 0) {
    throw LoadError("Corrupted FBX file: invalid binary header.");
  }
  std::memcpy(&version, bytes.data() + 23, sizeof(version));
  if (version < 7000 || version >= 8000) {
    throw LoadError("Unsupported FBX version " + std::to_string(version) +
                    " (only FBX 7.x is read).");
  }
  BinaryReader reader(bytes, version, &budget);
  std::size_t offset = kHeaderSize;
  Record document;
  // The returned document is an unnamed record whose children are the top-level records.
  document.children = reader.readRecordList(offset, bytes.size(), 0);
  return document;
}

}  // namespace orvanel::import::fbx::detail
