#pragma once

#include "import/usd/layer/layer_record.h"
#include "import/usd/layer/path.h"

#include <map>
#include <string>
#include <string_view>

namespace orvanel::import::usd {

/// One layer of scene description as read from a file, before composition: specs keyed by path.
/// A new layer holds only its pseudo-root at "/". Children order lives in the parents'
/// children-list fields (primChildren, properties, variantSetChildren, variantChildren), which
/// the create functions below keep up to date; readers that bring those lists themselves use
/// `setSpec`.
class Layer {
 public:
  explicit Layer(std::string identifier = {});

  /// The name the layer was read under (a file name or package path), used in messages.
  const std::string& identifier() const noexcept { return identifier_; }

  const Spec& pseudoRoot() const { return specs_.at(Path::absoluteRoot()); }
  Spec& pseudoRoot() { return specs_.at(Path::absoluteRoot()); }

  /// The spec at `path`, or nullptr.
  const Spec* spec(const Path& path) const;
  Spec* spec(const Path& path);
  /// Stores a spec at `path` as is, replacing any spec there (children lists untouched).
  Spec& setSpec(const Path& path, Spec spec);

  /// Creates (or returns the existing) prim spec `name` under `parent` (the pseudo-root, a prim
  /// or a variant) and lists it in the parent's primChildren. Returns nullptr for an invalid
  /// name or parent, or when another kind of spec is at the path.
  Spec* createPrim(const Path& parent, std::string_view name, Specifier specifier,
                   std::string_view typeName = {});
  /// Creates (or returns) an attribute or relationship spec on a prim or variant and lists it in
  /// its properties; nullptr as above.
  Spec* createProperty(const Path& owner, std::string_view name, SpecType type);
  /// Creates (or returns) the variant set `set` on a prim or variant ("/P{set=}") and lists it in
  /// variantSetChildren; nullptr as above.
  Spec* createVariantSet(const Path& owner, std::string_view set);
  /// Creates (or returns) the variant `/P{set=variant}` and lists it in the set's
  /// variantChildren, creating the set when needed; nullptr as above.
  Spec* createVariant(const Path& owner, std::string_view set, std::string_view variant);

  /// Every spec in path order.
  const std::map<Path, Spec>& specs() const noexcept { return specs_; }
  std::size_t specCount() const noexcept { return specs_.size(); }

  /// Layer metadata read from the pseudo-root: upAxis ("Y" when unset), defaultPrim ("" when
  /// unset), metersPerUnit (0.01 when unset), the start time code (nullptr when unset).
  std::string upAxis() const;
  std::string defaultPrim() const;
  double metersPerUnit() const;
  const double* startTimeCode() const;

 private:
  Spec* createChild(const Path& path, const Path& parent, SpecType type,
                    std::string_view childrenField, std::string_view childName);

  std::string identifier_;
  std::map<Path, Spec> specs_;
};

}  // namespace orvanel::import::usd
