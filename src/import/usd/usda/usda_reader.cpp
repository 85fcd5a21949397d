/*
 * Parses USDA text into a Layer by recursive descent over a scanner. The parser reads the header
 * and the layer's metadata, then prims with their metadata, children, variant sets and properties,
 * each written into a spec the layer creates at its path. Metadata goes by name to arcs that take
 * list edits, special forms, a table of typed fields, or an untyped value. Relative paths are made
 * absolute against the prim they appear in. Errors are raised through the scanner at the offset
 * they concern, and cancellation is checked at each prim.
 */
#include "import/usd/usda/usda_reader.h"

#include "import/usd/layer/field_names.h"
#include "import/usd/usda/usda_parse_error.h"
#include "import/usd/usda/usda_scanner.h"
#include "import/usd/usda/usda_value_reader.h"
#include "platform/process/process_cancellation.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace orvanel::import::usd {
namespace {

using detail::UsdaScanner;
using detail::UsdaValueKind;

// The list-edit keyword written before a metadata entry or property; Explicit stands for no
// keyword at all.
enum class ListOpKind { Explicit, Add, Prepend, Append, Delete, Reorder };

/// How the text writes the value of a metadata field this reader knows by name.
enum class MetadataType {
  Bool,
  Int,
  Double,
  String,
  Token,
  TokenArray,
  StringArray,
  Dictionary,
  Asset
};

// One row of the table. A key may fill a field with a different name: "doc" and "documentation"
// both fill the documentation field.
struct KnownMetadata {
  std::string_view key;    // as written in the text
  std::string_view field;  // the field it fills
  MetadataType type;
};

// Searched in order by findKnownMetadata. Keys handled earlier in readMetadataEntry (arcs,
// subLayers, variants, relocates, permission) never reach this table, and keys it does not list
// are stored untyped under their own name.
constexpr std::array kKnownMetadata = {
    KnownMetadata{"doc", fields::kDocumentation, MetadataType::String},
    KnownMetadata{"documentation", fields::kDocumentation, MetadataType::String},
    KnownMetadata{"comment", fields::kComment, MetadataType::String},
    KnownMetadata{"kind", fields::kKind, MetadataType::Token},
    KnownMetadata{"active", fields::kActive, MetadataType::Bool},
    KnownMetadata{"hidden", fields::kHidden, MetadataType::Bool},
    KnownMetadata{"instanceable", fields::kInstanceable, MetadataType::Bool},
    KnownMetadata{"customData", fields::kCustomData, MetadataType::Dictionary},
    KnownMetadata{"assetInfo", fields::kAssetInfo, MetadataType::Dictionary},
    KnownMetadata{"customLayerData", fields::kCustomLayerData, MetadataType::Dictionary},
    KnownMetadata{"expressionVariables", "expressionVariables", MetadataType::Dictionary},
    KnownMetadata{"sdrMetadata", "sdrMetadata", MetadataType::Dictionary},
    KnownMetadata{"symmetryArguments", "symmetryArguments", MetadataType::Dictionary},
    KnownMetadata{"prefixSubstitutions", "prefixSubstitutions", MetadataType::Dictionary},
    KnownMetadata{"suffixSubstitutions", "suffixSubstitutions", MetadataType::Dictionary},
    KnownMetadata{"clips", "clips", MetadataType::Dictionary},
    KnownMetadata{"displayName", fields::kDisplayName, MetadataType::String},
    KnownMetadata{"displayGroup", "displayGroup", MetadataType::String},
    KnownMetadata{"displayGroupOrder", "displayGroupOrder", MetadataType::StringArray},
    KnownMetadata{"displayUnit", "displayUnit", MetadataType::Token},
    KnownMetadata{"symmetryFunction", "symmetryFunction", MetadataType::Token},
    KnownMetadata{"defaultPrim", fields::kDefaultPrim, MetadataType::Token},
    KnownMetadata{"upAxis", fields::kUpAxis, MetadataType::Token},
    KnownMetadata{"metersPerUnit", fields::kMetersPerUnit, MetadataType::Double},
    KnownMetadata{"kilogramsPerUnit", "kilogramsPerUnit", MetadataType::Double},
    KnownMetadata{"startTimeCode", fields::kStartTimeCode, MetadataType::Double},
    KnownMetadata{"endTimeCode", fields::kEndTimeCode, MetadataType::Double},
    KnownMetadata{"timeCodesPerSecond", fields::kTimeCodesPerSecond, MetadataType::Double},
    KnownMetadata{"framesPerSecond", fields::kFramesPerSecond, MetadataType::Double},
    KnownMetadata{"framePrecision", "framePrecision", MetadataType::Int},
    KnownMetadata{"startFrame", "startFrame", MetadataType::Double},
    KnownMetadata{"endFrame", "endFrame", MetadataType::Double},
    KnownMetadata{"owner", "owner", MetadataType::String},
    KnownMetadata{"sessionOwner", "sessionOwner", MetadataType::String},
    KnownMetadata{"renderSettingsPrimPath", "renderSettingsPrimPath", MetadataType::String},
    KnownMetadata{"colorConfiguration", "colorConfiguration", MetadataType::Asset},
    KnownMetadata{"colorManagementSystem", "colorManagementSystem", MetadataType::Token},
    KnownMetadata{"interpolation", fields::kInterpolation, MetadataType::Token},
    KnownMetadata{"elementSize", fields::kElementSize, MetadataType::Int},
    KnownMetadata{"connectability", "connectability", MetadataType::Token},
    KnownMetadata{"renderType", "renderType", MetadataType::Token},
    KnownMetadata{"outputName", "outputName", MetadataType::Token},
    KnownMetadata{"colorSpace", fields::kColorSpace, MetadataType::Token},
    KnownMetadata{"allowedTokens", "allowedTokens", MetadataType::TokenArray},
    KnownMetadata{"unauthoredValuesIndex", "unauthoredValuesIndex", MetadataType::Int},
    KnownMetadata{"bindMaterialAs", "bindMaterialAs", MetadataType::Token},
};

// A linear scan that returns the first row whose key matches exactly, or nullptr when none does.
const KnownMetadata* findKnownMetadata(std::string_view key) {
  for (const KnownMetadata& known : kKnownMetadata) {
    if (known.key == key) {
      return &known;
    }
  }
  return nullptr;
}

// Wraps text in double quotes, as written, for error messages.
std::string quote(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

// Merges one list-edit entry into the field's existing list op. An earlier op of the same item
// type is taken up, and only the slot of this keyword is replaced. So "prepend references = @a@"
// followed by "append references = @b@" keeps both entries. A second prepend replaces the first,
// and an explicit entry clears every earlier slot. A field holding any other value type starts
// from an empty op.
template <typename T>
void applyListOp(Spec& spec, std::string_view field, ListOpKind op, std::vector<T> items) {
  ListOp<T> listOp;
  if (const auto found = spec.fields.find(field); found != spec.fields.end()) {
    if (ListOp<T>* existing = found->second.getIf<ListOp<T>>()) {
      listOp = std::move(*existing);
    }
  }
  switch (op) {
    case ListOpKind::Explicit:
      listOp = ListOp<T>{};
      listOp.isExplicit = true;
      listOp.explicitItems = std::move(items);
      break;
    case ListOpKind::Add:
      listOp.addedItems = std::move(items);
      break;
    case ListOpKind::Prepend:
      listOp.prependedItems = std::move(items);
      break;
    case ListOpKind::Append:
      listOp.appendedItems = std::move(items);
      break;
    case ListOpKind::Delete:
      listOp.deletedItems = std::move(items);
      break;
    case ListOpKind::Reorder:
      listOp.orderedItems = std::move(items);
      break;
  }
  spec.setField(field, std::move(listOp));
}

/// Reads USDA text into a layer by recursive descent; the scanner bounds the nesting.
class UsdaParser {
 public:
  // The scanner keeps the text and identifier for its error messages, and the layer is named by
  // the identifier.
  UsdaParser(std::string_view text, std::string_view identifier)
      : s_(text, identifier), layer_(std::string(identifier)) {}

  // The parser is used once: the header must come first, then optional layer metadata, then
  // top-level statements, each optionally followed by semicolons.
  Layer run() {
    readHeader();
    if (s_.peek() == '(') {
      // Layer metadata is anchored at the absolute root, so relative paths in it resolve from "/".
      readMetadata(layer_.pseudoRoot(), Path::absoluteRoot());
    }
    while (!s_.atEnd()) {
      if (peekSpecifier()) {
        readPrim(Path::absoluteRoot());
      } else if (s_.tryKeyword("reorder")) {
        if (!s_.tryKeyword("rootPrims")) {
          s_.fail("expected \"rootPrims\" after \"reorder\" at the top level");
        }
        s_.expect('=', "after \"reorder rootPrims\"");
        // The root prim order is stored on the pseudo-root under the same field that "reorder
        // nameChildren" fills on prims.
        layer_.pseudoRoot().setField(fields::kPrimOrder, readNameList());
      } else {
        s_.fail("expected a prim (def, over or class)");
      }
      skipSeparators();
    }
    // The layer is moved out, so the parser cannot produce it a second time.
    return std::move(layer_);
  }

 private:
  void readHeader() {
    // Checks the raw first line and then moves the scanner past it. "#usda 1.0" passes. "#usda1.0"
    // fails because the magic must be followed by a space or tab, or end the text. "#usda 2.0" and
    // "#usda 10" fail the version test.
    const std::string_view text = s_.text();
    constexpr std::string_view kMagic = "#usda";
    if (text.substr(0, kMagic.size()) != kMagic ||
        (text.size() > kMagic.size() && text[kMagic.size()] != ' ' &&
         text[kMagic.size()] != '\t')) {
      s_.failAt(0, "the text does not start with \"#usda 1.0\"");
    }
    std::size_t end = text.find('\n');
    // The header runs to the first newline, or to the end of the text when there is none.
    end = end == std::string_view::npos ? text.size() : end;
    std::string_view version = text.substr(kMagic.size(), end - kMagic.size());
    while (!version.empty() && (version.front() == ' ' || version.front() == '\t')) {
      version.remove_prefix(1);
    }
    // Only the first character of the version is checked, plus the one after it: "1", "1.0" and
    // "1\r" pass, and anything after them on the line is ignored.
    const bool versionOne = !version.empty() && version.front() == '1' &&
                            (version.size() == 1 || version[1] == '.' || version[1] == ' ' ||
                             version[1] == '\t' || version[1] == '\r');
    if (!versionOne) {
      s_.failAt(kMagic.size() + 1, "the USDA version is not 1.x");
    }
    // The scanner resumes at the newline itself, or at the end of the text.
    s_.setOffset(end);
  }

  void skipSeparators() {
    // Any number of semicolons, including none, may follow a statement.
    while (s_.tryConsume(';')) {
    }
  }

  bool peekSpecifier() {
    // Only peeks, so readPrim consumes the specifier keyword itself.
    return s_.peekKeyword("def") || s_.peekKeyword("over") || s_.peekKeyword("class");
  }

  ListOpKind readListOpKeyword() {
    // Keywords are tried in table order. When none matches nothing is consumed and the entry is
    // explicit; for example, "prepend references" gives Prepend.
    static constexpr std::array<std::pair<std::string_view, ListOpKind>, 5> kKeywords = {{
        {"add", ListOpKind::Add},
        {"prepend", ListOpKind::Prepend},
        {"append", ListOpKind::Append},
        {"delete", ListOpKind::Delete},
        {"reorder", ListOpKind::Reorder},
    }};
    for (const auto& [word, kind] : kKeywords) {
      if (s_.tryKeyword(word)) {
        return kind;
      }
    }
    return ListOpKind::Explicit;
  }

  /// Items of a list-op value: None (no items), one item, or [item, ...].
  template <typename T, typename ReadItem>
  std::vector<T> readListItems(ReadItem readItem) {
    // "None" gives an empty list, so "references = None" becomes an explicit empty list. A bare
    // item gives a list of one. A bracketed list may end with a trailing comma, since "]" is
    // checked again after each comma, and each item is counted against the scanner's limits.
    std::vector<T> items;
    if (s_.tryKeyword("None")) {
      return items;
    }
    if (!s_.tryConsume('[')) {
      items.push_back(readItem());
      return items;
    }
    while (!s_.tryConsume(']')) {
      s_.countItem();
      items.push_back(readItem());
      if (!s_.tryConsume(',')) {
        s_.expect(']', "to close a list");
        break;
      }
    }
    return items;
  }

  std::vector<Token> readNameList() {
    // Names in a reorder list are quoted strings.
    return readListItems<Token>([&] { return Token{s_.readString("a name")}; });
  }

  /// A path made absolute against the prim it is written in (variant selections dropped).
  Path readAnchoredPath(const Path& anchor) {
    // The offset is taken before the path is read, so the error points at the start of the written
    // path.
    const std::size_t offset = s_.tokenOffset();
    const Path path = s_.readPathReference();
    if (path.isEmpty() || path.isAbsolute()) {
      return path;
    }
    const Path absolute = path.makeAbsolute(anchor.stripVariantSelections());
    // An empty result means the relative path climbed above the root.
    if (absolute.isEmpty()) {
      s_.failAt(offset, "the relative path " + quote(path.text()) + " leaves the root");
    }
    return absolute;
  }

  Token readTokenText(std::string_view what) {
    // A token may be written either quoted or as a bare identifier; both are stored as the same
    // Token.
    if (s_.peekString()) {
      return Token{s_.readString(what)};
    }
    return Token{std::string(s_.readIdentifier(what))};
  }

  void readLayerOffset(LayerOffset& offset, Dictionary* customData) {
    // Entries may come in any order and may repeat, with the later one winning. customData is
    // accepted only where the caller passes a dictionary, which references do and sublayers do
    // not. Any other key fails at the key's offset.
    s_.expect('(', "to open a layer offset");
    while (!s_.tryConsume(')')) {
      const std::size_t keyOffset = s_.tokenOffset();
      const std::string_view key = s_.readIdentifier("\"offset\" or \"scale\"");
      s_.expect('=', "after " + quote(key));
      if (key == "offset") {
        offset.offset = s_.readDouble("the layer offset");
      } else if (key == "scale") {
        offset.scale = s_.readDouble("the layer scale");
      } else if (key == "customData" && customData != nullptr) {
        *customData = detail::readDictionary(s_);
      } else {
        s_.failAt(keyOffset, "unknown layer offset field " + quote(key));
      }
      skipSeparators();
    }
  }

  Reference readReference(const Path& anchor) {
    Reference reference;
    // An external reference keeps its prim path as written. An internal reference "<path>" is
    // anchored to the prim, because it names a prim in the same layer.
    if (s_.peek() == '@') {
      reference.assetPath = s_.readAssetPath();
      if (s_.peek() == '<') {
        reference.primPath = s_.readPathReference();
      }
    } else if (s_.peek() == '<') {
      reference.primPath = readAnchoredPath(anchor);
    } else {
      s_.fail("expected a reference (@asset@ or <path>)");
    }
    if (s_.peek() == '(') {
      // References may carry customData in their offset block; readPayload rejects it afterwards.
      readLayerOffset(reference.layerOffset, &reference.customData);
    }
    return reference;
  }

  Payload readPayload(const Path& anchor) {
    // Payloads share the reference grammar. "@a.usda@ (customData = {…})" is read in full and then
    // rejected.
    const Reference reference = readReference(anchor);
    if (!reference.customData.empty()) {
      s_.fail("a payload has no customData");
    }
    return Payload{reference.assetPath, reference.primPath, reference.layerOffset};
  }

  void readSubLayers(Spec& spec) {
    // Each asset path gets an offset, the default when none is written, so index i of one list
    // matches index i of the other. Both fields are replaced rather than merged with earlier
    // entries.
    std::vector<std::string> layers;
    std::vector<LayerOffset> offsets;
    // Unlike list-op values, subLayers must be bracketed; neither "None" nor a bare path is
    // accepted.
    s_.expect('[', "to open the subLayers list");
    while (!s_.tryConsume(']')) {
      s_.countItem();
      layers.push_back(s_.readAssetPath());
      LayerOffset offset;
      if (s_.peek() == '(') {
        readLayerOffset(offset, nullptr);
      }
      offsets.push_back(offset);
      if (!s_.tryConsume(',')) {
        s_.expect(']', "to close the subLayers list");
        break;
      }
    }
    spec.setField(fields::kSubLayers, std::move(layers));
    spec.setField(fields::kSubLayerOffsets, std::move(offsets));
  }

  Value readKnownMetadata(MetadataType type, std::string_view key) {
    switch (type) {
      case MetadataType::Bool:
        return detail::readTypedValue(s_, UsdaValueKind::Bool, false, key);
      case MetadataType::Int:
        return detail::readTypedValue(s_, UsdaValueKind::Int, false, key);
      case MetadataType::Double:
        return detail::readTypedValue(s_, UsdaValueKind::Double, false, key);
      case MetadataType::String:
        return detail::readTypedValue(s_, UsdaValueKind::String, false, key);
      case MetadataType::Asset:
        return detail::readTypedValue(s_, UsdaValueKind::Asset, false, key);
      case MetadataType::Token:
        // For tokens, "None" is stored as a value block instead of a token.
        if (s_.tryKeyword("None")) {
          return ValueBlock{};
        }
        return readTokenText(key);
      case MetadataType::TokenArray:
        // The two array types read a bracketed list through the value reader; every other type
        // reads a single value.
        return detail::readTypedValue(s_, UsdaValueKind::Token, true, key);
      case MetadataType::StringArray:
        return detail::readTypedValue(s_, UsdaValueKind::String, true, key);
      case MetadataType::Dictionary:
        // For dictionaries, "None" is likewise a block.
        if (s_.tryKeyword("None")) {
          return ValueBlock{};
        }
        return detail::readDictionary(s_);
    }
    return {};
  }

  /// ( entry; entry ... ) after a layer header, prim, variant or property.
  void readMetadata(Spec& spec, const Path& anchor) {
    // A metadata block counts as one nesting level against the scanner's depth limit, as prims and
    // variant sets do.
    const UsdaScanner::DepthGuard depth(s_);
    s_.expect('(', "to open metadata");
    while (!s_.tryConsume(')')) {
      // An unclosed block is reported here at the end of the text, rather than by a later read.
      if (s_.atEnd()) {
        s_.fail("metadata opened with \"(\" is not closed with \")\"");
      }
      s_.countItem();
      readMetadataEntry(spec, anchor);
      skipSeparators();
    }
  }

  void readMetadataEntry(Spec& spec, const Path& anchor) {
    if (s_.peekString()) {
      // A bare string in metadata is the spec's comment; a later one replaces an earlier one.
      spec.setField(fields::kComment, s_.readString("a comment"));
      return;
    }
    const ListOpKind op = readListOpKeyword();
    const std::size_t keyOffset = s_.tokenOffset();
    const std::string key(s_.readIdentifier("a metadata name"));
    s_.expect('=', "after the metadata name " + quote(key));

    // Keys that take list edits are dispatched first. After them, any other key with a list-edit
    // keyword is an error: "prepend kind = …" fails at "kind".
    if (key == "references") {
      applyListOp(spec, fields::kReferences, op,
                  readListItems<Reference>([&] { return readReference(anchor); }));
    } else if (key == "payload") {
      applyListOp(spec, fields::kPayload, op,
                  readListItems<Payload>([&] { return readPayload(anchor); }));
    } else if (key == "inherits" || key == "specializes") {
      // Inherits and specializes share one path grammar and differ only in the field they fill.
      applyListOp(spec, key == "inherits" ? fields::kInheritPaths : fields::kSpecializes, op,
                  readListItems<Path>([&] { return readAnchoredPath(anchor); }));
    } else if (key == "variantSets") {
      applyListOp(spec, fields::kVariantSetNames, op,
                  readListItems<std::string>([&] { return s_.readString("a variant set name"); }));
    } else if (key == "apiSchemas") {
      applyListOp(spec, fields::kApiSchemas, op,
                  readListItems<Token>([&] { return Token{s_.readString("an API schema name")}; }));
    } else if (key == "inactiveIds") {
      applyListOp(spec, fields::kInactiveIds, op,
                  readListItems<std::int64_t>([&] { return s_.readInt64("an instance id"); }));
    } else if (op != ListOpKind::Explicit) {
      s_.failAt(keyOffset, "the metadata " + quote(key) + " is not a list that can be edited");
    } else if (key == "subLayers") {
      readSubLayers(spec);
    } else if (key == "variants") {
      readVariantSelections(spec);
    } else if (key == "relocates") {
      readRelocates(spec, anchor);
    } else if (key == "permission") {
      const std::size_t offset = s_.tokenOffset();
      const std::string_view word = s_.readIdentifier("public or private");
      if (word != "public" && word != "private") {
        s_.failAt(offset, "the permission must be public or private");
      }
      spec.setField(fields::kPermission,
                    word == "public" ? Permission::Public : Permission::Private);
    } else if (const KnownMetadata* known = findKnownMetadata(key)) {
      // Typed known metadata replaces the field's earlier value rather than merging with it.
      spec.setField(known->field, readKnownMetadata(known->type, key));
    } else {
      // Unknown metadata is kept under its own name with whatever type the untyped reader infers.
      spec.setField(key, detail::readUntypedValue(s_));
    }
  }

  void readVariantSelections(Spec& spec) {
    // The error offset is the start of the dictionary, because the offsets of individual entries
    // are not kept.
    const std::size_t offset = s_.tokenOffset();
    VariantSelectionMap selections;
    // Repeated "variants" entries merge into one map: a later entry overrides only the sets it
    // names.
    if (const auto* existing = spec.fieldAs<VariantSelectionMap>(fields::kVariantSelection)) {
      selections = *existing;
    }
    for (auto& [set, value] : detail::readDictionary(s_)) {
      const std::string* selection = value.getIf<std::string>();
      if (selection == nullptr) {
        s_.failAt(offset, "the variant selection of " + quote(set) + " is not a string");
      }
      selections.insert_or_assign(set, *selection);
    }
    spec.setField(fields::kVariantSelection, std::move(selections));
  }

  void readRelocates(Spec& spec, const Path& anchor) {
    // Relocates read as "{ <source> : <target>, … }", with both paths anchored to the prim and a
    // trailing comma allowed. A later relocates entry replaces an earlier one.
    const UsdaScanner::DepthGuard depth(s_);
    Relocates relocates;
    s_.expect('{', "to open the relocates");
    while (!s_.tryConsume('}')) {
      s_.countItem();
      Path source = readAnchoredPath(anchor);
      s_.expect(':', "between the two paths of a relocation");
      Path target = readAnchoredPath(anchor);
      relocates.emplace_back(std::move(source), std::move(target));
      if (!s_.tryConsume(',')) {
        s_.expect('}', "to close the relocates");
        break;
      }
    }
    spec.setField(fields::kRelocates, std::move(relocates));
  }

  /// def|over|class [Type] "name" [(metadata)] { contents }
  void readPrim(const Path& parent) {
    // Each prim checks for cancellation and counts against the scanner's depth and item limits
    // before anything is read.
    checkProcessCancellation();
    const UsdaScanner::DepthGuard depth(s_);
    s_.countItem();
    // The caller has peeked a specifier, so exactly one of the three keywords is present; "def" is
    // consumed last and gives the default.
    Specifier specifier = Specifier::Def;
    if (s_.tryKeyword("over")) {
      specifier = Specifier::Over;
    } else if (s_.tryKeyword("class")) {
      specifier = Specifier::Class;
    } else {
      s_.tryKeyword("def");
    }
    std::string typeName;
    // The type is optional: an identifier here is the type, because the prim name must be a quoted
    // string.
    if (s_.peekIdentifier()) {
      typeName = s_.readIdentifier("a prim type");
      while (s_.tryConsume('.')) {
        // Dotted schema names ("Namespace.Type") keep their dots.
        typeName += "." + std::string(s_.readIdentifier("a prim type after \".\""));
      }
    }
    const std::size_t nameOffset = s_.tokenOffset();
    const std::string name = s_.readString("the prim name");
    if (!isValidPrimName(name)) {
      s_.failAt(nameOffset, "the prim name " + quote(name) + " is not a valid identifier");
    }
    const Path path = parent.appendChild(name);
    // A second definition of the same path in one layer is an error, even when the specifier
    // differs.
    if (layer_.spec(path) != nullptr) {
      s_.failAt(nameOffset, "the prim " + quote(path.text()) + " is defined twice");
    }
    Spec* spec = layer_.createPrim(parent, name, specifier, typeName);
    // createPrim returning null means the layer refuses the placement.
    if (spec == nullptr) {
      s_.failAt(nameOffset, "the prim " + quote(name) + " cannot be placed here");
    }
    if (s_.peek() == '(') {
      // Metadata is anchored at the prim's own path, so relative arcs such as "<../Mat>" resolve
      // from the prim.
      readMetadata(*spec, path);
    }
    s_.expect('{', "to open the prim " + quote(name));
    readPrimContents(path);
  }

  /// Children, properties and variant sets up to the closing "}".
  void readPrimContents(const Path& path) {
    // Statements are tried in this order: a prim specifier, "variantSet", a reorder statement, and
    // otherwise a property. readProperty's errors therefore cover any other text.
    while (!s_.tryConsume('}')) {
      checkProcessCancellation();
      if (s_.atEnd()) {
        s_.fail("the prim " + quote(path.text()) + " is not closed with \"}\"");
      }
      if (peekSpecifier()) {
        readPrim(path);
      } else if (s_.tryKeyword("variantSet")) {
        readVariantSet(path);
      } else if (!readReorderStatement(path)) {
        readProperty(path);
      }
      skipSeparators();
    }
  }

  /// reorder nameChildren = [...] or reorder properties = [...]; false (nothing consumed) for
  /// anything else.
  bool readReorderStatement(const Path& path) {
    // The offset is kept so that the scanner can be rewound.
    const std::size_t start = s_.tokenOffset();
    if (!s_.tryKeyword("reorder")) {
      return false;
    }
    std::string_view field;
    if (s_.tryKeyword("nameChildren")) {
      field = fields::kPrimOrder;
    } else if (s_.tryKeyword("properties")) {
      field = fields::kPropertyOrder;
    } else {
      // Rewinding leaves "reorder" for readProperty to read as a list-edit keyword, as in "reorder
      // rel targets = […]".
      s_.setOffset(start);
      return false;
    }
    s_.expect('=', "after the reorder statement");
    // The prim or variant was created before its contents are read, so spec(path) finds it.
    layer_.spec(path)->setField(field, readNameList());
    return true;
  }

  /// variantSet "name" = { "variant" [(metadata)] { contents } ... }
  void readVariantSet(const Path& path) {
    // A variant set is one nesting level; each of its variants is then read like a prim body
    // inside it.
    const UsdaScanner::DepthGuard depth(s_);
    const std::size_t setOffset = s_.tokenOffset();
    const std::string set = s_.readString("the variant set name");
    if (!isValidVariantSetName(set)) {
      s_.failAt(setOffset, "the variant set name " + quote(set) + " is not a valid identifier");
    }
    s_.expect('=', "after the variant set name " + quote(set));
    s_.expect('{', "to open the variant set " + quote(set));
    // The set spec is created before its variants, so createVariant finds it.
    if (layer_.createVariantSet(path, set) == nullptr) {
      s_.failAt(setOffset, "the variant set " + quote(set) + " cannot be placed here");
    }
    while (!s_.tryConsume('}')) {
      s_.countItem();
      const std::size_t variantOffset = s_.tokenOffset();
      const std::string variant = s_.readString("a variant name");
      // An empty variant name is rejected here before the name check is applied.
      if (variant.empty() || !isValidVariantName(variant)) {
        s_.failAt(variantOffset, "the variant name " + quote(variant) + " is not valid");
      }
      // For set "shape" and variant "round" under /A this gives /A{shape=round}, which is the key
      // for the duplicate check and the anchor for the variant's contents.
      const Path variantPath = path.appendVariantSelection(set, variant);
      if (layer_.spec(variantPath) != nullptr) {
        s_.failAt(variantOffset, "the variant " + quote(variant) + " is defined twice");
      }
      Spec* spec = layer_.createVariant(path, set, variant);
      if (spec == nullptr) {
        s_.failAt(variantOffset, "the variant " + quote(variant) + " cannot be placed here");
      }
      // Every variant spec is stored with the Over specifier.
      spec->setField(fields::kSpecifier, Specifier::Over);
      if (s_.peek() == '(') {
        readMetadata(*spec, variantPath);
      }
      s_.expect('{', "to open the variant " + quote(variant));
      readPrimContents(variantPath);
      skipSeparators();
    }
  }

  Spec& propertySpec(const Path& prim, std::string_view name, std::size_t nameOffset,
                     SpecType type) {
    // The name is checked first, so a null from createProperty can only mean the property already
    // exists with the other kind.
    if (!isValidPropertyName(name)) {
      s_.failAt(nameOffset, "the property name " + quote(name) + " is not valid");
    }
    Spec* spec = layer_.createProperty(prim, name, type);
    if (spec == nullptr) {
      s_.failAt(nameOffset, "the property " + quote(name) +
                                " is declared both as an attribute and as a relationship");
    }
    return *spec;
  }

  /// [list op] [custom] [uniform|varying|config] (rel | type[[]]) name ...
  void readProperty(const Path& prim) {
    s_.countItem();
    const std::size_t start = s_.tokenOffset();
    // For example, "prepend uniform float3[] x.connect = </M.out>" is read as the list op, the
    // qualifier, the type, the array mark and the name, and then the suffix.
    const ListOpKind op = readListOpKeyword();
    bool custom = false;
    std::optional<Variability> variability;
    // Qualifiers may come in any order and may repeat. "config" counts as uniform, and the last
    // variability written wins.
    while (true) {
      if (s_.tryKeyword("custom")) {
        custom = true;
      } else if (s_.tryKeyword("uniform") || s_.tryKeyword("config")) {
        variability = Variability::Uniform;
      } else if (s_.tryKeyword("varying")) {
        variability = Variability::Varying;
      } else {
        break;
      }
    }
    // A relationship carries the list op and qualifiers already read.
    if (s_.tryKeyword("rel")) {
      readRelationship(prim, op, custom, variability);
      return;
    }
    if (!s_.peekIdentifier()) {
      s_.failAt(start, "expected a prim, a property or a variant set");
    }
    const std::size_t typeOffset = s_.tokenOffset();
    const std::string typeName(s_.readIdentifier("a value type"));
    const std::optional<UsdaValueKind> kind = detail::findValueKind(typeName);
    // Dictionary is a known value kind, but it is not accepted as an attribute's type.
    if (!kind || *kind == UsdaValueKind::Dictionary) {
      s_.failAt(typeOffset, "unknown value type " + quote(typeName));
    }
    bool isArray = false;
    if (s_.tryConsume('[')) {
      s_.expect(']', "after \"[\" in the array type " + quote(typeName + "[]"));
      isArray = true;
    }
    // For example "float3" with brackets becomes "float3[]", which is both the stored type name
    // and the name given in value errors.
    const std::string fullType = isArray ? typeName + "[]" : typeName;
    const std::size_t nameOffset = s_.tokenOffset();
    const std::string name(s_.readNamespacedName("the attribute name"));
    Spec& spec = propertySpec(prim, name, nameOffset, SpecType::Attribute);
    spec.setField(fields::kTypeName, Token{fullType});
    if (custom) {
      spec.setField(fields::kCustom, true);
    }
    if (variability) {
      spec.setField(fields::kVariability, *variability);
    }

    const std::size_t suffixOffset = s_.tokenOffset();
    if (s_.tryConsume('.')) {
      const std::string_view suffix = s_.readIdentifier("connect or timeSamples after \".\"");
      if (suffix == "connect") {
        s_.expect('=', "after " + quote(name + ".connect"));
        // Connections are the only attribute value that takes list edits; they are anchored to the
        // prim.
        applyListOp(spec, fields::kConnectionPaths, op,
                    readListItems<Path>([&] { return readAnchoredPath(prim); }));
      } else if (suffix == "timeSamples" && op == ListOpKind::Explicit) {
        s_.expect('=', "after " + quote(name + ".timeSamples"));
        spec.setField(fields::kTimeSamples, readTimeSamples([&] {
                        return detail::readTypedValue(s_, *kind, isArray, fullType);
                      }));
      } else if (suffix == "default" && op == ListOpKind::Explicit) {
        s_.expect('=', "after " + quote(name + ".default"));
        spec.setField(fields::kDefault, detail::readTypedValue(s_, *kind, isArray, fullType));
      } else {
        s_.failAt(suffixOffset, "unsupported attribute suffix " + quote("." + std::string(suffix)));
      }
    } else if (op != ListOpKind::Explicit) {
      s_.failAt(start, "only connections of an attribute can be list-edited");
    } else if (s_.tryConsume('=')) {
      spec.setField(fields::kDefault, detail::readTypedValue(s_, *kind, isArray, fullType));
    }
    if (s_.peek() == '(') {
      // Property metadata is anchored at the prim, not at the property.
      readMetadata(spec, prim);
    }
  }

  // Times are doubles, and a time written twice keeps its last value. A trailing comma is allowed,
  // and the block is one nesting level.
  template <typename ReadValue>
  TimeSamples readTimeSamples(ReadValue readValue) {
    const UsdaScanner::DepthGuard depth(s_);
    TimeSamples samples;
    s_.expect('{', "to open the time samples");
    while (!s_.tryConsume('}')) {
      s_.countItem();
      const double time = s_.readDouble("a time sample's time");
      s_.expect(':', "after the time of a time sample");
      samples.samples.insert_or_assign(time, readValue());
      if (!s_.tryConsume(',')) {
        s_.expect('}', "to close the time samples");
        break;
      }
    }
    return samples;
  }

  // A bare "rel x" declares the relationship without targets. Unlike an attribute, ".default"
  // accepts a list-edit keyword, and time samples may be None, which is stored as a block.
  void readRelationship(const Path& prim, ListOpKind op, bool custom,
                        std::optional<Variability> variability) {
    const std::size_t nameOffset = s_.tokenOffset();
    const std::string name(s_.readNamespacedName("the relationship name"));
    Spec& spec = propertySpec(prim, name, nameOffset, SpecType::Relationship);
    if (custom) {
      spec.setField(fields::kCustom, true);
    }
    if (variability) {
      spec.setField(fields::kVariability, *variability);
    }
    const std::size_t suffixOffset = s_.tokenOffset();
    bool hasValue = false;
    if (s_.tryConsume('.')) {
      const std::string_view suffix = s_.readIdentifier("default or timeSamples after \".\"");
      if (suffix == "timeSamples" && op == ListOpKind::Explicit) {
        s_.expect('=', "after " + quote(name + ".timeSamples"));
        spec.setField(fields::kTimeSamples, readTimeSamples([&]() -> Value {
                        if (s_.tryKeyword("None")) {
                          return ValueBlock{};
                        }
                        return readAnchoredPath(prim);
                      }));
      } else if (suffix == "default") {
        s_.expect('=', "after " + quote(name + ".default"));
        hasValue = true;
      } else {
        s_.failAt(suffixOffset,
                  "unsupported relationship suffix " + quote("." + std::string(suffix)));
      }
    } else if (s_.tryConsume('=')) {
      hasValue = true;
    } else if (op != ListOpKind::Explicit) {
      s_.fail("expected \"=\" and targets after the relationship " + quote(name));
    }
    if (hasValue) {
      applyListOp(spec, fields::kTargetPaths, op,
                  readListItems<Path>([&] { return readAnchoredPath(prim); }));
    }
    if (s_.peek() == '(') {
      readMetadata(spec, prim);
    }
  }

  // The scanner owns the position in the text and enforces the nesting and item limits.
  UsdaScanner s_;
  // The layer being built, which run() moves out at the end.
  Layer layer_;
};

}  // namespace

Layer readUsdaLayer(std::string_view text, std::string_view identifier) {
  if (text.size() > kMaxUsdaTextBytes) {
    throw detail::UsdaParseError(std::string(identifier), 1, 1,
                                 "the text is larger than the " +
                                     std::to_string(kMaxUsdaTextBytes >> 20) +
                                     " MiB a USDA layer may have");
  }
  return UsdaParser(text, identifier).run();
}

}  // namespace orvanel::import::usd
