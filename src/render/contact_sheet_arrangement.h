#pragma once

#include <array>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

namespace orvanel {

/// How a contact sheet places its views: as a grid or as one strip. Raw values "grid", "strip".
enum class ContactSheetArrangement { grid, strip };

inline constexpr std::array<ContactSheetArrangement, 2> kAllContactSheetArrangements = {
    ContactSheetArrangement::grid, ContactSheetArrangement::strip};

/// The raw value, which is also the arrangement's identifier.
std::string_view rawValue(ContactSheetArrangement arrangement);
/// The arrangement spelled exactly as a raw value (case-sensitive), else nothing.
std::optional<ContactSheetArrangement> contactSheetArrangementFromRawValue(std::string_view text);

/// JSON form: the raw value as a string.
nlohmann::json toJson(ContactSheetArrangement arrangement);
/// Reads the JSON form; throws json::JsonError naming `path` for anything else.
ContactSheetArrangement contactSheetArrangementFromJson(const nlohmann::json& value,
                                                        std::string_view path);

}  // namespace orvanel
