/*
 * Keeps a layer's specs in a map keyed by path and adds specs only where their kind may live. The
 * create functions check the owner's spec type and then call createChild, which rejects an empty
 * path or a missing parent, returns an existing spec of the same type, and for a new spec appends
 * its name to the parent's children list. The metadata getters read pseudo-root fields and fall
 * back to fixed defaults.
 */
#include "import/usd/layer/layer.h"

#include "import/usd/layer/field_names.h"

namespace orvanel::import::usd {
namespace {

// Variants count as prim-like, so prims, properties and variant sets can nest inside a variant.
bool isPrimLike(const Spec& spec) {
  return spec.type == SpecType::PseudoRoot || spec.type == SpecType::Prim ||
         spec.type == SpecType::Variant;
}

}  // namespace

Layer::Layer(std::string identifier) : identifier_(std::move(identifier)) {
  // The pseudo-root exists from construction, so the at() calls in pseudoRoot() find it.
  specs_.emplace(Path::absoluteRoot(), Spec{SpecType::PseudoRoot, {}});
}

const Spec* Layer::spec(const Path& path) const {
  const auto found = specs_.find(path);
  return found != specs_.end() ? &found->second : nullptr;
}

Spec* Layer::spec(const Path& path) {
  const auto found = specs_.find(path);
  return found != specs_.end() ? &found->second : nullptr;
}

Spec& Layer::setSpec(const Path& path, Spec spec) {
  // The whole spec is replaced, and no parent's children list is touched.
  return specs_.insert_or_assign(path, std::move(spec)).first->second;
}

Spec* Layer::createChild(const Path& path, const Path& parent, SpecType type,
                         std::string_view childrenField, std::string_view childName) {
  if (path.isEmpty()) {
    return nullptr;
  }
  Spec* parentSpec = spec(parent);
  if (parentSpec == nullptr) {
    return nullptr;
  }
  const auto found = specs_.find(path);
  // An existing spec is returned without appending its name again, so repeated calls do not
  // duplicate children; a spec of another type gives nullptr.
  if (found != specs_.end()) {
    return found->second.type == type ? &found->second : nullptr;
  }
  // The name is appended before the new spec is emplaced.
  parentSpec->appendToTokenList(childrenField, childName);
  return &specs_.emplace(path, Spec{type, {}}).first->second;
}

Spec* Layer::createPrim(const Path& parent, std::string_view name, Specifier specifier,
                        std::string_view typeName) {
  const Spec* parentSpec = spec(parent);
  if (parentSpec == nullptr || !isPrimLike(*parentSpec)) {
    return nullptr;
  }
  Spec* prim =
      createChild(parent.appendChild(name), parent, SpecType::Prim, fields::kPrimChildren, name);
  if (prim != nullptr) {
    prim->setField(fields::kSpecifier, specifier);
    if (!typeName.empty()) {
      prim->setField(fields::kTypeName, Token{std::string(typeName)});
    }
  }
  return prim;
}

Spec* Layer::createProperty(const Path& owner, std::string_view name, SpecType type) {
  if (type != SpecType::Attribute && type != SpecType::Relationship) {
    return nullptr;
  }
  const Spec* ownerSpec = spec(owner);
  // The pseudo-root is excluded by name because isPrimLike accepts it.
  if (ownerSpec == nullptr || ownerSpec->type == SpecType::PseudoRoot || !isPrimLike(*ownerSpec)) {
    return nullptr;
  }
  return createChild(owner.appendProperty(name), owner, type, fields::kProperties, name);
}

Spec* Layer::createVariantSet(const Path& owner, std::string_view set) {
  const Spec* ownerSpec = spec(owner);
  if (ownerSpec == nullptr || ownerSpec->type == SpecType::PseudoRoot || !isPrimLike(*ownerSpec)) {
    return nullptr;
  }
  // A variant set lives at the selection path with an empty variant, "/P{set=}".
  return createChild(owner.appendVariantSelection(set, ""), owner, SpecType::VariantSet,
                     fields::kVariantSetChildren, set);
}

Spec* Layer::createVariant(const Path& owner, std::string_view set, std::string_view variant) {
  // An empty variant name would give the set's own path. The set is created or reused first, so it
  // exists as the parent.
  if (variant.empty() || createVariantSet(owner, set) == nullptr) {
    return nullptr;
  }
  // The variant's parent is the set spec, so its name goes into the set's variantChildren.
  return createChild(owner.appendVariantSelection(set, variant),
                     owner.appendVariantSelection(set, ""), SpecType::Variant,
                     fields::kVariantChildren, variant);
}

std::string Layer::upAxis() const {
  const Token* value = pseudoRoot().fieldAs<Token>(fields::kUpAxis);
  // "Y" is returned when the field is absent or is not a Token.
  return value != nullptr ? value->text : std::string("Y");
}

std::string Layer::defaultPrim() const {
  const Token* value = pseudoRoot().fieldAs<Token>(fields::kDefaultPrim);
  return value != nullptr ? value->text : std::string();
}

double Layer::metersPerUnit() const {
  const double* value = pseudoRoot().fieldAs<double>(fields::kMetersPerUnit);
  return value != nullptr ? *value : 0.01;
}

// The pointer refers to the pseudo-root's stored field and lasts only while that field is neither
// replaced nor erased.
const double* Layer::startTimeCode() const {
  return pseudoRoot().fieldAs<double>(fields::kStartTimeCode);
}

}  // namespace orvanel::import::usd
