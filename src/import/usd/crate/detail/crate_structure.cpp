/*
 * Decodes the structural part of a USD crate file into a CrateStructure. The bootstrap gives the
 * version and the table of contents offset, and the table of contents gives each section's byte
 * window. The TOKENS, STRINGS, FIELDS, FIELDSETS, PATHS and SPECS sections are then read in that
 * order, because each later table is checked against the earlier ones. Every count is checked
 * against the bytes left in its window and charged to the decode budget before anything is
 * allocated for it. Versions before 0.4.0 store plain arrays; later ones store token text and
 * field values as LZ4, and integer arrays in a compressed integer form.
 */
#include "import/usd/crate/detail/crate_structure.h"

#include "import/usd/crate/detail/chunked_lz4.h"
#include "import/usd/crate/detail/crate_cursor.h"
#include "import/usd/crate/detail/crate_path_tree.h"
#include "import/usd/crate/detail/integer_coding.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>

namespace orvanel::import::usd::detail {
namespace {

constexpr std::string_view signature = "PXR-USDC";
constexpr std::uint64_t bootstrapSize = 88;  // identification, version, TOC offset, reserved
// Each table of contents record is a 16-byte name followed by two 8-byte signed numbers, start and
// size.
constexpr std::uint64_t sectionRecordSize = 32;
constexpr CrateVersion compressedStructureVersion{0, 4, 0};
constexpr std::uint32_t maxSpecType = 11;  // the variant set, the last spec type

struct SectionWindow {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
};

struct TableOfContents {
  // A section the file does not list stays empty; sectionCursor refuses it when it is needed.
  std::optional<SectionWindow> tokens, strings, fields, fieldSets, paths, specs;
};

CrateVersion readBootstrap(std::span<const std::uint8_t> file, std::uint64_t& tocOffset) {
  if (!hasCrateSignature(file)) {
    throw CrateDataError("it does not start with the crate signature \"PXR-USDC\"");
  }
  CrateCursor cursor(file);
  // The 8 version bytes follow the signature; only the first three are used, as major, minor and
  // patch.
  cursor.seek(signature.size());
  const auto versionBytes = cursor.readBytes(8);
  const CrateVersion version{versionBytes[0], versionBytes[1], versionBytes[2]};
  const auto offset = cursor.read<std::int64_t>();
  if (version.major != 0 || version > newestReadableCrateVersion ||
      version == CrateVersion{0, 0, 0}) {
    throw CrateDataError("its format version " + version.text() +
                         " is not one this reader knows (0.0.1 to " +
                         newestReadableCrateVersion.text() + ")");
  }
  // The offset must fall past the 88-byte bootstrap and inside the file, so the table of contents
  // cannot overlap the header.
  if (file.size() < bootstrapSize || offset < static_cast<std::int64_t>(bootstrapSize) ||
      static_cast<std::uint64_t>(offset) >= file.size()) {
    throw CrateDataError("its table of contents offset (" + std::to_string(offset) +
                         ") lies outside the file");
  }
  tocOffset = static_cast<std::uint64_t>(offset);
  return version;
}

TableOfContents readTableOfContents(std::span<const std::uint8_t> file, std::uint64_t offset) {
  CrateCursor cursor(file, offset, file.size(), "the table of contents");
  const auto count = cursor.read<std::uint64_t>();
  // Checks that all records fit in the bytes after the offset before the loop starts reading them.
  cursor.needElements(count, sectionRecordSize);
  TableOfContents toc;
  for (std::uint64_t i = 0; i < count; ++i) {
    const auto nameBytes = cursor.readBytes(16);
    const auto* name = reinterpret_cast<const char*>(nameBytes.data());
    // Names are zero-padded to 16 bytes; strnlen stops at the first zero or after all 16, so a
    // name that fills the field still reads.
    const std::string_view sectionName(name, strnlen(name, nameBytes.size()));
    const auto start = cursor.read<std::int64_t>();
    const auto size = cursor.read<std::int64_t>();
    // The size is compared with the room after `start` rather than added to it, so huge values
    // cannot overflow; in a 1000-byte file, start 900 with size 200 is refused because only 100
    // bytes follow.
    if (start < 0 || size < 0 || static_cast<std::uint64_t>(start) > file.size() ||
        static_cast<std::uint64_t>(size) > file.size() - static_cast<std::uint64_t>(start)) {
      throw CrateDataError("its " + std::string(sectionName) + " section lies outside the file");
    }
    const SectionWindow window{static_cast<std::uint64_t>(start),
                               static_cast<std::uint64_t>(start + size)};
    // Unknown section names are skipped, and a name listed twice keeps its last window.
    if (sectionName == "TOKENS")
      toc.tokens = window;
    else if (sectionName == "STRINGS")
      toc.strings = window;
    else if (sectionName == "FIELDS")
      toc.fields = window;
    else if (sectionName == "FIELDSETS")
      toc.fieldSets = window;
    else if (sectionName == "PATHS")
      toc.paths = window;
    else if (sectionName == "SPECS")
      toc.specs = window;
  }
  return toc;
}

CrateCursor sectionCursor(std::span<const std::uint8_t> file,
                          const std::optional<SectionWindow>& window, const char* what) {
  if (!window) {
    throw CrateDataError(std::string("its table of contents has no ") + what);
  }
  return CrateCursor(file, window->begin, window->end, what);
}

std::vector<std::uint32_t> readUint32Vector(CrateCursor& cursor, CrateDecodeBudget& budget) {
  const auto count = cursor.read<std::uint64_t>();
  cursor.needElements(count, sizeof(std::uint32_t));
  budget.charge(count, sizeof(std::uint32_t));
  std::vector<std::uint32_t> values(count);
  // The bytes are copied rather than reinterpreted because the section promises no alignment;
  // count times 4 cannot overflow after needElements.
  if (count > 0) {
    std::memcpy(values.data(), cursor.readBytes(count * sizeof(std::uint32_t)).data(),
                count * sizeof(std::uint32_t));
  }
  return values;
}

std::vector<std::uint32_t> asUnsigned(std::vector<std::int32_t> values) {
  std::vector<std::uint32_t> out(values.size());
  std::transform(values.begin(), values.end(), out.begin(),
                 [](std::int32_t v) { return static_cast<std::uint32_t>(v); });
  return out;
}

void readTokens(std::span<const std::uint8_t> file, const TableOfContents& toc,
                CrateStructure& crate, CrateDecodeBudget& budget) {
  CrateCursor cursor = sectionCursor(file, toc.tokens, "TOKENS section");
  const auto count = cursor.read<std::uint64_t>();
  // Declared outside the branch so that the span `text` stays valid while tokens are copied out of
  // it.
  std::vector<std::uint8_t> decompressed;
  std::span<const std::uint8_t> text;
  // Before 0.4.0 the text is stored raw; later it is an uncompressed size, a compressed size and
  // the LZ4 data.
  if (crate.version < compressedStructureVersion) {
    const auto size = cursor.read<std::uint64_t>();
    text = cursor.readBytes(size);
  } else {
    const auto size = cursor.read<std::uint64_t>();
    const auto compressedSize = cursor.read<std::uint64_t>();
    const auto compressed = cursor.readBytes(compressedSize);
    // With a declared size of 0 nothing is decompressed and the text stays empty, which allows
    // only a count of 0 below.
    if (size > 0) {
      budget.charge(size);
      decompressed = decompressChunkedLz4(compressed, size);
      if (decompressed.size() != size) {
        throw CrateDataError("its token text is shorter than the TOKENS section declares");
      }
    }
    text = decompressed;
  }
  // Every token takes at least its terminating zero byte.
  if (count > text.size()) {
    throw CrateDataError("its TOKENS section declares " + std::to_string(count) + " tokens in " +
                         std::to_string(text.size()) + " bytes of text");
  }
  budget.charge(count, sizeof(std::string));
  budget.charge(text.size());
  crate.tokens.reserve(count);
  const char* chars = reinterpret_cast<const char*>(text.data());
  std::uint64_t position = 0;
  // Tokens are read as zero-terminated runs: text "a\0bc\0" with a count of 2 gives "a" and "bc";
  // bytes after the last counted token are ignored.
  for (std::uint64_t i = 0; i < count; ++i) {
    const void* zero = std::memchr(chars + position, 0, text.size() - position);
    // Once `position` reaches the end, memchr searches no bytes and returns null, so a count
    // larger than the terminators present is refused here.
    if (zero == nullptr) {
      throw CrateDataError("its token text ends inside token " + std::to_string(i));
    }
    const auto length =
        static_cast<std::uint64_t>(static_cast<const char*>(zero) - (chars + position));
    crate.tokens.emplace_back(chars + position, length);
    position += length + 1;
  }
}

void readStrings(std::span<const std::uint8_t> file, const TableOfContents& toc,
                 CrateStructure& crate, CrateDecodeBudget& budget) {
  CrateCursor cursor = sectionCursor(file, toc.strings, "STRINGS section");
  crate.stringTokens = readUint32Vector(cursor, budget);
  // Token indexes are checked once here so that later steps can index `tokens` directly.
  for (const std::uint32_t token : crate.stringTokens) {
    if (token >= crate.tokens.size()) {
      throw CrateDataError("a string names token " + std::to_string(token) + " of " +
                           std::to_string(crate.tokens.size()));
    }
  }
}

void readFields(std::span<const std::uint8_t> file, const TableOfContents& toc,
                CrateStructure& crate, CrateDecodeBudget& budget) {
  CrateCursor cursor = sectionCursor(file, toc.fields, "FIELDS section");
  if (crate.version < compressedStructureVersion) {
    const auto count = cursor.read<std::uint64_t>();
    // Old field records are 16 bytes: 4 bytes of padding, the name token, then the 64-bit value
    // representation.
    cursor.needElements(count, 16);
    budget.charge(count, sizeof(CrateField));
    crate.fields.resize(count);
    for (CrateField& field : crate.fields) {
      cursor.read<std::uint32_t>();  // padding kept by the old layout
      field.nameToken = cursor.read<std::uint32_t>();
      field.valueRep = cursor.read<std::uint64_t>();
    }
  } else {
    const auto count = cursor.read<std::uint64_t>();
    const auto names = readCompressedIntegers32(cursor, count, budget);
    const auto repsSize = cursor.read<std::uint64_t>();
    const auto compressedReps = cursor.readBytes(repsSize);
    std::vector<std::uint8_t> reps;
    if (count > 0) {
      // The values must decompress as one block of at most maxLz4BlockOutput bytes; the bound also
      // keeps count times 8 from overflowing.
      if (count > maxLz4BlockOutput / sizeof(std::uint64_t)) {
        throw CrateDataError("its FIELDS section declares " + std::to_string(count) + " fields");
      }
      // Charged for both the decompressed values and the fields they fill.
      budget.charge(count, sizeof(std::uint64_t) + sizeof(CrateField));
      reps = decompressChunkedLz4(compressedReps, count * sizeof(std::uint64_t));
      // A short stream would leave fields without values, so anything other than exactly 8 bytes
      // per field is refused.
      if (reps.size() != count * sizeof(std::uint64_t)) {
        throw CrateDataError("its FIELDS section holds fewer values than fields");
      }
    }
    crate.fields.resize(count);
    for (std::uint64_t i = 0; i < count; ++i) {
      crate.fields[i].nameToken = static_cast<std::uint32_t>(names[i]);
      std::memcpy(&crate.fields[i].valueRep, reps.data() + i * sizeof(std::uint64_t),
                  sizeof(std::uint64_t));
    }
  }
  // Name tokens are checked for both layouts, which is why tokens must be read before fields.
  for (const CrateField& field : crate.fields) {
    if (field.nameToken >= crate.tokens.size()) {
      throw CrateDataError("a field's name is token " + std::to_string(field.nameToken) + " of " +
                           std::to_string(crate.tokens.size()));
    }
  }
}

void readFieldSets(std::span<const std::uint8_t> file, const TableOfContents& toc,
                   CrateStructure& crate, CrateDecodeBudget& budget) {
  CrateCursor cursor = sectionCursor(file, toc.fieldSets, "FIELDSETS section");
  if (crate.version < compressedStructureVersion) {
    crate.fieldSets = readUint32Vector(cursor, budget);
  } else {
    const auto count = cursor.read<std::uint64_t>();
    crate.fieldSets = asUnsigned(readCompressedIntegers32(cursor, count, budget));
  }
  for (const std::uint32_t index : crate.fieldSets) {
    // fieldSetEnd is let through as a separator between sets; every other entry must name a field,
    // so fields must be read before field sets.
    if (index != fieldSetEnd && index >= crate.fields.size()) {
      throw CrateDataError("a field set names field " + std::to_string(index) + " of " +
                           std::to_string(crate.fields.size()));
    }
  }
}

void readPaths(std::span<const std::uint8_t> file, const TableOfContents& toc,
               CrateStructure& crate, CrateDecodeBudget& budget) {
  CrateCursor cursor = sectionCursor(file, toc.paths, "PATHS section");
  const auto count = cursor.read<std::uint64_t>();
  // Charged for the path table and for `pathOrder`, which each hold one entry per path.
  budget.charge(count, sizeof(CratePathNode) + sizeof(std::uint32_t));
  if (crate.version < compressedStructureVersion) {
    // The window must be able to hold one header per path, 16 bytes in 0.0.1 and 12 after it,
    // before `paths` is sized.
    cursor.needElements(count, crate.version < unpaddedStructureVersion ? 16 : 12);
    crate.paths.resize(count);
    readUncompressedPathTree(cursor, crate);
    return;
  }
  // Every path of the table is one entry of the tree; a count the tree does not back would
  // only reserve memory.
  const auto entries = cursor.read<std::uint64_t>();
  if (entries != count) {
    throw CrateDataError("its PATHS section declares " + std::to_string(count) +
                         " paths but its tree holds " + std::to_string(entries));
  }
  crate.paths.resize(count);
  // The three arrays are read in file order: path indexes, element tokens, then jumps.
  const auto pathIndexes = readCompressedIntegers32(cursor, entries, budget);
  const auto elementTokens = readCompressedIntegers32(cursor, entries, budget);
  const auto jumps = readCompressedIntegers32(cursor, entries, budget);
  buildCompressedPathTree(pathIndexes, elementTokens, jumps, crate);
}

void readSpecs(std::span<const std::uint8_t> file, const TableOfContents& toc,
               CrateStructure& crate, CrateDecodeBudget& budget) {
  CrateCursor cursor = sectionCursor(file, toc.specs, "SPECS section");
  const auto count = cursor.read<std::uint64_t>();
  if (crate.version < compressedStructureVersion) {
    // 0.0.1 wrote each spec with 4 bytes of padding first.
    const bool leadingPadding = crate.version < unpaddedStructureVersion;
    cursor.needElements(count, leadingPadding ? 16 : 12);
    budget.charge(count, sizeof(CrateSpec));
    crate.specs.resize(count);
    for (CrateSpec& spec : crate.specs) {
      if (leadingPadding) {
        cursor.readBytes(4);
      }
      spec.pathIndex = cursor.read<std::uint32_t>();
      spec.fieldSetIndex = cursor.read<std::uint32_t>();
      spec.specType = cursor.read<std::uint32_t>();
    }
  } else {
    // Newer specs are three compressed arrays of path indexes, field set indexes and spec types,
    // joined into records below.
    const auto paths = readCompressedIntegers32(cursor, count, budget);
    const auto fieldSets = readCompressedIntegers32(cursor, count, budget);
    const auto types = readCompressedIntegers32(cursor, count, budget);
    budget.charge(count, sizeof(CrateSpec));
    crate.specs.resize(count);
    for (std::uint64_t i = 0; i < count; ++i) {
      crate.specs[i] = {static_cast<std::uint32_t>(paths[i]),
                        static_cast<std::uint32_t>(fieldSets[i]),
                        static_cast<std::uint32_t>(types[i])};
    }
  }
  for (const CrateSpec& spec : crate.specs) {
    // A path the tree never reached stays not present, so a spec can only name a path the PATHS
    // section placed.
    if (spec.pathIndex >= crate.paths.size() || !crate.paths[spec.pathIndex].present) {
      throw CrateDataError("a spec names path " + std::to_string(spec.pathIndex) +
                           ", which the PATHS section does not define");
    }
    if (spec.fieldSetIndex > crate.fieldSets.size()) {
      throw CrateDataError("a spec names field set " + std::to_string(spec.fieldSetIndex) + " of " +
                           std::to_string(crate.fieldSets.size()));
    }
    // Spec type 0 is refused along with anything past the last known type.
    if (spec.specType == 0 || spec.specType > maxSpecType) {
      throw CrateDataError("a spec has the unknown spec type " + std::to_string(spec.specType));
    }
  }
}

}  // namespace

std::string CrateVersion::text() const {
  // For example, {0, 8, 0} gives "0.8.0".
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

bool hasCrateSignature(std::span<const std::uint8_t> bytes) {
  // Only the first eight bytes are compared, so this works on a file prefix and says nothing about
  // the rest.
  return bytes.size() >= signature.size() &&
         std::memcmp(bytes.data(), signature.data(), signature.size()) == 0;
}

CrateStructure readCrateStructure(std::span<const std::uint8_t> file, CrateDecodeBudget& budget) {
  CrateStructure crate;
  std::uint64_t tocOffset = 0;
  // Order matters: strings, fields and paths check token indexes, field sets check field indexes,
  // and specs check both paths and field sets.
  crate.version = readBootstrap(file, tocOffset);
  const TableOfContents toc = readTableOfContents(file, tocOffset);
  readTokens(file, toc, crate, budget);
  readStrings(file, toc, crate, budget);
  readFields(file, toc, crate, budget);
  readFieldSets(file, toc, crate, budget);
  readPaths(file, toc, crate, budget);
  readSpecs(file, toc, crate, budget);
  return crate;
}

}  // namespace orvanel::import::usd::detail
