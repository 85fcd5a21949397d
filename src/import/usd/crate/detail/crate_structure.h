#pragma once

#include "import/usd/crate/detail/crate_decode_budget.h"

#include <compare>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace orvanel::import::usd::detail {

/// A crate file's format version (major, minor, patch), as its bootstrap states it.
struct CrateVersion {
  std::uint8_t major = 0;
  std::uint8_t minor = 0;
  std::uint8_t patch = 0;

  friend auto operator<=>(const CrateVersion&, const CrateVersion&) = default;
  std::string text() const;
};

/// The newest version this reader knows; newer files are refused.
inline constexpr CrateVersion newestReadableCrateVersion{0, 13, 0};

/// Files before this version (0.0.1) wrote path headers and specs with 4 bytes of padding before
/// their first member.
inline constexpr CrateVersion unpaddedStructureVersion{0, 1, 0};

/// One entry of the FIELDS table: the field's name (a token index) and its packed value.
struct CrateField {
  std::uint32_t nameToken = 0;
  std::uint64_t valueRep = 0;
};

/// One entry of the SPECS table.
struct CrateSpec {
  std::uint32_t pathIndex = 0;
  std::uint32_t fieldSetIndex = 0;  // start of its run in `fieldSets`
  std::uint32_t specType = 0;       // the scene-description spec type enumeration
};

/// One path of the PATHS table, as its parent and its last element.
struct CratePathNode {
  bool present = false;      // false for indices no tree entry named
  bool isRoot = false;       // the absolute root "/"
  bool isProperty = false;   // the element is a property name (else a prim or variant element)
  std::uint32_t parent = 0;  // path index of the parent (not for the root)
  std::uint32_t elementToken = 0;
};

/// The structural sections of a crate file, indices checked against the tables they name.
struct CrateStructure {
  CrateVersion version;
  std::vector<std::string> tokens;
  std::vector<std::uint32_t> stringTokens;  // STRINGS: token index of each string
  std::vector<CrateField> fields;
  std::vector<std::uint32_t> fieldSets;  // runs of field indices, each ended by ~0
  std::vector<CratePathNode> paths;      // indexed by path index
  std::vector<std::uint32_t> pathOrder;  // path indices, every parent before its children
  std::vector<CrateSpec> specs;
};

inline constexpr std::uint32_t fieldSetEnd = ~std::uint32_t{0};

/// True when the bytes start with the crate file's identification "PXR-USDC".
bool hasCrateSignature(std::span<const std::uint8_t> bytes);

/// Reads the bootstrap, the table of contents and the six structural sections (TOKENS, STRINGS,
/// FIELDS, FIELDSETS, PATHS, SPECS) in the uncompressed form of versions before 0.4.0 or the
/// compressed form after. Throws `CrateDataError` when anything is missing, out of range or
/// damaged.
CrateStructure readCrateStructure(std::span<const std::uint8_t> file, CrateDecodeBudget& budget);

}  // namespace orvanel::import::usd::detail
