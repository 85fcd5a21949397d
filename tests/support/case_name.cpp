/*
 * Builds CamelCase case names from free-text labels, keeping only ASCII letters and digits.
 */
#include "support/case_name.h"

namespace orvanel::testing {

std::string caseName(std::string_view label) {
  std::string name;
  bool wordStart = true;
  for (const char c : label) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !digit) {
      wordStart = true;
      continue;
    }
    // Only a lowercase letter that opens a word is raised; others keep their case, so "3d mesh"
    // gives "3dMesh".
    name += wordStart && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    wordStart = false;
  }
  return name.empty() ? "Unnamed" : name;
}

}  // namespace orvanel::testing
