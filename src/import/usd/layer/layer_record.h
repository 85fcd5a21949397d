#pragma once

#include "import/usd/layer/value.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace orvanel::import::usd {

/// What a spec describes. The pseudo-root lives at "/" and holds the layer's metadata; a variant
/// set lives at "/Prim{set=}" and each of its variants at "/Prim{set=name}" (a prim-like spec).
enum class SpecType : std::uint8_t {
  PseudoRoot,
  Prim,
  Attribute,
  Relationship,
  VariantSet,
  Variant,
  Connection,          // "/A.attr[/B.x]": per-connection data in older files
  RelationshipTarget,  // "/A.rel[/B]": per-target data in older files
};

/// The fields a spec holds: field name → value, in name order.
using Fields = std::map<std::string, Value, std::less<>>;

/// One spec of a layer: its type and fields. The typed accessors read the fields a spec's type
/// defines (see field_names.h) and give a default when the field is absent or of another type.
struct Spec {
  SpecType type = SpecType::Prim;
  Fields fields;

  const Value* field(std::string_view name) const;
  template <typename T>
  const T* fieldAs(std::string_view name) const {
    const Value* value = field(name);
    return value != nullptr ? value->getIf<T>() : nullptr;
  }
  bool hasField(std::string_view name) const { return field(name) != nullptr; }
  void setField(std::string_view name, Value value);

  /// Specifier of a prim or variant (`over` when unset, as for a variant).
  Specifier specifier() const;
  /// The type name token's text ("Mesh", "float3[]"), "" when unset.
  std::string_view typeName() const;
  /// A token-vector field's items as text (children lists), empty when unset.
  std::vector<std::string> tokenList(std::string_view name) const;
  /// Appends a name to a token-vector field (creating it), as children lists grow.
  void appendToTokenList(std::string_view name, std::string_view item);
  /// Variability of an attribute: varying unless authored uniform.
  Variability variability() const;
  /// True when a property is declared `custom`.
  bool isCustom() const;
};

}  // namespace orvanel::import::usd
