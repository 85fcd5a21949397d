/*
 * Gathers warnings by code and kind: index_ maps each pair to its entry in entries_, kept in
 * first-met order, and warnings() words each entry with its count of distinct places.
 */
#include "import/common/content_warning_tally.h"

namespace orvanel::import {

void ContentWarningTally::add(const std::string& code, const std::string& kind,
                              const std::string& what, const std::string& place) {
  const auto [found, inserted] = index_.try_emplace({code, kind}, entries_.size());
  if (inserted) {
    entries_.push_back({code, what, place, {}});
  }
  // Places are kept in a set, so a place met again does not raise the count.
  entries_[found->second].places.insert(place);
}

std::vector<LoadWarning> ContentWarningTally::warnings() const {
  std::vector<LoadWarning> warnings;
  for (const Entry& entry : entries_) {
    const std::size_t count = entry.places.size();
    warnings.push_back({entry.code, entry.what + " (" + std::to_string(count) +
                                        (count == 1 ? ", at " : ", the first at ") +
                                        entry.firstPlace + ")."});
  }
  return warnings;
}

}  // namespace orvanel::import
