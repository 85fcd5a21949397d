#pragma once

#include <string_view>

/// The names of the fields a spec can hold, as both file formats store them. Text keywords map
/// onto them ("doc" → documentation, "inherits" → inheritPaths, "variants" → variantSelection,
/// "variantSets" → variantSetNames, `.connect` → connectionPaths, relationship targets →
/// targetPaths); fields this list does not name are kept under their own names.
namespace orvanel::import::usd::fields {

// Children lists (token vectors, in authored order).
inline constexpr std::string_view kPrimChildren = "primChildren";
inline constexpr std::string_view kProperties = "properties";
inline constexpr std::string_view kVariantSetChildren = "variantSetChildren";
inline constexpr std::string_view kVariantChildren = "variantChildren";

// Prims.
inline constexpr std::string_view kSpecifier = "specifier";                // Specifier
inline constexpr std::string_view kTypeName = "typeName";                  // Token
inline constexpr std::string_view kKind = "kind";                          // Token
inline constexpr std::string_view kActive = "active";                      // bool
inline constexpr std::string_view kHidden = "hidden";                      // bool
inline constexpr std::string_view kInstanceable = "instanceable";          // bool
inline constexpr std::string_view kReferences = "references";              // ReferenceListOp
inline constexpr std::string_view kPayload = "payload";                    // PayloadListOp
inline constexpr std::string_view kInheritPaths = "inheritPaths";          // PathListOp
inline constexpr std::string_view kSpecializes = "specializes";            // PathListOp
inline constexpr std::string_view kVariantSelection = "variantSelection";  // VariantSelectionMap
inline constexpr std::string_view kVariantSetNames = "variantSetNames";    // StringListOp
inline constexpr std::string_view kApiSchemas = "apiSchemas";              // TokenListOp
inline constexpr std::string_view kInactiveIds = "inactiveIds";            // Int64ListOp
inline constexpr std::string_view kRelocates = "relocates";                // Relocates
inline constexpr std::string_view kPrimOrder = "primOrder";                // token vector
inline constexpr std::string_view kPropertyOrder = "propertyOrder";        // token vector

// Properties.
inline constexpr std::string_view kDefault = "default";                  // any value
inline constexpr std::string_view kTimeSamples = "timeSamples";          // TimeSamples
inline constexpr std::string_view kConnectionPaths = "connectionPaths";  // PathListOp
inline constexpr std::string_view kTargetPaths = "targetPaths";          // PathListOp
inline constexpr std::string_view kVariability = "variability";          // Variability
inline constexpr std::string_view kCustom = "custom";                    // bool
inline constexpr std::string_view kInterpolation = "interpolation";      // Token
inline constexpr std::string_view kElementSize = "elementSize";          // int
inline constexpr std::string_view kColorSpace = "colorSpace";            // Token

// Any spec.
inline constexpr std::string_view kDocumentation = "documentation";  // string
inline constexpr std::string_view kComment = "comment";              // string
inline constexpr std::string_view kCustomData = "customData";        // Dictionary
inline constexpr std::string_view kAssetInfo = "assetInfo";          // Dictionary
inline constexpr std::string_view kPermission = "permission";        // Permission
inline constexpr std::string_view kDisplayName = "displayName";      // string

// The layer (fields of the pseudo-root).
inline constexpr std::string_view kDefaultPrim = "defaultPrim";                // Token
inline constexpr std::string_view kUpAxis = "upAxis";                          // Token
inline constexpr std::string_view kMetersPerUnit = "metersPerUnit";            // double
inline constexpr std::string_view kStartTimeCode = "startTimeCode";            // double
inline constexpr std::string_view kEndTimeCode = "endTimeCode";                // double
inline constexpr std::string_view kTimeCodesPerSecond = "timeCodesPerSecond";  // double
inline constexpr std::string_view kFramesPerSecond = "framesPerSecond";        // double
inline constexpr std::string_view kSubLayers = "subLayers";                    // string vector
inline constexpr std::string_view kSubLayerOffsets = "subLayerOffsets";        // LayerOffset vector
inline constexpr std::string_view kCustomLayerData = "customLayerData";        // Dictionary

}  // namespace orvanel::import::usd::fields
