/*
 * Turns the bytes of a crate file into a Layer. readCrateStructure parses the tables, buildPaths
 * turns the path table into Path values, and buildLayer walks each spec's field set, decoding each
 * field once through CrateValueReader and storing it under its name token. Everything decoded is
 * charged to the CrateDecodeBudget. A CrateDataError raised anywhere is rethrown as a
 * UsdcReadError that carries the identifier. The public readers differ only in the budget they
 * build.
 */
#include "import/usd/crate/usdc_layer_reader.h"

#include "import/usd/crate/detail/budgeted_layer_read.h"
#include "import/usd/crate/detail/crate_decode_budget.h"
#include "import/usd/crate/detail/crate_structure.h"
#include "import/usd/crate/detail/crate_value_reader.h"
#include "import/usd/crate/usdc_read_error.h"
#include "platform/process/process_cancellation.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvanel::import::usd {
namespace {

using detail::CrateDataError;
using detail::CrateDecodeBudget;
using detail::CrateStructure;

// The crate file's spec type numbers; mapper and expression specs of very old files have no
// place in a layer and are left out.
std::optional<SpecType> specTypeOf(std::uint32_t crateType) {
  // Unknown numbers give nullopt, and buildLayer then skips those specs instead of failing.
  switch (crateType) {
    case 1:
      return SpecType::Attribute;
    case 2:
      return SpecType::Connection;
    case 6:
      return SpecType::Prim;
    case 7:
      return SpecType::PseudoRoot;
    case 8:
      return SpecType::Relationship;
    case 9:
      return SpecType::RelationshipTarget;
    case 10:
      return SpecType::Variant;
    case 11:
      return SpecType::VariantSet;
    default:
      return std::nullopt;
  }
}

// The PATHS table as paths; an element the path grammar refuses leaves its path (and those
// below it) empty, which is an error only where a spec or value uses it.
std::vector<Path> buildPaths(const CrateStructure& crate, CrateDecodeBudget& budget) {
  // Charged before the vector is allocated.
  budget.charge(crate.paths.size(), sizeof(Path));
  std::vector<Path> paths(crate.paths.size());
  // Relies on pathOrder listing each parent before its children: a parent not yet built is still
  // empty, and its child is then skipped.
  for (const std::uint32_t index : crate.pathOrder) {
    const detail::CratePathNode& node = crate.paths[index];
    if (node.isRoot) {
      paths[index] = Path::absoluteRoot();
      continue;
    }
    const Path& parent = paths[node.parent];
    // An empty parent leaves this path empty too, so a refused element empties its whole subtree.
    if (parent.isEmpty()) {
      continue;
    }
    const std::string& element = crate.tokens[node.elementToken];
    // The charge covers the parent's text, the element and one separator.
    budget.charge(parent.text().size() + element.size() + 1);
    paths[index] =
        node.isProperty ? parent.appendProperty(element) : parent.appendElementText(element);
  }
  return paths;
}

Layer buildLayer(std::span<const std::uint8_t> bytes, std::string_view identifier,
                 CrateDecodeBudget& budget) {
  const CrateStructure crate = detail::readCrateStructure(bytes, budget);
  const std::vector<Path> paths = buildPaths(crate, budget);
  detail::CrateValueReader values(bytes, crate, paths, budget);

  // Fields are shared between specs: each is decoded once, copied for every use but its last
  // (which takes the decoded value itself), and each copy is charged again.
  struct DecodedField {
    Value value;
    std::uint64_t cost = 0;
  };
  // A cache of decoded values indexed by field; usesLeft, filled by the first pass, decides which
  // use may move the value.
  std::vector<std::optional<DecodedField>> decoded(crate.fields.size());
  std::vector<std::uint32_t> usesLeft(crate.fields.size(), 0);
  // The first pass stops quietly at the end of the table; the second pass, which reads the same
  // entries, is the one that reports an overrun.
  for (const detail::CrateSpec& crateSpec : crate.specs) {
    for (std::uint64_t i = crateSpec.fieldSetIndex;
         i < crate.fieldSets.size() && crate.fieldSets[i] != detail::fieldSetEnd; ++i) {
      ++usesLeft[crate.fieldSets[i]];
    }
  }

  Layer layer{std::string(identifier)};
  for (const detail::CrateSpec& crateSpec : crate.specs) {
    // Cancellation is checked once per spec.
    checkProcessCancellation();
    const std::optional<SpecType> type = specTypeOf(crateSpec.specType);
    if (!type) {
      continue;
    }
    const Path& path = paths[crateSpec.pathIndex];
    if (path.isEmpty()) {
      throw CrateDataError("a spec's path has an element that is not a valid path element");
    }
    Spec spec;
    spec.type = *type;
    // The loop ends only at fieldSetEnd; running off the table throws.
    for (std::uint64_t i = crateSpec.fieldSetIndex;; ++i) {
      if (i >= crate.fieldSets.size()) {
        throw CrateDataError("a field set runs past the end of the FIELDSETS section");
      }
      const std::uint32_t fieldIndex = crate.fieldSets[i];
      if (fieldIndex == detail::fieldSetEnd) {
        break;
      }
      std::optional<DecodedField>& field = decoded[fieldIndex];
      if (!field) {
        // The cost is measured as the budget spent while decoding, so each later copy can be
        // charged the same amount.
        const std::uint64_t before = budget.left();
        Value value = values.read(detail::CrateValueRep{crate.fields[fieldIndex].valueRep});
        field = DecodedField{std::move(value), before - budget.left()};
      }
      // Decremented on every use, including uses whose value is empty, so the count reaches zero
      // exactly at the last reference.
      const bool lastUse = --usesLeft[fieldIndex] == 0;
      if (!lastUse) {
        budget.charge(field->cost);
      }
      // An empty value is what the reader gives for types the layer cannot hold; the field is left
      // out of the spec.
      if (field->value.isEmpty()) {
        continue;
      }
      const std::string& name = crate.tokens[crate.fields[fieldIndex].nameToken];
      if (lastUse) {
        // insert_or_assign means a later field with the same name in one set replaces the earlier
        // one.
        spec.fields.insert_or_assign(name, std::move(field->value));
      } else {
        spec.fields.insert_or_assign(name, field->value);
      }
    }
    // setSpec replaces whatever is already at the path, including the pseudo-root the Layer
    // constructor created.
    layer.setSpec(path, std::move(spec));
  }
  return layer;
}

}  // namespace

// The budget is taken by value, so each read starts from its own copy.
Layer detail::readUsdcLayerWithBudget(std::span<const std::uint8_t> bytes,
                                      std::string_view identifier, CrateDecodeBudget budget) {
  // Only CrateDataError is translated; std::bad_alloc, budget errors from the stage and
  // cancellation pass through unchanged.
  try {
    return buildLayer(bytes, identifier, budget);
  } catch (const CrateDataError& error) {
    throw detail::UsdcReadError(std::string(identifier), error.what());
  }
}

bool isUsdcData(std::span<const std::uint8_t> bytes) {
  return detail::hasCrateSignature(bytes);
}

Layer readUsdcLayer(std::span<const std::uint8_t> bytes, std::string_view identifier) {
  // The budget's limits come from the size of the file.
  return detail::readUsdcLayerWithBudget(bytes, identifier,
                                         CrateDecodeBudget::forFile(bytes.size()));
}

Layer readUsdcLayer(std::span<const std::uint8_t> bytes, std::string_view identifier,
                    memory::WorkBudget& stage) {
  return detail::readUsdcLayerWithBudget(bytes, identifier,
                                         CrateDecodeBudget::forFile(bytes.size(), &stage));
}

}  // namespace orvanel::import::usd
