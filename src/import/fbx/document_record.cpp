/*
 * Implements value access for the record tree. A `RecordValue` either holds decoded numbers or
 * carries a `PackedArray` that points into the binary file. Each accessor checks `packed` first
 * and decodes it through `unpack`, which dispatches on the stored type code to `unpackAs` and
 * `storedElements`; these copy plain data or inflate zlib data with libdeflate to exactly the
 * declared size. Compressed arrays are charged to the shared `InflateBudget` on every decode, so
 * reading the same array twice is charged twice. Conversions from reals to integers go through
 * `saturatingInteger`, and `visitInt32` instead streams 32-bit arrays through zlib in fixed
 * blocks.
 */
#include "import/fbx/document_record.h"

#include "import/fbx/fbx_load_error.h"

#include <libdeflate.h>
#include <zlib.h>

#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <type_traits>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/memory/huge_page_advice.h"

namespace orvanel::import::fbx {

namespace {

std::int64_t saturatingInteger(double value) {
  if (std::isnan(value)) {
    return 0;
  }
  if (value >= 9.2e18) {
    return std::numeric_limits<std::int64_t>::max();
  }
  if (value <= -9.2e18) {
    return std::numeric_limits<std::int64_t>::min();
  }
  return static_cast<std::int64_t>(value);
}

[[noreturn]] void failArray(const std::string& what) {
  throw detail::LoadError("Corrupted FBX file: " + what + ".");
}

// Writes the stored elements into `out` (room for `count` of them), inflated to exactly their
// declared size.
template <typename Stored>
void storedElements(const PackedArray& packed, Stored* out) {
  // The plain-size check repeats the parser's check. Only compressed arrays are charged, and the
  // charge happens before any decoding, so a rejected charge decodes nothing.
  const std::uint64_t byteCount = std::uint64_t{packed.count} * sizeof(Stored);
  if (packed.encoding == 0) {
    if (byteCount != packed.storedBytes) {
      failArray("array size does not match its data");
    }
  } else if (packed.budget) {
    packed.budget->charge(byteCount);
  }
  if (packed.count == 0) {
    return;
  }
  if (packed.encoding == 0) {
    std::memcpy(out, packed.stored, byteCount);
    return;
  }
  // The output never grows past the declared size: a stream that would expand further fails.
  const std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)>
      decompressor(libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
  if (!decompressor) {
    throw std::bad_alloc();
  }
  std::size_t written = 0;
  // When an actual-size pointer is given, libdeflate accepts output shorter than the buffer, which
  // is why `written` is compared as well. A stream that would overflow `byteCount` fails with
  // insufficient space.
  const libdeflate_result status =
      libdeflate_zlib_decompress(decompressor.get(), packed.stored, packed.storedBytes, out,
                                 static_cast<std::size_t>(byteCount), &written);
  if (status != LIBDEFLATE_SUCCESS || written != byteCount) {
    failArray("a compressed array does not expand to its declared size");
  }
}

// When the requested type matches the stored one, the array decodes straight into the result.
// Otherwise it decodes into scratch and is converted element by element: floats widen to doubles,
// and reals become integers by saturation.
template <typename Out, typename Stored>
std::vector<Out> unpackAs(const PackedArray& packed) {
  if constexpr (std::is_same_v<Out, Stored>) {
    std::vector<Stored> elements;
    memory::reserveLarge(elements, packed.count);
    elements.resize(packed.count);
    storedElements(packed, elements.data());
    return elements;
  } else {
    // A scratch buffer left uninitialised: the stored elements overwrite it whole.
    const std::unique_ptr<Stored[]> elements(new Stored[packed.count]);
    memory::adviseHugePages(elements.get(), std::size_t{packed.count} * sizeof(Stored));
    storedElements(packed, elements.get());
    std::vector<Out> result;
    memory::reserveLarge(result, packed.count);
    for (const Stored value : std::span<const Stored>(elements.get(), packed.count)) {
      if constexpr (std::is_same_v<Out, std::int64_t> && std::is_floating_point_v<Stored>) {
        result.push_back(saturatingInteger(value));
      } else {
        result.push_back(static_cast<Out>(value));
      }
    }
    return result;
  }
}

template <typename Out>
std::vector<Out> unpack(const PackedArray& packed) {
  // 'b', 'c' and any other code are read as one-byte unsigned values.
  switch (packed.type) {
    case 'f':
      return unpackAs<Out, float>(packed);
    case 'd':
      return unpackAs<Out, double>(packed);
    case 'i':
      return unpackAs<Out, std::int32_t>(packed);
    case 'l':
      return unpackAs<Out, std::int64_t>(packed);
    default:
      return unpackAs<Out, std::uint8_t>(packed);
  }
}

}  // namespace

void InflateBudget::charge(std::uint64_t bytes) {
  // Written as `limit_ - used_` because `used_` never exceeds `limit_`, so the test cannot
  // overflow. The message gives the limit in MiB; for example, 268435456 bytes shifted right by 20
  // gives 256.
  if (bytes > limit_ - used_) {
    throw detail::LoadError("The FBX file's compressed arrays expand to more than " +
                            std::to_string(limit_ >> 20) +
                            " MiB, more than a model of its size can hold; it is not loaded.");
  }
  used_ += bytes;
}

// A packed array is decoded whole, and charged to the budget, just to return its first element.
// Empty arrays and text give 0.
double RecordValue::asReal() const {
  if (packed) {
    const std::vector<double> values = realArray();
    return values.empty() ? 0.0 : values.front();
  }
  switch (kind) {
    case Kind::integer:
      return static_cast<double>(integer);
    case Kind::real:
      return real;
    case Kind::integerArray:
      return integers.empty() ? 0.0 : static_cast<double>(integers.front());
    case Kind::realArray:
      return reals.empty() ? 0.0 : reals.front();
    default:
      return 0.0;
  }
}

// Reals, whether packed or not, become integers by saturation; empty arrays and text give 0.
std::int64_t RecordValue::asInteger() const {
  if (packed) {
    const std::vector<std::int64_t> values = integerArray();
    return values.empty() ? 0 : values.front();
  }
  switch (kind) {
    case Kind::integer:
      return integer;
    case Kind::real:
      return saturatingInteger(real);
    case Kind::integerArray:
      return integers.empty() ? 0 : integers.front();
    case Kind::realArray:
      return reals.empty() ? 0 : saturatingInteger(reals.front());
    default:
      return 0;
  }
}

// For packed arrays this is the declared count, without decoding. A scalar counts as 1, and text
// counts as 0.
std::size_t RecordValue::arraySize() const {
  if (packed) {
    return packed->count;
  }
  switch (kind) {
    case Kind::integerArray:
      return integers.size();
    case Kind::realArray:
      return reals.size();
    case Kind::integer:
    case Kind::real:
      return 1;
    default:
      return 0;
  }
}

std::vector<double> RecordValue::realArray() const {
  if (packed) {
    return unpack<double>(*packed);
  }
  switch (kind) {
    case Kind::realArray:
      return reals;
    case Kind::integerArray:
      return std::vector<double>(integers.begin(), integers.end());
    case Kind::integer:
    case Kind::real:
      return {asReal()};
    default:
      return {};
  }
}

std::vector<std::int64_t> RecordValue::integerArray() const {
  if (packed) {
    return unpack<std::int64_t>(*packed);
  }
  switch (kind) {
    case Kind::integerArray:
      return integers;
    case Kind::realArray: {
      std::vector<std::int64_t> result;
      result.reserve(reals.size());
      for (double value : reals) {
        result.push_back(saturatingInteger(value));
      }
      return result;
    }
    case Kind::integer:
    case Kind::real:
      return {asInteger()};
    default:
      return {};
  }
}

// Returns the member itself only for an unpacked real array; otherwise it returns `scratch`, so
// the reference lives as long as whichever of the two it names.
const std::vector<double>& RecordValue::realValues(std::vector<double>& scratch) const {
  if (kind == Kind::realArray && !packed) {
    return reals;
  }
  scratch = realArray();
  return scratch;
}

// Only packed doubles decode straight into `out`. Packed floats or integers and unpacked values go
// through a temporary vector; text copies nothing.
void RecordValue::copyReals(double* out) const {
  if (packed && packed->type == 'd') {
    storedElements(*packed, out);
    return;
  }
  std::vector<double> scratch;
  const std::vector<double>& values = realValues(scratch);
  std::copy(values.begin(), values.end(), out);
}

bool RecordValue::copyInt32(std::int32_t* out) const {
  if (!packed || packed->type != 'i') {
    return false;
  }
  storedElements(*packed, out);
  return true;
}

bool RecordValue::visitInt32(
    const std::function<void(std::span<const std::int32_t>)>& visit) const {
  if (!packed || packed->type != 'i') {
    return false;
  }
  const std::uint64_t byteCount = std::uint64_t{packed->count} * sizeof(std::int32_t);
  // A 64 KiB stack block, 16384 values, is reused on every round, so a span passed to `visit` is
  // valid only during that call.
  std::array<std::int32_t, 16384> block;
  constexpr std::size_t kBlockBytes = sizeof block;
  // Plain data is passed in whole blocks with a shorter last one. For example, 20000 values, or
  // 80000 bytes, arrive as one span of 16384 values and then one of 3616.
  if (packed->encoding == 0) {
    if (byteCount != packed->storedBytes) {
      return false;
    }
    for (std::uint64_t at = 0; at < byteCount; at += kBlockBytes) {
      const auto bytes =
          static_cast<std::size_t>(std::min<std::uint64_t>(kBlockBytes, byteCount - at));
      std::memcpy(block.data(), packed->stored + at, bytes);
      visit(std::span<const std::int32_t>(block.data(), bytes / sizeof(std::int32_t)));
    }
    return true;
  }
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) {
    throw std::bad_alloc();
  }
  // Ensures `inflateEnd` runs on every exit, including when `visit` throws.
  const std::unique_ptr<z_stream, int (*)(z_stream*)> ending(&stream, &inflateEnd);
  stream.next_in = const_cast<Bytef*>(packed->stored);
  stream.avail_in = packed->storedBytes;
  std::uint64_t produced = 0;
  int status = Z_OK;
  // Each round refills the block from its start. Rounds stop at stream end or on any error, and an
  // overlong stream fails before its excess reaches `visit`.
  while (status == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(block.data());
    stream.avail_out = static_cast<uInt>(kBlockBytes);
    status = inflate(&stream, Z_NO_FLUSH);
    const std::size_t bytes = kBlockBytes - stream.avail_out;
    produced += bytes;
    if ((status != Z_OK && status != Z_STREAM_END) || produced > byteCount ||
        bytes % sizeof(std::int32_t) != 0) {
      return false;
    }
    visit(std::span<const std::int32_t>(block.data(), bytes / sizeof(std::int32_t)));
  }
  // The stream must end with exactly the declared bytes; a shorter one answers false after its
  // blocks were already visited.
  return produced == byteCount;
}

const std::vector<std::int64_t>& RecordValue::integerValues(
    std::vector<std::int64_t>& scratch) const {
  if (kind == Kind::integerArray && !packed) {
    return integers;
  }
  scratch = integerArray();
  return scratch;
}

// Linear search that returns the first match.
const Record* Record::child(std::string_view childName) const {
  for (const Record& record : children) {
    if (record.name == childName) {
      return &record;
    }
  }
  return nullptr;
}

}  // namespace orvanel::import::fbx
