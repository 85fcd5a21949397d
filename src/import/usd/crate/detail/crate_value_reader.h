#pragma once

#include "import/usd/crate/detail/crate_decode_budget.h"
#include "import/usd/crate/detail/crate_structure.h"
#include "import/usd/crate/detail/crate_value_rep.h"
#include "import/usd/layer/path.h"
#include "import/usd/layer/value.h"

#include <cstdint>
#include <span>
#include <vector>

namespace orvanel::import::usd::detail {

/// Turns packed crate values into layer values: inlined payloads, out-of-line scalars, arrays
/// (plain, integer-coded, and the floating-point forms coded as integers or through a lookup
/// table), dictionaries, list ops, references and payloads, time samples and the other
/// composition values. Every offset and count is checked against the file; nesting is limited
/// to `maxValueDepth`, and what is decoded is charged to the budget.
class CrateValueReader {
 public:
  static constexpr int maxValueDepth = 64;

  /// `paths` are the PATHS table's paths, indexed like it (empty where the table has none).
  CrateValueReader(std::span<const std::uint8_t> file, const CrateStructure& crate,
                   const std::vector<Path>& paths, CrateDecodeBudget& budget);

  /// The value a packed value stands for. Types the layer cannot hold (unregistered values,
  /// path expressions, splines and types newer than this reader) give an empty value, which the
  /// caller leaves out. Throws `CrateDataError` on damaged data.
  Value read(CrateValueRep rep);

 private:
  std::span<const std::uint8_t> file_;
  const CrateStructure& crate_;
  const std::vector<Path>& paths_;
  CrateDecodeBudget& budget_;
};

}  // namespace orvanel::import::usd::detail
