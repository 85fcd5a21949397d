#include "import/usd/stage/stage_composer.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <set>

#include "import/usd/crate/usdc_read_error.h"
#include "import/usd/layer/field_names.h"
#include "import/usd/stage/list_op_composition.h"
#include "import/usd/usd_load_error.h"
#include "platform/error/error.h"
#include "platform/memory/work_budget_error.h"
#include "platform/process/process_cancellation.h"

namespace orvanel::import::usd {
namespace {

constexpr int kMaximumArcDepth = 32;
constexpr std::size_t kMaximumSublayerDepth = 32;
constexpr std::size_t kMaximumLayersPerStack = 256;
constexpr std::size_t kMaximumNodesPerPrim = 4096;
constexpr std::size_t kMaximumPrims = 2'000'000;
// Distinct warnings listed; a stage that cuts more says so once.
constexpr std::size_t kMaximumWarnings = 64;

struct StackLayer {
  std::shared_ptr<const Layer> layer;
  std::string identifier;
  LayerOffset offset;
};

/// A root layer and its sublayers, strongest first.
struct LayerStack {
  std::vector<StackLayer> layers;
};

// Kinds of arcs, in the order of their strength.
enum class Arc { root, inherit, variant, reference, payload, specialize };

/// Maps paths of a node's layer stack onto the stage's namespace, one arc at a time: the arc's
/// target (`siteRoot`, in the node's layer stack) stands for the prim the arc was authored on
/// (`targetRoot`, in the namespace of the node that holds the arc), and that node's own mapping
/// (`parent`) takes it on to the stage. Paths outside the target map to themselves, so global
/// classes and paths beside a class keep their meaning. Empty for the root layer stack.
struct Mapping {
  Path siteRoot;
  Path targetRoot;
  std::shared_ptr<const Mapping> parent;

  /// `sitePath` in the namespace of the node that holds the arc.
  Path toTarget(const Path& sitePath) const {
    Path stripped = sitePath.stripVariantSelections();
    // A path whose text does not begin with the target's text cannot lie below it, and most
    // paths mapped (global classes, paths beside the target) are told so without parsing.
    if (siteRoot.isEmpty() || !stripped.text().starts_with(siteRoot.text()) ||
        !stripped.hasPrefix(siteRoot)) {
      return stripped;
    }
    return stripped.replacePrefix(siteRoot, targetRoot);
  }

  Path toStage(const Path& sitePath) const {
    Path mapped = toTarget(sitePath);
    return parent != nullptr ? parent->toStage(mapped) : mapped;
  }
};

// The mapping of an arc authored on the node at `holderPath` whose own mapping is `holder`.
Mapping arcMapping(Path siteRoot, const Path& holderPath, const Mapping& holder) {
  return Mapping{std::move(siteRoot), holderPath.stripVariantSelections(),
                 std::make_shared<const Mapping>(holder)};
}

/// The variant sets authored at a site and its variant selections, strongest layer first.
struct VariantOpinions {
  std::vector<std::string> sets;
  std::vector<const VariantSelectionMap*> selections;
};

/// One node of a prim's composition graph: a prim-like location in a layer stack, with the arcs
/// below it in strength order.
struct Node {
  const LayerStack* stack = nullptr;
  Path path;
  LayerOffset offset;
  Mapping mapping;
  Arc arc = Arc::root;
  int depth = 0;
  /// False for a class implied at the very site it was implied from (a class beside a variant,
  /// a global class through an internal reference): the node passes the class on to the arcs
  /// above it but adds no opinions of its own, which the original site already gives.
  bool contributes = true;
  /// What the node's layer stack says about variants at the node's site, once read.
  std::optional<VariantOpinions> variants;
  /// How many of the node's variant sets were chosen.
  std::size_t variantSetsChosen = 0;
  std::vector<Node> children;
};

Node makeNode(const LayerStack* stack, Path path, LayerOffset offset = {}, Mapping mapping = {},
              Arc arc = Arc::root, int depth = 0) {
  Node node;
  node.stack = stack;
  node.path = std::move(path);
  node.offset = offset;
  node.mapping = std::move(mapping);
  node.arc = arc;
  node.depth = depth;
  return node;
}

/// One spec that holds opinions for a prim, in strength order.
struct Site {
  const StackLayer* layer;
  const Spec* spec;
  Path path;
  LayerOffset offset;
  const Mapping* mapping;
};

LayerOffset chain(const LayerOffset& outer, const LayerOffset& inner) {
  return {outer.offset + outer.scale * inner.offset, outer.scale * inner.scale};
}

bool isPrimLike(const Spec& spec) {
  return spec.type == SpecType::Prim || spec.type == SpecType::Variant ||
         spec.type == SpecType::PseudoRoot;
}

class Composer {
 public:
  Composer(AssetResolver& resolver, memory::WorkBudget& budget)
      : resolver_(resolver), budget_(budget) {}

  Stage compose(const std::string& rootIdentifier) {
    OpenedLayer root = resolver_.openLayer(rootIdentifier);  // throws when unreadable
    rootStack_ = stackFor(root);
    Stage stage;
    stage.rootLayer = root.identifier;
    if (const auto* axis = root.layer->pseudoRoot().fieldAs<Token>(fields::kUpAxis)) {
      stage.upAxis = axis->text;
    } else if (const auto* text = root.layer->pseudoRoot().fieldAs<std::string>(fields::kUpAxis)) {
      stage.upAxis = *text;
    }
    stage.metersPerUnit = root.layer->metersPerUnit();
    if (const double* start = root.layer->startTimeCode()) {
      stage.startTimeCode = *start;
    }
    startTime_ = stage.startTimeCode;
    composePrims(stage);
    stage.warnings = std::move(warnings_);
    stage.unavailableLayers = std::move(unavailable_);
    std::set<const Layer*> kept;
    for (const auto& [identifier, stack] : stacks_) {
      for (const StackLayer& layer : stack->layers) {
        if (kept.insert(layer.layer.get()).second) {
          stage.layers.push_back(layer.layer);
        }
      }
    }
    return stage;
  }

 private:
  // ---- Layer stacks ---------------------------------------------------------------------------

  const LayerStack* stackFor(const OpenedLayer& root) {
    if (const auto found = stacks_.find(root.identifier); found != stacks_.end()) {
      return found->second.get();
    }
    auto stack = std::make_unique<LayerStack>();
    std::vector<std::string> chainOfLayers;
    addToStack(*stack, root, LayerOffset{}, chainOfLayers);
    return stacks_.emplace(root.identifier, std::move(stack)).first->second.get();
  }

  void addToStack(LayerStack& stack, const OpenedLayer& opened, const LayerOffset& offset,
                  std::vector<std::string>& chainOfLayers) {
    if (stack.layers.size() >= kMaximumLayersPerStack) {
      warn("The sublayer " + opened.identifier + " was left out: its layer stack holds " +
           std::to_string(kMaximumLayersPerStack) + " layers, the most one may hold.");
      return;
    }
    if (chainOfLayers.size() >= kMaximumSublayerDepth) {
      warn("The sublayer " + opened.identifier + " was left out: sublayers nest more than " +
           std::to_string(kMaximumSublayerDepth) + " deep.");
      return;
    }
    stack.layers.push_back({opened.layer, opened.identifier, offset});
    chainOfLayers.push_back(opened.identifier);
    const Spec& pseudoRoot = opened.layer->pseudoRoot();
    const auto* subLayers = pseudoRoot.fieldAs<std::vector<std::string>>(fields::kSubLayers);
    const auto* offsets = pseudoRoot.fieldAs<std::vector<LayerOffset>>(fields::kSubLayerOffsets);
    for (std::size_t i = 0; subLayers != nullptr && i < subLayers->size(); ++i) {
      std::optional<OpenedLayer> sublayer = open(opened.identifier, (*subLayers)[i]);
      if (!sublayer) {
        continue;  // unresolvable or unreadable: open() warned
      }
      if (std::find(chainOfLayers.begin(), chainOfLayers.end(), sublayer->identifier) !=
          chainOfLayers.end()) {
        warn("The sublayer " + sublayer->identifier + " of " + opened.identifier +
             " was left out: it is among its own sublayers (a cycle).");
        continue;
      }
      LayerOffset sublayerOffset;
      if (offsets != nullptr && i < offsets->size()) {
        sublayerOffset = (*offsets)[i];
      }
      addToStack(stack, *sublayer, chain(offset, sublayerOffset), chainOfLayers);
    }
    chainOfLayers.pop_back();
  }

  // The layer `assetPath` names in the layer `anchor`; nothing, noted once for the pair with the
  // reason, when it cannot be found or read (a layer over its own decoding limit among them). A
  // load past the model's work budget fails as a whole instead.
  std::optional<OpenedLayer> open(const std::string& anchor, const std::string& assetPath) {
    if (unavailablePairs_.contains({anchor, assetPath})) {
      return std::nullopt;
    }
    std::string reason;
    if (std::optional<std::string> identifier = resolver_.resolve(anchor, assetPath)) {
      try {
        return resolver_.openLayer(*identifier);
      } catch (const RenderCancelledError&) {
        throw;
      } catch (const memory::WorkBudgetError&) {
        throw;
      } catch (const detail::UsdcReadError& error) {
        reason = withoutFullStop(error.problem());
      } catch (const UsdLoadError& error) {
        reason = withoutFullStop(error.problem());
      } catch (const Error& error) {
        reason = withoutFullStop(error.description());
      }
    } else {
      reason = resolver_.unresolvedReason(anchor, assetPath);
    }
    unavailablePairs_.emplace(anchor, assetPath);
    unavailable_.push_back({anchor, assetPath, std::move(reason)});
    return std::nullopt;
  }

  static std::string withoutFullStop(const std::string& text) {
    const std::size_t end = text.find_last_not_of(". ");
    return end == std::string::npos ? text : text.substr(0, end + 1);
  }

  // Records a warning once; past kMaximumWarnings one last sentence says more were left out.
  void warn(std::string text) {
    if (warned_.contains(text) || warned_.size() > kMaximumWarnings) {
      return;
    }
    if (warned_.size() == kMaximumWarnings) {
      warned_.insert(text);
      warnings_.push_back("Composition left out more than is listed here.");
      return;
    }
    warned_.insert(text);
    warnings_.push_back(std::move(text));
  }

  static const char* arcName(Arc arc) {
    switch (arc) {
      case Arc::inherit:
        return "inherit";
      case Arc::variant:
        return "variant";
      case Arc::reference:
        return "reference";
      case Arc::payload:
        return "payload";
      case Arc::specialize:
        return "specialize";
      case Arc::root:
        break;
    }
    return "arc";
  }

  // ---- Composition graphs ---------------------------------------------------------------------

  static bool hasSpec(const Node& node) {
    for (const StackLayer& layer : node.stack->layers) {
      if (layer.layer->spec(node.path) != nullptr) {
        return true;
      }
    }
    return false;
  }

  static bool onChain(const std::vector<const Node*>& ancestors, const LayerStack* stack,
                      const Path& path) {
    return std::any_of(ancestors.begin(), ancestors.end(), [&](const Node* node) {
      return node->stack == stack && node->path == path;
    });
  }

  template <typename T>
  std::vector<SourcedItem<T>> composedList(const Node& node, std::string_view field) const {
    std::vector<SourcedItem<T>> items;
    const auto& layers = node.stack->layers;
    for (std::size_t i = layers.size(); i-- > 0;) {
      const Spec* spec = layers[i].layer->spec(node.path);
      if (spec == nullptr) {
        continue;
      }
      if (const auto* op = spec->fieldAs<ListOp<T>>(field)) {
        applyListOp(items, *op, i);
      }
    }
    return items;
  }

  // Whether `child`, an arc of `holder` (below `ancestors`), may join the graph: it must not
  // lead back to a site on its way from the root, and the prim's graph must have room. Gives the
  // child its depth.
  bool admit(Node& child, const Node& holder, const std::vector<const Node*>& ancestors,
             const Path& stagePath, std::size_t& nodeCount) {
    const std::string target = child.path.text() + " in " + child.stack->layers.front().identifier;
    if (onChain(ancestors, child.stack, child.path) ||
        (child.stack == holder.stack && child.path == holder.path)) {
      warn(std::string("The ") + arcName(child.arc) + " to " + target +
           " was cut: it leads back to itself (a cycle of composition arcs).");
      return false;
    }
    if (nodeCount >= kMaximumNodesPerPrim) {
      warn(std::string("The ") + arcName(child.arc) + " to " + target + " on " + stagePath.text() +
           " was left out: the prim's composition reaches " + std::to_string(kMaximumNodesPerPrim) +
           " sites, the most one may have.");
      return false;
    }
    countNode(nodeCount);
    child.depth = holder.depth + 1;
    return true;
  }

  // Counts a node about to join a prim's graph, before any of its opinions or arcs are read:
  // the composition of the whole stage is charged to the model's work budget node by node, so
  // that arcs that multiply at every level are refused as soon as they pass it. Each node is a
  // cancellation point.
  void countNode(std::size_t& nodeCount) {
    checkProcessCancellation();
    budget_.charge(memory::WorkBudget::Measure::compositionNodes, 1);
    ++nodeCount;
  }

  // Adds the arcs authored at the node other than variants, each with the arcs below it.
  // Variants are chosen once the graph holds everything else (see addVariants).
  void addDirectArcs(Node& node, const Path& stagePath, std::vector<const Node*>& ancestors,
                     std::size_t& nodeCount) {
    if (node.depth >= kMaximumArcDepth) {
      if (hasArcs(node)) {
        warn("Composition arcs below " + node.path.text() + " in " +
             node.stack->layers.front().identifier + " were left out: arcs nest more than " +
             std::to_string(kMaximumArcDepth) + " deep.");
      }
      return;
    }
    std::vector<Node> arcs;
    auto add = [&](Node child) {
      if (!child.path.isEmpty() && admit(child, node, ancestors, stagePath, nodeCount)) {
        arcs.push_back(std::move(child));
      }
    };
    auto absolute = [&node](const Path& path) {
      return path.isAbsolute() ? path : path.makeAbsolute(node.path.stripVariantSelections());
    };
    for (const auto& inherit : composedList<Path>(node, fields::kInheritPaths)) {
      add(makeNode(node.stack, absolute(inherit.item), node.offset,
                   arcMapping(absolute(inherit.item), node.path, node.mapping), Arc::inherit));
    }
    for (const auto& reference : composedList<Reference>(node, fields::kReferences)) {
      addReference(node, reference.item.assetPath, reference.item.primPath,
                   reference.item.layerOffset, node.stack->layers[reference.source], Arc::reference,
                   add);
    }
    for (const auto& payload : composedList<Payload>(node, fields::kPayload)) {
      addReference(node, payload.item.assetPath, payload.item.primPath, payload.item.layerOffset,
                   node.stack->layers[payload.source], Arc::payload, add);
    }
    for (const auto& specialize : composedList<Path>(node, fields::kSpecializes)) {
      add(makeNode(node.stack, absolute(specialize.item), node.offset,
                   arcMapping(absolute(specialize.item), node.path, node.mapping),
                   Arc::specialize));
    }
    ancestors.push_back(&node);
    for (Node& arc : arcs) {
      addDirectArcs(arc, stagePath, ancestors, nodeCount);
    }
    ancestors.pop_back();
    for (Node& arc : arcs) {
      node.children.push_back(std::move(arc));
    }
    orderByStrength(node.children);
  }

  template <typename Add>
  void addReference(const Node& node, const std::string& assetPath, const Path& primPath,
                    const LayerOffset& offset, const StackLayer& authoredIn, Arc arc, Add& add) {
    const LayerStack* stack = node.stack;
    if (!assetPath.empty()) {
      std::optional<OpenedLayer> opened = open(authoredIn.identifier, assetPath);
      if (!opened) {
        return;
      }
      stack = stackFor(*opened);
    }
    Path target = primPath;
    if (target.isEmpty()) {
      const std::string defaultPrim = stack->layers.front().layer->defaultPrim();
      if (defaultPrim.empty()) {
        return;
      }
      target = Path::absoluteRoot().appendChild(defaultPrim);
    }
    if (!target.isAbsolute() || !target.isPrimPath()) {
      return;
    }
    const LayerOffset arcOffset = chain(chain(node.offset, authoredIn.offset), offset);
    add(makeNode(stack, target, arcOffset, arcMapping(target, node.path, node.mapping), arc));
  }

  // The node carried from the parent prim's graph to its child `name`, or nothing when neither
  // it nor anything below it holds opinions there.
  std::optional<Node> carry(const Node& parent, const std::string& name, const Path& stagePath,
                            std::vector<const Node*>& ancestors, std::size_t& nodeCount) {
    Node node = makeNode(parent.stack, parent.path.appendChild(name), parent.offset, parent.mapping,
                         parent.arc, parent.depth);
    node.contributes = parent.contributes;
    if (node.path.isEmpty() || nodeCount >= kMaximumNodesPerPrim) {
      return std::nullopt;
    }
    countNode(nodeCount);
    ancestors.push_back(&node);
    for (const Node& child : parent.children) {
      if (std::optional<Node> carried = carry(child, name, stagePath, ancestors, nodeCount)) {
        node.children.push_back(std::move(*carried));
      }
    }
    ancestors.pop_back();
    const bool holdsOpinions = node.contributes && hasSpec(node);
    if (holdsOpinions) {
      addDirectArcs(node, stagePath, ancestors, nodeCount);
    }
    if (!holdsOpinions && node.children.empty()) {
      return std::nullopt;
    }
    return node;
  }

  // ---- Classes implied across arcs -----------------------------------------------------------

  // A class implied into the node that holds an arc: where that node lies (child indices from
  // the graph's root) and the node to add below it.
  struct ImpliedClass {
    std::vector<std::size_t> holder;
    Node node;
  };

  // An inherit or specialize arc below a reference, payload or variant names a class in the
  // namespace of the arc's target; the node that holds the arc speaks for the same class at the
  // class path mapped through the arc (paths outside the target map to themselves, so global
  // classes keep their path). Its opinions there join the graph as a class arc of the holding
  // node, stronger than everything the arc brings, whether the arc leads to another layer or to
  // a prim of the same layer stack (an internal reference). Classes nested in the class are
  // implied below it, and from the holding node the classes are implied again into the node
  // above, up to the root. A class implied at the site it came from (a variant's, or a global
  // class's through an internal reference) adds no opinions twice but still passes upwards; a
  // class whose site the graph already holds is not added again.
  void addImpliedClasses(Node& root, const Path& stagePath, std::size_t& nodeCount) {
    bool added = false;
    for (;;) {
      std::vector<ImpliedClass> implied;
      std::vector<std::size_t> route;
      proposeImpliedClasses(root, route, implied);
      std::size_t addedThisRound = 0;
      for (ImpliedClass& candidate : implied) {
        if (nodeCount >= kMaximumNodesPerPrim) {
          break;
        }
        std::vector<const Node*> ancestors{&root};
        Node* holder = &root;
        for (const std::size_t index : candidate.holder) {
          holder = &holder->children[index];
          ancestors.push_back(holder);
        }
        const Node& proposed = candidate.node;
        const bool present =
            std::any_of(holder->children.begin(), holder->children.end(),
                        [&](const Node& child) {
                          return child.arc == proposed.arc && child.stack == proposed.stack &&
                                 child.path == proposed.path;
                        }) ||
            (proposed.contributes && containsContributing(root, proposed.stack, proposed.path));
        if (present) {
          continue;
        }
        countNode(nodeCount);
        ++addedThisRound;
        candidate.node.depth = holder->depth + 1;
        if (candidate.node.contributes) {
          addDirectArcs(candidate.node, stagePath, ancestors, nodeCount);
        }
        holder->children.push_back(std::move(candidate.node));
      }
      if (addedThisRound == 0) {
        break;
      }
      added = true;
    }
    if (added) {
      sortArcs(root);
    }
  }

  // Walks the graph below `node` (reached from the root by `route`) and proposes, for every arc
  // that is not itself a class arc, the classes below it implied into the node holding it.
  static void proposeImpliedClasses(const Node& node, std::vector<std::size_t>& route,
                                    std::vector<ImpliedClass>& implied) {
    for (std::size_t i = 0; i < node.children.size(); ++i) {
      const Node& child = node.children[i];
      if (!isClassArc(child.arc)) {
        proposeClassTree(node, route, child, child, implied);
      }
      route.push_back(i);
      proposeImpliedClasses(child, route, implied);
      route.pop_back();
    }
  }

  // Proposes the class arcs of `source` implied into `destination` (reached by `route`), each
  // class path carried over by the arc `through`; below a class already implied there, the
  // classes nested in it follow.
  static void proposeClassTree(const Node& destination, std::vector<std::size_t>& route,
                               const Node& source, const Node& through,
                               std::vector<ImpliedClass>& implied) {
    for (const Node& sourceClass : source.children) {
      if (!isClassArc(sourceClass.arc)) {
        continue;
      }
      const Path classPath = carriedOver(through, sourceClass.path);
      if (classPath.isEmpty()) {
        continue;
      }
      const auto existing = std::find_if(
          destination.children.begin(), destination.children.end(), [&](const Node& child) {
            return child.arc == sourceClass.arc && child.stack == destination.stack &&
                   child.path == classPath;
          });
      if (existing != destination.children.end()) {
        route.push_back(static_cast<std::size_t>(existing - destination.children.begin()));
        proposeClassTree(*existing, route, sourceClass, through, implied);
        route.pop_back();
        continue;
      }
      Mapping mapping{carriedOver(through, sourceClass.mapping.siteRoot),
                      carriedOver(through, sourceClass.mapping.targetRoot),
                      std::make_shared<const Mapping>(destination.mapping)};
      Node node = makeNode(destination.stack, classPath, destination.offset, std::move(mapping),
                           sourceClass.arc);
      node.contributes = destination.stack != sourceClass.stack || classPath != sourceClass.path;
      implied.push_back({route, std::move(node)});
    }
  }

  // A path of the arc's target carried into the namespace of the node holding the arc: a
  // variant keeps the path; other arcs map it through their target.
  static Path carriedOver(const Node& arc, const Path& path) {
    return arc.arc == Arc::variant ? path.stripVariantSelections() : arc.mapping.toTarget(path);
  }

  static bool isClassArc(Arc arc) { return arc == Arc::inherit || arc == Arc::specialize; }

  // Orders a node's arcs by the strength of their kinds, keeping the order within a kind.
  static void orderByStrength(std::vector<Node>& arcs) {
    const auto stronger = [](const Node& a, const Node& b) { return a.arc < b.arc; };
    if (!std::is_sorted(arcs.begin(), arcs.end(), stronger)) {
      std::stable_sort(arcs.begin(), arcs.end(), stronger);
    }
  }

  // Orders every node's arcs by strength again after implied classes were appended.
  static void sortArcs(Node& graph) {
    std::vector<Node*> pending{&graph};
    while (!pending.empty()) {
      Node* node = pending.back();
      pending.pop_back();
      orderByStrength(node->children);
      for (Node& child : node->children) {
        pending.push_back(&child);
      }
    }
  }

  // Whether a node that gives opinions stands at the site anywhere in the graph.
  static bool containsContributing(const Node& graph, const LayerStack* stack, const Path& path) {
    std::vector<const Node*> pending{&graph};
    while (!pending.empty()) {
      const Node* node = pending.back();
      pending.pop_back();
      if (node->contributes && node->stack == stack && node->path == path) {
        return true;
      }
      for (const Node& child : node->children) {
        pending.push_back(&child);
      }
    }
    return false;
  }

  // ---- Variants -------------------------------------------------------------------------------

  // Chooses the variants of the graph's variant sets, the strongest node first and each node's
  // sets in their authored order. The selection for a set is the strongest opinion about it
  // anywhere in the graph as it stands, so a selection authored in a referenced or payload layer
  // (at any depth), in a class or inside a chosen variant counts, and a stronger layer's opinion
  // overrides it; an empty selection chooses no variant. A chosen variant's arcs, and the classes
  // they imply, join the graph before the next set is chosen.
  void addVariants(Node& root, const Path& stagePath, std::size_t& nodeCount) {
    std::vector<Node*> order;
    for (bool added = true; added;) {
      added = false;
      inStrengthOrder(root, order);
      for (Node* node : order) {
        const VariantOpinions& opinions = variantOpinions(*node);
        while (!added && node->variantSetsChosen < opinions.sets.size()) {
          const std::string& set = opinions.sets[node->variantSetsChosen++];
          const std::string* selection = strongestSelection(order, set);
          if (selection != nullptr && !selection->empty()) {
            added = addVariant(root, *node, set, *selection, stagePath, nodeCount);
          }
        }
        if (added) {
          break;  // the graph changed: walk it again
        }
      }
    }
  }

  // The variant sets and selections at the node, read from its layer stack the first time.
  const VariantOpinions& variantOpinions(Node& node) const {
    if (!node.variants) {
      node.variants.emplace();
      if (node.contributes) {
        for (auto& set : composedList<std::string>(node, fields::kVariantSetNames)) {
          node.variants->sets.push_back(std::move(set.item));
        }
        for (const StackLayer& layer : node.stack->layers) {
          const Spec* spec = layer.layer->spec(node.path);
          if (const auto* map = spec != nullptr
                                    ? spec->fieldAs<VariantSelectionMap>(fields::kVariantSelection)
                                    : nullptr) {
            node.variants->selections.push_back(map);
          }
        }
      }
    }
    return *node.variants;
  }

  // The strongest selection of the set among the nodes, in strength order; null when none
  // speaks of it.
  const std::string* strongestSelection(const std::vector<Node*>& order,
                                        const std::string& set) const {
    for (Node* node : order) {
      for (const VariantSelectionMap* map : variantOpinions(*node).selections) {
        if (const auto found = map->find(set); found != map->end()) {
          return &found->second;
        }
      }
    }
    return nullptr;
  }

  // Adds the variant `selection` of `set` below `holder` with its arcs; false when the layer
  // stack defines no such variant or the arc is cut.
  bool addVariant(Node& root, Node& holder, const std::string& set, const std::string& selection,
                  const Path& stagePath, std::size_t& nodeCount) {
    if (holder.depth >= kMaximumArcDepth) {
      return false;  // addDirectArcs said so when it met the node's arcs
    }
    const Path variant = holder.path.appendVariantSelection(set, selection);
    Node child = makeNode(holder.stack, variant, holder.offset, holder.mapping, Arc::variant);
    std::vector<const Node*> ancestors;
    if (variant.isEmpty() || !hasSpec(child) || !findChain(root, &holder, ancestors) ||
        !admit(child, holder, ancestors, stagePath, nodeCount)) {
      return false;
    }
    ancestors.push_back(&holder);
    addDirectArcs(child, stagePath, ancestors, nodeCount);
    const bool bringsClasses = holdsClassArc(child);
    // Room for the variants of the holder's other sets, so that adding them moves no arcs.
    holder.children.reserve(holder.children.size() + holder.variants->sets.size() -
                            holder.variantSetsChosen + 1);
    holder.children.push_back(std::move(child));
    orderByStrength(holder.children);
    if (bringsClasses) {
      addImpliedClasses(root, stagePath, nodeCount);
    }
    return true;
  }

  // The nodes from `from` down to the parent of `target`, when `target` lies below `from`.
  static bool findChain(const Node& from, const Node* target, std::vector<const Node*>& chain) {
    if (&from == target) {
      return true;
    }
    chain.push_back(&from);
    for (const Node& child : from.children) {
      if (findChain(child, target, chain)) {
        return true;
      }
    }
    chain.pop_back();
    return false;
  }

  static bool holdsClassArc(const Node& graph) {
    return isClassArc(graph.arc) ||
           std::any_of(graph.children.begin(), graph.children.end(),
                       [](const Node& child) { return holdsClassArc(child); });
  }

  // ---- Strength order -------------------------------------------------------------------------

  // The nodes of a graph in strength order: depth first, each node's arcs in their order, with
  // everything below a specialize after all the rest.
  template <typename GraphNode>
  static void inStrengthOrder(GraphNode& root, std::vector<GraphNode*>& strong) {
    strong.clear();
    std::vector<GraphNode*> specialized;
    std::vector<std::pair<GraphNode*, bool>> pending{{&root, false}};
    while (!pending.empty()) {
      auto [node, inSpecialize] = pending.back();
      pending.pop_back();
      inSpecialize = inSpecialize || node->arc == Arc::specialize;
      (inSpecialize ? specialized : strong).push_back(node);
      for (auto child = node->children.rbegin(); child != node->children.rend(); ++child) {
        pending.push_back({&*child, inSpecialize});
      }
    }
    strong.insert(strong.end(), specialized.begin(), specialized.end());
  }

  // The sites of a graph in strength order.
  static std::vector<Site> sites(const Node& root) {
    std::vector<const Node*> order;
    inStrengthOrder(root, order);
    std::vector<Site> found;
    for (const Node* node : order) {
      if (!node->contributes) {
        continue;
      }
      for (const StackLayer& layer : node->stack->layers) {
        const Spec* spec = layer.layer->spec(node->path);
        if (spec != nullptr && isPrimLike(*spec)) {
          found.push_back(
              Site{&layer, spec, node->path, chain(node->offset, layer.offset), &node->mapping});
        }
      }
    }
    return found;
  }

  // ---- Prims ----------------------------------------------------------------------------------

  void composePrims(Stage& stage) {
    struct Pending {
      std::size_t prim;
      Node graph;
    };
    StagePrim pseudoRoot;
    pseudoRoot.path = Path::absoluteRoot();
    pseudoRoot.specifier = Specifier::Def;
    stage.prims.push_back(std::move(pseudoRoot));
    std::vector<Pending> pending;
    pending.push_back({0, makeNode(rootStack_, Path::absoluteRoot())});
    while (!pending.empty()) {
      checkProcessCancellation();
      Pending current = std::move(pending.back());
      pending.pop_back();
      const std::vector<Site> primSites = sites(current.graph);
      if (current.prim != 0) {
        resolvePrim(stage.prims[current.prim], primSites);
      }
      std::vector<Pending> children;
      for (const std::string& name : childNames(primSites)) {
        const Path stagePath = stage.prims[current.prim].path.appendChild(name);
        std::vector<const Node*> ancestors;
        std::size_t nodeCount = 0;
        std::optional<Node> graph = carry(current.graph, name, stagePath, ancestors, nodeCount);
        if (graph) {
          addImpliedClasses(*graph, stagePath, nodeCount);
          addVariants(*graph, stagePath, nodeCount);
        }
        if (!graph || stagePath.isEmpty()) {
          continue;
        }
        if (stage.prims.size() >= kMaximumPrims) {
          throw Error("the stage has more than " + std::to_string(kMaximumPrims) + " prims");
        }
        stage.prims[current.prim].children.push_back(stage.prims.size());
        stage.primIndex.emplace(stagePath.text(), stage.prims.size());
        StagePrim child;
        child.name = name;
        child.path = stagePath;
        stage.prims.push_back(std::move(child));
        children.push_back({stage.prims.size() - 1, std::move(*graph)});
      }
      for (auto child = children.rbegin(); child != children.rend(); ++child) {
        pending.push_back(std::move(*child));
      }
    }
  }

  static std::vector<std::string> childNames(const std::vector<Site>& primSites) {
    std::vector<std::string> names;
    std::set<std::string, std::less<>> seen;
    for (auto site = primSites.rbegin(); site != primSites.rend(); ++site) {
      for (std::string& name : site->spec->tokenList(fields::kPrimChildren)) {
        if (seen.insert(name).second) {
          names.push_back(std::move(name));
        }
      }
    }
    return names;
  }

  void resolvePrim(StagePrim& prim, const std::vector<Site>& primSites) const {
    bool defFound = false;
    bool activeFound = false;
    bool kindFound = false;
    std::vector<std::string> propertyNames;
    std::set<std::string, std::less<>> seen;
    for (const Site& site : primSites) {
      const Spec& spec = *site.spec;
      if (spec.type == SpecType::Prim) {
        // Any def defines the prim; else any class makes it abstract; else it stays an over
        // (a class it inherits does not make a prim defined elsewhere abstract).
        if (!defFound && spec.hasField(fields::kSpecifier) && spec.specifier() != Specifier::Over) {
          prim.specifier = spec.specifier();
          defFound = spec.specifier() == Specifier::Def;
        }
        if (prim.typeName.empty()) {
          prim.typeName = std::string(spec.typeName());
        }
      }
      if (const bool* active = spec.fieldAs<bool>(fields::kActive); active && !activeFound) {
        prim.active = *active;
        activeFound = true;
      }
      if (const auto* kind = spec.fieldAs<Token>(fields::kKind); kind && !kindFound) {
        prim.kind = kind->text;
        kindFound = true;
      }
      for (std::string& name : spec.tokenList(fields::kProperties)) {
        if (seen.insert(name).second) {
          propertyNames.push_back(std::move(name));
        }
      }
    }
    for (const std::string& name : propertyNames) {
      resolveProperty(prim, name, primSites);
    }
    // List edits apply from the weakest opinion to the strongest.
    std::vector<SourcedItem<std::int64_t>> inactive;
    for (auto site = primSites.rbegin(); site != primSites.rend(); ++site) {
      if (const auto* op = site->spec->fieldAs<Int64ListOp>(fields::kInactiveIds)) {
        applyListOp(inactive, *op, 0);
      }
    }
    for (const auto& id : inactive) {
      prim.inactiveIds.push_back(id.item);
    }
  }

  // Paths authored in a site, made absolute and mapped into the stage's namespace.
  static void mapPaths(std::vector<Path>& out, const std::vector<SourcedItem<Path>>& items,
                       const std::vector<const Site*>& sources) {
    for (const auto& [path, source] : items) {
      const Site& site = *sources[source];
      Path absolute =
          path.isAbsolute() ? path : path.makeAbsolute(site.path.stripVariantSelections());
      if (!absolute.isEmpty()) {
        out.push_back(site.mapping->toStage(absolute));
      }
    }
  }

  void resolveProperty(StagePrim& prim, const std::string& name,
                       const std::vector<Site>& primSites) const {
    std::vector<const Spec*> specs;
    std::vector<const Site*> sources;
    for (const Site& site : primSites) {
      if (const Spec* spec = site.layer->layer->spec(site.path.appendProperty(name))) {
        specs.push_back(spec);
        sources.push_back(&site);
      }
    }
    if (specs.empty()) {
      return;
    }
    auto composedPaths = [&](std::string_view field) {
      std::vector<SourcedItem<Path>> items;
      for (std::size_t i = specs.size(); i-- > 0;) {
        if (const auto* op = specs[i]->fieldAs<PathListOp>(field)) {
          applyListOp(items, *op, i);
        }
      }
      std::vector<Path> paths;
      mapPaths(paths, items, sources);
      return paths;
    };
    if (specs.front()->type == SpecType::Relationship) {
      prim.relationships[name] = composedPaths(fields::kTargetPaths);
      for (const Spec* spec : specs) {
        if (const auto* strength = spec->fieldAs<Token>("bindMaterialAs")) {
          prim.bindingStrengths[name] = strength->text;
          break;
        }
      }
      return;
    }
    if (specs.front()->type != SpecType::Attribute) {
      return;
    }
    StageAttribute attribute;
    bool elementSizeFound = false;
    for (const Spec* spec : specs) {
      if (attribute.typeName.empty()) {
        attribute.typeName = std::string(spec->typeName());
      }
      if (attribute.interpolation.empty()) {
        if (const auto* token = spec->fieldAs<Token>(fields::kInterpolation)) {
          attribute.interpolation = token->text;
        }
      }
      if (attribute.colorSpace.empty()) {
        if (const auto* token = spec->fieldAs<Token>(fields::kColorSpace)) {
          attribute.colorSpace = token->text;
        }
      }
      if (!elementSizeFound) {
        if (const auto* size = spec->fieldAs<std::int32_t>(fields::kElementSize)) {
          attribute.elementSize = *size;
          elementSizeFound = true;
        }
      }
    }
    resolveValue(attribute, specs, sources);
    attribute.connections = composedPaths(fields::kConnectionPaths);
    prim.attributes[name] = std::move(attribute);
  }

  void resolveValue(StageAttribute& attribute, const std::vector<const Spec*>& specs,
                    const std::vector<const Site*>& sources) const {
    for (std::size_t i = 0; i < specs.size(); ++i) {
      const Value* value = specs[i]->field(fields::kDefault);
      if (value == nullptr) {
        continue;
      }
      if (!value->isBlock()) {
        attribute.value = value;
        attribute.anchorLayer = sources[i]->layer->identifier;
        return;
      }
      break;  // a blocked default leaves the time samples
    }
    for (std::size_t i = 0; i < specs.size(); ++i) {
      const auto* samples = specs[i]->fieldAs<TimeSamples>(fields::kTimeSamples);
      if (samples == nullptr || samples->samples.empty()) {
        continue;
      }
      auto chosen = samples->samples.begin();
      if (startTime_) {
        const LayerOffset& offset = sources[i]->offset;
        const double layerTime =
            offset.scale != 0.0 ? (*startTime_ - offset.offset) / offset.scale : *startTime_;
        auto after = samples->samples.upper_bound(layerTime);
        if (after != samples->samples.begin()) {
          chosen = std::prev(after);
        }
      }
      if (!chosen->second.isBlock()) {
        attribute.value = &chosen->second;
        attribute.anchorLayer = sources[i]->layer->identifier;
      }
      return;
    }
  }

  // Whether any layer of the node's stack authors an arc at the node's path.
  static bool hasArcs(const Node& node) {
    for (const StackLayer& layer : node.stack->layers) {
      const Spec* spec = layer.layer->spec(node.path);
      if (spec != nullptr &&
          (spec->hasField(fields::kReferences) || spec->hasField(fields::kPayload) ||
           spec->hasField(fields::kInheritPaths) || spec->hasField(fields::kSpecializes) ||
           spec->hasField(fields::kVariantSetNames))) {
        return true;
      }
    }
    return false;
  }

  AssetResolver& resolver_;
  memory::WorkBudget& budget_;
  std::vector<std::string> warnings_;
  std::set<std::string, std::less<>> warned_;
  std::map<std::string, std::unique_ptr<LayerStack>, std::less<>> stacks_;
  const LayerStack* rootStack_ = nullptr;
  std::optional<double> startTime_;
  std::set<std::pair<std::string, std::string>> unavailablePairs_;
  std::vector<import::UnavailableFileNotice> unavailable_;
};

}  // namespace

Stage composeStage(AssetResolver& resolver, memory::WorkBudget& budget,
                   const std::string& rootIdentifier) {
  return Composer(resolver, budget).compose(rootIdentifier);
}

}  // namespace orvanel::import::usd
