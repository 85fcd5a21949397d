#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "import/common/content_warning_tally.h"
#include "import/usd/stage/stage.h"

namespace orvanel::import::usd {

/// Finds the material a prim is drawn with from the material bindings on it and its ancestors,
/// as UsdShade resolves them for a preview render: bindings for the preview purpose first, then
/// those for all purposes (then, as a last resort, those for the full purpose). Within one
/// purpose the binding nearest the prim wins, collection-based bindings before the direct one on
/// the same prim, unless a binding further up is marked bindMaterialAs = strongerThanDescendants
/// (the topmost such binding wins). A binding counts when it targets a Material prim and, for a
/// collection binding ("material:binding:collection:<name>" with the collection and the
/// material as targets), when the collection holds the prim: its includes and excludes (the
/// nearest one above the prim decides), expanded to descendants unless its expansionRule is
/// explicitOnly, the root when includeRoot is set, and the collections it includes. A
/// collection defined by a membership expression, or included more than a few levels deep, is
/// not resolved: its bindings are left out with a "usd.material-unsupported" warning.
class MaterialBindingResolver {
 public:
  MaterialBindingResolver(const Stage& stage, import::ContentWarningTally& leftOut)
      : stage_(stage), leftOut_(leftOut) {}

  /// The path of the Material prim bound to `prim`, or nothing when none is.
  std::optional<Path> boundMaterial(const StagePrim& prim);

 private:
  /// A collection's rules of membership, read once.
  struct Collection {
    bool resolved = true;
    bool explicitOnly = false;
    std::set<Path> includes;
    std::set<Path> excludes;
    std::vector<Path> includedCollections;
  };

  std::optional<Path> boundMaterialFor(const StagePrim& prim, const std::string& purpose);
  const Collection& collection(const Path& path);
  // Whether the collection holds the prim; `contains` follows the collections it includes,
  // each once.
  bool holds(const Path& collectionPath, const Path& primPath);
  bool contains(const Path& collectionPath, const Path& primPath, int depth,
                std::set<Path>& visited);
  bool isMaterial(const Path& path) const;

  const Stage& stage_;
  orvanel::import::ContentWarningTally& leftOut_;
  std::map<Path, Collection> collections_;
};

}  // namespace orvanel::import::usd
