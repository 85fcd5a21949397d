/*
 * Resolves material bindings by walking from a prim up through its ancestors. bindingsOn parses
 * each holder's material:binding relationships for one purpose with bindingOf. boundMaterialFor
 * keeps the nearest binding that targets a Material and, for a collection binding, whose
 * collection holds the prim. collection() reads each collection's membership rules once into
 * collections_, and contains tests them recursively through included collections with a visited
 * set. Unresolvable collections are reported to the shared warning tally and hold nothing.
 */
#include "import/usd/schema/material_binding.h"

#include <string_view>

#include "import/usd/schema/value_reading.h"

namespace orvanel::import::usd {
namespace {

// Collections that include collections are followed this many levels deep.
constexpr int kMaximumCollectionNesting = 8;

constexpr std::string_view kBindingPrefix = "material:binding";
constexpr std::string_view kStrongerThanDescendants = "strongerThanDescendants";

/// One binding authored on a prim.
struct Binding {
  Path material;
  /// The collection that must hold the prim, for a collection-based binding.
  std::optional<Path> collection;
  // Set by bindingsOn from the relationship's bindMaterialAs strength after parsing.
  bool stronger = false;
};

bool isCollectionPath(const Path& path) {
  return path.isPropertyPath() && path.name().starts_with("collection:");
}

// Splits at every colon: collection:preview:Foo gives collection, preview, Foo. An empty name
// gives no part, and a trailing colon adds no empty one.
std::vector<std::string_view> namespaces(std::string_view name) {
  std::vector<std::string_view> parts;
  while (!name.empty()) {
    const std::size_t colon = name.find(':');
    parts.push_back(name.substr(0, colon));
    name = colon == std::string_view::npos ? std::string_view() : name.substr(colon + 1);
  }
  return parts;
}

// What a relationship named "material:binding..." binds, when it is a binding for `purpose`
// ("" for all purposes): a direct binding ("material:binding[:<purpose>]") or a collection-based
// one ("material:binding:collection[:<purpose>]:<name>", the purpose also written before
// "collection"). Its targets: the material first for a direct binding; the collection and the
// material, in either order, for a collection-based one.
std::optional<Binding> bindingOf(std::string_view name, const std::vector<Path>& targets,
                                 const std::string& purpose) {
  if (!name.starts_with(kBindingPrefix) || targets.empty()) {
    return std::nullopt;
  }
  name.remove_prefix(kBindingPrefix.size());
  // Rejects names that only share the prefix, such as material:bindingX.
  if (!name.empty() && !name.starts_with(':')) {
    return std::nullopt;
  }
  const std::vector<std::string_view> parts = namespaces(name.empty() ? name : name.substr(1));
  // The collection-based shapes are collection:<name> (all purposes), collection:<purpose>:<name>
  // and <purpose>:collection:<name>; any other shape is read as a direct binding.
  const bool collectionBased =
      (parts.size() == 2 && parts[0] == "collection") ||
      (parts.size() == 3 && (parts[0] == "collection" || parts[1] == "collection"));
  if (!collectionBased) {
    const std::string_view bindingPurpose = parts.empty() ? std::string_view() : parts[0];
    // A direct binding has at most one part, its purpose, and its first target must be a prim:
    // material:binding matches purpose "" and material:binding:preview matches preview.
    if (parts.size() > 1 || bindingPurpose != purpose || !targets.front().isPrimPath()) {
      return std::nullopt;
    }
    return Binding{targets.front(), std::nullopt, false};
  }
  const std::string_view bindingPurpose =
      parts.size() == 2 ? std::string_view() : (parts[0] == "collection" ? parts[1] : parts[0]);
  if (bindingPurpose != purpose) {
    return std::nullopt;
  }
  Binding binding;
  // Only the first collection target and the first prim target are taken; later targets of each
  // kind are ignored.
  for (const Path& target : targets) {
    if (isCollectionPath(target) && !binding.collection) {
      binding.collection = target;
    } else if (target.isPrimPath() && binding.material.isEmpty()) {
      binding.material = target;
    }
  }
  if (!binding.collection || binding.material.isEmpty()) {
    return std::nullopt;
  }
  return binding;
}

// The bindings on `holder` for `purpose`: the collection-based ones in name order, then the
// direct one.
std::vector<Binding> bindingsOn(const StagePrim& holder, const std::string& purpose) {
  std::vector<Binding> bindings;
  std::optional<Binding> direct;
  // Keys are visited in order from the prefix onward, for as long as they start with it.
  for (auto it = holder.relationships.lower_bound(kBindingPrefix);
       it != holder.relationships.end() && it->first.starts_with(kBindingPrefix); ++it) {
    std::optional<Binding> binding = bindingOf(it->first, it->second, purpose);
    if (!binding) {
      continue;
    }
    const auto strength = holder.bindingStrengths.find(it->first);
    // Only this exact strength text counts; any other value, or none, leaves the binding weaker
    // than descendants.
    binding->stronger =
        strength != holder.bindingStrengths.end() && strength->second == kStrongerThanDescendants;
    if (binding->collection) {
      bindings.push_back(std::move(*binding));
    } else {
      // The direct binding is held back so that it follows the collection ones; a later direct
      // match replaces an earlier one.
      direct = std::move(binding);
    }
  }
  if (direct) {
    bindings.push_back(std::move(*direct));
  }
  return bindings;
}

}  // namespace

std::optional<Path> MaterialBindingResolver::boundMaterial(const StagePrim& prim) {
  // The first purpose that binds anything wins, so a full-purpose binding counts only when neither
  // preview nor all-purpose bindings reach the prim.
  for (const char* purpose : {"preview", "", "full"}) {
    if (std::optional<Path> material = boundMaterialFor(prim, purpose)) {
      return material;
    }
  }
  return std::nullopt;
}

std::optional<Path> MaterialBindingResolver::boundMaterialFor(const StagePrim& prim,
                                                              const std::string& purpose) {
  std::optional<Path> bound;
  for (const StagePrim* holder = &prim; holder != nullptr && !holder->path.isAbsoluteRoot();
       holder = stage_.find(holder->path.parent())) {
    for (const Binding& binding : bindingsOn(*holder, purpose)) {
      if (!isMaterial(binding.material) ||
          (binding.collection && !holds(*binding.collection, prim.path))) {
        continue;
      }
      // The nearest binding holds unless one further up is stronger than its descendants.
      if (!bound || binding.stronger) {
        // Say prim P binds M1 directly, its parent binds M2 by a stronger collection binding, and
        // its grandparent binds M3 by a stronger direct binding. P's holder gives M1, then M2
        // replaces it, then M3 does, so the topmost stronger binding wins. On an ancestor, weaker
        // bindings are skipped without a break, so a later stronger one on the same holder still
        // counts.
        bound = binding.material;
        break;
      }
    }
  }
  return bound;
}

bool MaterialBindingResolver::isMaterial(const Path& path) const {
  const StagePrim* prim = stage_.find(path);
  return prim != nullptr && prim->typeName == "Material";
}

const MaterialBindingResolver::Collection& MaterialBindingResolver::collection(const Path& path) {
  // Each collection path is built once and kept. std::map keeps the returned reference valid while
  // recursion in contains inserts more entries.
  if (const auto found = collections_.find(path); found != collections_.end()) {
    return found->second;
  }
  Collection collection;
  const StagePrim* holder = stage_.find(path.primPath());
  const std::string name(path.name());
  // A collection whose prim is not on the stage stays resolved but empty, and holds nothing.
  if (holder != nullptr) {
    if (holder->value(name + ":membershipExpression") != nullptr) {
      // Because the result is cached, the warning is added once per collection path. The rules
      // below are still read, but contains ignores an unresolved collection.
      collection.resolved = false;
      leftOut_.add("usd.material-unsupported", "membership expression",
                   "Material bindings to collections defined by a membership expression are "
                   "not read; what they would bind keeps its other bindings",
                   path.text());
    }
    collection.explicitOnly =
        readText(holder->value(name + ":expansionRule")).value_or("") == "explicitOnly";
    if (const std::vector<Path>* includes = holder->relationship(name + ":includes")) {
      for (const Path& target : *includes) {
        // Include targets that are collection properties are followed as nested collections; other
        // non-prim targets are dropped.
        if (isCollectionPath(target)) {
          collection.includedCollections.push_back(target);
        } else if (target.isPrimPath()) {
          collection.includes.insert(target);
        }
      }
    }
    if (const std::vector<Path>* excludes = holder->relationship(name + ":excludes")) {
      for (const Path& target : *excludes) {
        if (target.isPrimPath()) {
          collection.excludes.insert(target);
        }
      }
    }
    if (readBool(holder->value(name + ":includeRoot")).value_or(false)) {
      // includeRoot is recorded as an include of the absolute root path.
      collection.includes.insert(Path::absoluteRoot());
    }
  }
  return collections_.emplace(path, std::move(collection)).first->second;
}

bool MaterialBindingResolver::holds(const Path& collectionPath, const Path& primPath) {
  // Each query starts with an empty visited set, so a collection skipped as repeated in one query
  // is tested again in the next.
  std::set<Path> visited;
  return contains(collectionPath, primPath, 0, visited);
}

bool MaterialBindingResolver::contains(const Path& collectionPath, const Path& primPath, int depth,
                                       std::set<Path>& visited) {
  // A collection met again (included twice, or in a cycle) has nothing new to add.
  if (!visited.insert(collectionPath).second) {
    return false;
  }
  // The visited check comes first, so a repeated collection returns false without a warning. Depth
  // 0 is the bound collection itself, so included collections are followed through depth 8 and the
  // ninth level is reported.
  if (depth > kMaximumCollectionNesting) {
    leftOut_.add("usd.material-unsupported", "nested collections",
                 "Collections included more than " + std::to_string(kMaximumCollectionNesting) +
                     " levels deep are not resolved; material bindings to them leave out what "
                     "they hold there",
                 collectionPath.text());
    return false;
  }
  const Collection& rules = collection(collectionPath);
  if (!rules.resolved) {
    return false;
  }
  // The include or exclude nearest above the prim decides; explicitOnly counts the prim's own.
  for (Path path = primPath; !path.isEmpty(); path = path.parent()) {
    // Excludes are checked before includes, so a path in both is excluded. With includes /World
    // and excludes /World/Lamp, /World/Lamp/Bulb meets the exclude first and is not held, while
    // /World/Chair meets /World and is. An exclude ends the test even if an included collection
    // would hold the prim.
    if (rules.excludes.contains(path)) {
      return false;
    }
    if (rules.includes.contains(path)) {
      return !rules.explicitOnly || path == primPath;
    }
    // With explicitOnly, only the prim's own path is looked at, so an ancestor's include does not
    // reach it.
    if (rules.explicitOnly) {
      break;
    }
  }
  // Included collections are tried only when no include or exclude decided. They share the visited
  // set, so each is tested once per query.
  for (const Path& included : rules.includedCollections) {
    if (contains(included, primPath, depth + 1, visited)) {
      return true;
    }
  }
  return false;
}

}  // namespace orvanel::import::usd
