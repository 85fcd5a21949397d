#include "import/staging/natural_name_order.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>

#include <memory>

namespace orvanel::import::staging::detail {
namespace {

// One collator for the process: numeric ordering on, strength secondary (case ignored, accents
// kept). Made on first use; a constant afterwards.
const icu::Collator* naturalCollator() {
  static const std::unique_ptr<icu::Collator> collator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> made(
        icu::Collator::createInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !made) {
      return std::unique_ptr<icu::Collator>();
    }
    made->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    made->setStrength(icu::Collator::SECONDARY);
    return U_FAILURE(status) ? std::unique_ptr<icu::Collator>() : std::move(made);
  }();
  return collator.get();
}

}  // namespace

int compareNaturally(std::string_view left, std::string_view right) {
  if (const icu::Collator* collator = naturalCollator()) {
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = collator->compareUTF8(
        icu::StringPiece(left.data(), static_cast<int32_t>(left.size())),
        icu::StringPiece(right.data(), static_cast<int32_t>(right.size())), status);
    if (U_SUCCESS(status) && result != UCOL_EQUAL) {
      return result == UCOL_LESS ? -1 : 1;
    }
  }
  return left.compare(right);
}

}  // namespace orvanel::import::staging::detail
