/*
 * Reads a binary property list in place from a byte span. The constructor checks the "bplist00"
 * header and the 32-byte trailer, makes sure the offset table fits between the header and the
 * trailer, then decodes every object's header once, so any object whose offset, marker or payload
 * extent is bad fails the open. After that, each accessor decodes the object's header again
 * straight from the bytes through objectAt and readObjectHeader. The only state that grows after
 * opening is the per-dictionary key index that lookup fills. Every failure is thrown as
 * ArchiveProblem, worded to finish a sentence naming the file.
 */
#include "import/scn/detail/binary_property_list.h"

#include <bit>
#include <cstring>
#include <limits>

#include "import/scn/detail/archive_problem.h"
#include "platform/process/process_cancellation.h"

namespace orvanel::import::scn::detail {
namespace {

// The header is the eight ASCII bytes "bplist00"; the trailer is the last 32 bytes of the list.
constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kTrailerSize = 32;
// Keys longer than this are never looked up, so dictionary indexes leave them out.
constexpr std::size_t kLongestIndexedKey = 128;

// Folds `size` bytes starting at `position` into an unsigned value, most significant byte first,
// so bytes 01 02 give 0x0102. Bounds are not checked here: callers keep `size` at most 8 and the
// range inside `bytes`.
std::uint64_t readBigEndian(std::span<const std::uint8_t> bytes, std::size_t position,
                            std::size_t size) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < size; ++i) {
    value = (value << 8) | bytes[position + i];
  }
  return value;
}

// a * b + c without overflow, or nothing.
std::optional<std::size_t> checkedMultiplyAdd(std::size_t a, std::size_t b, std::size_t c) {
  // Checking a against (max - c) / b before multiplying catches both the product and the sum
  // overflowing. With b == 0 the result is simply c.
  if (b != 0 && a > (std::numeric_limits<std::size_t>::max() - c) / b) {
    return std::nullopt;
  }
  return a * b + c;
}

// The problem of the damaged object at byte `offset`, `what` saying how it is damaged.
ArchiveProblem damagedObject(std::size_t offset, const char* what) {
  return ArchiveProblem("the property list object at byte " + std::to_string(offset) + " " + what);
}

// The element count of the data, string or container object at `offset`: the low nibble of
// its marker, or, when the nibble is 0xF, the integer object at `position` (just after the
// marker), which `position` is then moved past.
std::size_t readElementCount(std::span<const std::uint8_t> bytes, std::size_t objectAreaEnd,
                             std::size_t offset, std::size_t& position) {
  // A nibble below 0xF is the count itself, so marker 0x53 is a three-character ASCII string.
  const std::uint8_t low = bytes[offset] & 0x0F;
  if (low != 0x0F) {
    return low;
  }
  // Otherwise an integer object (marker 0x1n, 2^n bytes) must follow the marker. For example, 0x5F
  // 0x11 0x01 0x2C is a 300-character string, and `position` ends up three bytes further on.
  if (position >= objectAreaEnd || (bytes[position] >> 4) != 0x1) {
    throw damagedObject(offset, "has a malformed length");
  }
  const std::size_t size = std::size_t{1} << (bytes[position] & 0x0F);
  if (size > 8 || position + 1 + size > objectAreaEnd) {
    throw damagedObject(offset, "has a malformed length");
  }
  const std::uint64_t count = readBigEndian(bytes, position + 1, size);
  position += 1 + size;
  // This is only a rough bound that keeps later arithmetic small. The exact payload extent is
  // checked by the caller.
  if (count > objectAreaEnd) {
    throw damagedObject(offset, "states a length larger than the file");
  }
  return static_cast<std::size_t>(count);
}

// Encodes one code point as one to four UTF-8 bytes, depending on which range it falls in.
void appendUtf8(std::string& text, char32_t c) {
  if (c < 0x80) {
    text.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    text.push_back(static_cast<char>(0xC0 | (c >> 6)));
    text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    text.push_back(static_cast<char>(0xE0 | (c >> 12)));
    text.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    text.push_back(static_cast<char>(0xF0 | (c >> 18)));
    text.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    text.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

BinaryPropertyList::BinaryPropertyList(std::span<const std::uint8_t> bytes) : bytes_(bytes) {
  if (bytes.size() < kHeaderSize + kTrailerSize ||
      std::memcmp(bytes.data(), "bplist00", kHeaderSize) != 0) {
    throw ArchiveProblem("it is not a binary property list (bplist00)");
  }
  // Byte 6 of the trailer is the width of an offset-table entry, and byte 7 the width of an object
  // reference. These are followed by three big-endian 8-byte fields: the object count, the top
  // object and the offset of the offset table.
  const std::size_t trailer = bytes.size() - kTrailerSize;
  offsetSize_ = bytes[trailer + 6];
  const std::size_t offsetSize = offsetSize_;
  referenceSize_ = bytes[trailer + 7];
  const std::uint64_t objectCount = readBigEndian(bytes, trailer + 8, 8);
  const std::uint64_t topObject = readBigEndian(bytes, trailer + 16, 8);
  const std::uint64_t tableOffset = readBigEndian(bytes, trailer + 24, 8);
  // Widths above 8 would not fit readBigEndian's 64-bit result. A width of 0 would make every
  // entry read as 0.
  if (offsetSize < 1 || offsetSize > 8 || referenceSize_ < 1 || referenceSize_ > 8) {
    throw ArchiveProblem("the property list's trailer states impossible integer sizes");
  }
  if (objectCount == 0 || topObject >= objectCount) {
    throw ArchiveProblem("the property list's trailer names no valid top object");
  }
  // The offset table must start after the header and end before the trailer: tableOffset +
  // objectCount × offsetSize ≤ trailer, computed without overflow.
  if (tableOffset < kHeaderSize || tableOffset > trailer) {
    throw ArchiveProblem("the property list's offset table lies outside the file");
  }
  const auto tableEnd = checkedMultiplyAdd(static_cast<std::size_t>(objectCount), offsetSize,
                                           static_cast<std::size_t>(tableOffset));
  if (objectCount > trailer || !tableEnd || *tableEnd > trailer) {
    throw ArchiveProblem("the property list's offset table runs past the end of the file");
  }
  // Objects must lie between the header and the offset table, so the table's start marks the end
  // of the object area. Every payload is checked against it.
  objectAreaEnd_ = static_cast<std::size_t>(tableOffset);
  top_ = static_cast<std::size_t>(topObject);
  objectCount_ = static_cast<std::size_t>(objectCount);
  // Decoding every header here means later reads cannot meet a bad offset or extent. The
  // cancellation check lets a very large list be abandoned partway through.
  for (std::size_t i = 0; i < objectCount_; ++i) {
    checkProcessCancellation();
    objectAt(i);
  }
}

BinaryPropertyList::Object BinaryPropertyList::objectAt(std::size_t object) const {
  if (object >= objectCount_) {
    throw ArchiveProblem("the property list has no object " + std::to_string(object));
  }
  // The table entry's position lies inside the table, because the constructor bounded objectCount
  // × offsetSize.
  const std::uint64_t offset =
      readBigEndian(bytes_, objectAreaEnd_ + object * offsetSize_, offsetSize_);
  if (offset < kHeaderSize || offset >= objectAreaEnd_) {
    throw ArchiveProblem("object " + std::to_string(object) +
                         " of the property list has an offset outside the object area");
  }
  return readObjectHeader(static_cast<std::size_t>(offset));
}

BinaryPropertyList::Object BinaryPropertyList::readObjectHeader(std::size_t offset) const {
  const std::uint8_t marker = bytes_[offset];
  const std::uint8_t high = marker >> 4;
  const std::uint8_t low = marker & 0x0F;
  // `position` starts just past the marker byte. readElementCount moves it past an extended count,
  // and payload then measures the payload extent from there.
  std::size_t position = offset + 1;
  const auto damaged = [offset](const char* what) { return damagedObject(offset, what); };
  const auto payload = [&](PlistType type, std::size_t length, std::size_t elementSize) {
    const auto end = checkedMultiplyAdd(length, elementSize, position);
    if (!end || *end > objectAreaEnd_) {
      throw damaged("runs past the end of the object area");
    }
    return Object{type, position, length};
  };
  const auto elementCount = [&] {
    return readElementCount(bytes_, objectAreaEnd_, offset, position);
  };

  switch (high) {
    case 0x0:
      // Marker 0x0F (fill) is read as null. For a boolean, the value is kept in `length` as 0 or
      // 1.
      if (marker == 0x00 || marker == 0x0F) {
        return {PlistType::null, position, 0};
      }
      if (marker == 0x08 || marker == 0x09) {
        return {PlistType::boolean, position, marker == 0x09 ? 1u : 0u};
      }
      break;
    case 0x1:
      if (low <= 3) {
        // The low nibble n gives a payload of 2^n bytes, so 0x13 is an 8-byte integer.
        return payload(PlistType::integer, std::size_t{1} << low, 1);
      }
      break;
    case 0x2:
      // Only 4-byte (0x22) and 8-byte (0x23) reals are accepted.
      if (low == 2 || low == 3) {
        return payload(PlistType::real, std::size_t{1} << low, 1);
      }
      break;
    case 0x3:
      if (marker == 0x33) {
        return payload(PlistType::date, 8, 1);
      }
      break;
    case 0x4: {
      const std::size_t length = elementCount();
      return payload(PlistType::data, length, 1);
    }
    case 0x5: {
      const std::size_t length = elementCount();
      return payload(PlistType::asciiString, length, 1);
    }
    case 0x6: {
      const std::size_t length = elementCount();
      return payload(PlistType::utf16String, length, 2);
    }
    case 0x8:
      if (low <= 7) {
        // Marker 0x8n holds n + 1 bytes, so 0x80 is a one-byte UID and 0x87 an eight-byte one.
        return payload(PlistType::uid, std::size_t{low} + 1, 1);
      }
      break;
    case 0xA: {
      const std::size_t length = elementCount();
      return payload(PlistType::array, length, referenceSize_);
    }
    case 0xC: {
      const std::size_t length = elementCount();
      return payload(PlistType::set, length, referenceSize_);
    }
    case 0xD: {
      const std::size_t length = elementCount();
      // A dictionary stores all its key references first and then all its value references, so its
      // payload is 2 × count references. The returned length stays the entry count, which key,
      // value and count depend on.
      const auto doubled = checkedMultiplyAdd(length, 2, 0);
      if (!doubled) {
        throw damaged("states a length larger than the file");
      }
      payload(PlistType::dictionary, *doubled, referenceSize_);
      return {PlistType::dictionary, position, length};
    }
    default:
      break;
  }
  throw damaged("has an unknown type marker");
}

// Reference positions lie inside payloads that readObjectHeader has checked. The value read must
// still be checked against the object count.
std::size_t BinaryPropertyList::readReference(std::size_t position) const {
  const std::uint64_t reference = readBigEndian(bytes_, position, referenceSize_);
  if (reference >= objectCount_) {
    throw ArchiveProblem("a property list container refers to object " + std::to_string(reference) +
                         ", but the list has only " + std::to_string(objectCount_) + " objects");
  }
  return static_cast<std::size_t>(reference);
}

std::optional<std::int64_t> BinaryPropertyList::integer(std::size_t object) const {
  const Object o = objectAt(object);
  if (o.type == PlistType::boolean) {
    return static_cast<std::int64_t>(o.length);
  }
  if (o.type != PlistType::integer) {
    return std::nullopt;
  }
  const std::uint64_t raw = readBigEndian(bytes_, o.offset, o.length);
  // Eight-byte integers are signed; shorter ones are unsigned.
  return static_cast<std::int64_t>(raw);
}

std::optional<double> BinaryPropertyList::real(std::size_t object) const {
  const Object o = objectAt(object);
  // A date is an 8-byte double. Any other kind falls back to integer, which also turns a boolean
  // into 0 or 1.
  if (o.type == PlistType::real || o.type == PlistType::date) {
    const std::uint64_t raw = readBigEndian(bytes_, o.offset, o.length);
    if (o.length == 4) {
      return std::bit_cast<float>(static_cast<std::uint32_t>(raw));
    }
    return std::bit_cast<double>(raw);
  }
  if (auto value = integer(object)) {
    return static_cast<double>(*value);
  }
  return std::nullopt;
}

std::optional<bool> BinaryPropertyList::boolean(std::size_t object) const {
  const Object o = objectAt(object);
  if (o.type == PlistType::boolean) {
    return o.length != 0;
  }
  // A non-boolean is true when it is a nonzero number, whether real, date or integer.
  if (auto value = real(object)) {
    return *value != 0.0;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> BinaryPropertyList::uid(std::size_t object) const {
  const Object o = objectAt(object);
  if (o.type != PlistType::uid) {
    return std::nullopt;
  }
  return readBigEndian(bytes_, o.offset, o.length);
}

std::optional<std::string> BinaryPropertyList::string(std::size_t object) const {
  const Object o = objectAt(object);
  if (o.type == PlistType::asciiString) {
    return std::string(reinterpret_cast<const char*>(bytes_.data() + o.offset), o.length);
  }
  if (o.type != PlistType::utf16String) {
    return std::nullopt;
  }
  std::string text;
  // The reservation is a lower bound: each UTF-16 unit becomes at least one UTF-8 byte.
  text.reserve(o.length);
  for (std::size_t i = 0; i < o.length; ++i) {
    char32_t unit = static_cast<char32_t>(readBigEndian(bytes_, o.offset + 2 * i, 2));
    // A high surrogate followed by a low one is combined into one code point. For example, D83D
    // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < o.length) {
      const auto next = static_cast<char32_t>(readBigEndian(bytes_, o.offset + 2 * i + 2, 2));
      if (next >= 0xDC00 && next < 0xE000) {
        appendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
        ++i;
        continue;
      }
    }
    // Any surrogate that is not part of a pair becomes U+FFFD.
    appendUtf8(text, unit >= 0xD800 && unit < 0xE000 ? 0xFFFD : unit);
  }
  return text;
}

std::size_t BinaryPropertyList::stringLength(std::size_t object) const {
  const Object o = objectAt(object);
  return o.type == PlistType::asciiString || o.type == PlistType::utf16String ? o.length : 0;
}

bool BinaryPropertyList::stringEquals(std::size_t object, std::string_view text) const {
  const Object o = objectAt(object);
  if (o.type == PlistType::asciiString) {
    return o.length == text.size() &&
           std::memcmp(bytes_.data() + o.offset, text.data(), text.size()) == 0;
  }
  // A UTF-16 string longer than kLongestIndexedKey units never compares equal here, which matches
  // what lookup indexes. A shorter one is converted and then compared.
  if (o.type == PlistType::utf16String && o.length <= kLongestIndexedKey) {
    return string(object) == text;
  }
  return false;
}

std::optional<std::span<const std::uint8_t>> BinaryPropertyList::data(std::size_t object) const {
  const Object o = objectAt(object);
  if (o.type != PlistType::data) {
    return std::nullopt;
  }
  return bytes_.subspan(o.offset, o.length);
}

std::size_t BinaryPropertyList::count(std::size_t object) const {
  const Object o = objectAt(object);
  switch (o.type) {
    case PlistType::array:
    case PlistType::set:
    case PlistType::dictionary:
      return o.length;
    default:
      return 0;
  }
}

std::size_t BinaryPropertyList::member(std::size_t object, std::size_t i) const {
  const Object o = objectAt(object);
  if ((o.type != PlistType::array && o.type != PlistType::set) || i >= o.length) {
    throw ArchiveProblem("a property list container is read past its end");
  }
  // Member i sits i references into the payload.
  return readReference(o.offset + i * referenceSize_);
}

std::size_t BinaryPropertyList::key(std::size_t object, std::size_t i) const {
  const Object o = objectAt(object);
  if (o.type != PlistType::dictionary || i >= o.length) {
    throw ArchiveProblem("a property list dictionary is read past its end");
  }
  return readReference(o.offset + i * referenceSize_);
}

std::size_t BinaryPropertyList::value(std::size_t object, std::size_t i) const {
  const Object o = objectAt(object);
  if (o.type != PlistType::dictionary || i >= o.length) {
    throw ArchiveProblem("a property list dictionary is read past its end");
  }
  // Values follow all the keys. With 3 entries and 2-byte references, value 1 is at offset + (3 +
  // 1) × 2 = offset + 8.
  return readReference(o.offset + (o.length + i) * referenceSize_);
}

std::optional<std::size_t> BinaryPropertyList::lookup(std::size_t object,
                                                      std::string_view key) const {
  const Object o = objectAt(object);
  if (o.type != PlistType::dictionary) {
    return std::nullopt;
  }
  // The index is built once per dictionary object and kept in the mutable indexes_ map, so later
  // lookups in that dictionary cost one hash lookup.
  auto found = indexes_.find(object);
  if (found == indexes_.end()) {
    std::unordered_map<std::string, std::size_t> index;
    for (std::size_t i = 0; i < o.length; ++i) {
      const std::size_t k = this->key(object, i);
      const Object keyObject = objectAt(k);
      // Keys that are not strings, or that are longer than kLongestIndexedKey, are left out of the
      // index, so looking them up always gives nothing.
      if ((keyObject.type != PlistType::asciiString && keyObject.type != PlistType::utf16String) ||
          keyObject.length > kLongestIndexedKey) {
        continue;
      }
      // The first entry of a key wins.
      index.emplace(*string(k), this->value(object, i));
    }
    found = indexes_.emplace(object, std::move(index)).first;
  }
  auto entry = found->second.find(std::string(key));
  if (entry == found->second.end()) {
    return std::nullopt;
  }
  return entry->second;
}

}  // namespace orvanel::import::scn::detail
