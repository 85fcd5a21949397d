#include "render/contact_sheet_arrangement.h"

#include <nlohmann/json.hpp>
#include <string>

#include "platform/json/json_values.h"

namespace orvanel {

std::string_view rawValue(ContactSheetArrangement arrangement) {
  return arrangement == ContactSheetArrangement::grid ? "grid" : "strip";
}

std::optional<ContactSheetArrangement> contactSheetArrangementFromRawValue(std::string_view text) {
  for (const ContactSheetArrangement arrangement : kAllContactSheetArrangements) {
    if (rawValue(arrangement) == text)
      return arrangement;
  }
  return std::nullopt;
}

nlohmann::json toJson(ContactSheetArrangement arrangement) {
  return std::string(rawValue(arrangement));
}

ContactSheetArrangement contactSheetArrangementFromJson(const nlohmann::json& value,
                                                        std::string_view path) {
  const std::string text = json::stringValue(value, path);
  const auto arrangement = contactSheetArrangementFromRawValue(text);
  if (!arrangement) {
    json::failInvalidValue(path, "\"" + text + "\" is not a contact-sheet arrangement.");
  }
  return *arrangement;
}

}  // namespace orvanel
