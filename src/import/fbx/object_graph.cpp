/*
 * Indexes an FBX document's Definitions, GlobalSettings, Objects and Connections sections.
 * Property templates from Definitions are grouped by object type. Each object's Properties70 block
 * becomes a PropertySet whose lookups fall back to the template chosen for it, so the typed
 * getters yield the template's value when the object sets none. Objects keep document order and
 * get element ids counted from 1. They are found by FBX id through a map to their position.
 * Connections are indexed both by source and by destination, so the graph can be walked in either
 * direction.
 */
#include "import/fbx/object_graph.h"

#include <algorithm>
#include <cctype>

namespace orvanel::import::fbx::detail {

namespace {

// A shared empty list, returned by reference for ids with no connections, so the getters never
// allocate.
const std::vector<Connection> kNoConnections;

// Case-insensitive byte comparison. Bytes pass through unsigned char because std::tolower on a
// negative char is undefined.
bool equalIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

// The object's own value wins. Otherwise the fallback chain is searched, which may go further. The
// templates built in this file have no fallback of their own.
const Property* PropertySet::find(std::string_view name) const {
  if (const Property* property = findOwn(name)) {
    return property;
  }
  return fallback_ ? fallback_->find(name) : nullptr;
}

const Property* PropertySet::findOwn(std::string_view name) const {
  const auto it = own_.find(name);
  return it == own_.end() ? nullptr : &it->second;
}

// Only the first value is read. The fallback is returned when the property is missing, empty or
// not numeric.
double PropertySet::number(std::string_view name, double fallback) const {
  const Property* property = find(name);
  if (!property || property->values.empty() || !property->values.front().isNumber()) {
    return fallback;
  }
  return property->values.front().asReal();
}

std::int64_t PropertySet::integer(std::string_view name, std::int64_t fallback) const {
  const Property* property = find(name);
  if (!property || property->values.empty() || !property->values.front().isNumber()) {
    return fallback;
  }
  return property->values.front().asInteger();
}

// All of the first three values must be numbers. For example, values (1, "a", 3) give the whole
// fallback, not a partial vector.
glm::dvec3 PropertySet::vector(std::string_view name, glm::dvec3 fallback) const {
  const Property* property = find(name);
  if (!property || property->values.size() < 3) {
    return fallback;
  }
  for (int i = 0; i < 3; ++i) {
    if (!property->values[i].isNumber()) {
      return fallback;
    }
  }
  return {property->values[0].asReal(), property->values[1].asReal(), property->values[2].asReal()};
}

std::string PropertySet::text(std::string_view name) const {
  const Property* property = find(name);
  if (!property || property->values.empty() || !property->values.front().isText()) {
    return {};
  }
  return property->values.front().text;
}

// Each "P" entry holds the name, the type, two further fields not read here, then the values.
// Entries with fewer than four fields or a non-text name are skipped. A repeated name keeps its
// last entry.
std::map<std::string, Property, std::less<>> readProperties(const Record* block) {
  std::map<std::string, Property, std::less<>> properties;
  if (!block) {
    return properties;
  }
  for (const Record& entry : block->children) {
    if (entry.name != "P" || entry.values.size() < 4 || !entry.values[0].isText()) {
      continue;
    }
    Property property;
    property.type = entry.values[1].isText() ? entry.values[1].text : std::string();
    property.values.assign(entry.values.begin() + 4, entry.values.end());
    properties.insert_or_assign(entry.values[0].text, std::move(property));
  }
  return properties;
}

// A binary name keeps the part before its two-byte separator. An ASCII name keeps the part after
// "::", so "Model::Cube" gives "Cube".
std::string objectName(const std::string& raw) {
  const std::size_t binarySeparator = raw.find(std::string_view("\x00\x01", 2));
  if (binarySeparator != std::string::npos) {
    return raw.substr(0, binarySeparator);
  }
  const std::size_t asciiSeparator = raw.find("::");
  if (asciiSeparator != std::string::npos) {
    return raw.substr(asciiSeparator + 2);
  }
  return raw;
}

// Definitions are read before Objects because templateFor consults templates_ while the objects
// are built.
ObjectGraph::ObjectGraph(const Record& document) {
  if (const Record* definitions = document.child("Definitions")) {
    for (const Record& objectType : definitions->children) {
      if (objectType.name != "ObjectType" || objectType.values.empty() ||
          !objectType.values.front().isText()) {
        continue;
      }
      // A type can hold several templates, one per class ("FbxCamera" and "FbxLight" for node
      // attributes); a repeated type adds to the first.
      std::vector<PropertyTemplate>& list = templates_[objectType.values.front().text];
      for (const Record& propertyTemplate : objectType.children) {
        if (propertyTemplate.name != "PropertyTemplate") {
          continue;
        }
        const RecordValue* name =
            propertyTemplate.values.empty() ? nullptr : &propertyTemplate.values.front();
        list.push_back(
            {name && name->isText() ? name->text : std::string(),
             PropertySet(readProperties(propertyTemplate.child("Properties70")), nullptr)});
      }
    }
  }
  if (const Record* settings = document.child("GlobalSettings")) {
    globalSettings_ = PropertySet(readProperties(settings->child("Properties70")), nullptr);
  }
  if (const Record* objects = document.child("Objects")) {
    objects_.reserve(objects->children.size());
    // Every record under Objects gets the next element id, even one without an FBX id, so element
    // ids stay distinct when FBX ids repeat or are 0.
    std::uint32_t nextElementId = 1;
    for (const Record& record : objects->children) {
      Object object;
      object.elementId = nextElementId++;
      object.recordName = record.name;
      // A pointer into `document`, which must outlive the graph.
      object.record = &record;
      if (!record.values.empty() && record.values[0].isNumber()) {
        // Id 0 means "none": such objects are kept but cannot be found by id.
        object.id = record.values[0].asInteger();
      }
      if (record.values.size() > 1 && record.values[1].isText()) {
        object.name = objectName(record.values[1].text);
      }
      if (record.values.size() > 2 && record.values[2].isText()) {
        object.subClass = record.values[2].text;
      }
      object.properties = PropertySet(readProperties(record.child("Properties70")),
                                      templateFor(record, object.subClass));
      // Ids are unique in a sound file; a repeated id keeps its first object.
      if (object.id != 0 && byId_.count(object.id) == 0) {
        // The index stored is objects_.size() taken before the push_back, which is the position
        // the object lands at.
        byId_.emplace(object.id, objects_.size());
      }
      objects_.push_back(std::move(object));
    }
  }
  if (const Record* connections = document.child("Connections")) {
    for (const Record& record : connections->children) {
      if (record.name != "C" || record.values.size() < 3 || !record.values[0].isText() ||
          !record.values[1].isNumber() || !record.values[2].isNumber()) {
        continue;
      }
      Connection connection;
      // The fields are kind, source id, destination id and, for "OP", the property name. An "OP"
      // link without a text name fails the next test, since its kind is not "OO", and is dropped.
      connection.source = record.values[1].asInteger();
      connection.destination = record.values[2].asInteger();
      if (record.values[0].text == "OP" && record.values.size() > 3 && record.values[3].isText()) {
        connection.property = record.values[3].text;
      } else if (record.values[0].text != "OO") {
        continue;  // property-to-object and property-to-property links are not used
      }
      // Each kept link is stored twice: under its destination for sourcesOf and under its source
      // for destinationsOf, both in document order.
      sources_[connection.destination].push_back(connection);
      destinations_[connection.source].push_back(connection);
    }
  }
}

const PropertySet* ObjectGraph::templateFor(const Record& record,
                                            const std::string& subClass) const {
  const auto it = templates_.find(record.name);
  if (it == templates_.end() || it->second.empty()) {
    return nullptr;
  }
  const std::vector<PropertyTemplate>& list = it->second;
  auto named = [&](std::string_view wanted) -> const PropertySet* {
    for (const PropertyTemplate& candidate : list) {
      if (equalIgnoringCase(candidate.name, wanted)) {
        return &candidate.properties;
      }
    }
    return nullptr;
  };
  if (record.name == "NodeAttribute") {
    // Node attributes of different kinds share the type: only the template of their own class
    // applies (a light never takes a camera's defaults).
    const bool bone = subClass == "LimbNode" || subClass == "Limb" || subClass == "Root";
    // For example, "Light" looks up "FbxLight", while "LimbNode" looks up "FbxSkeleton". If no
    // template matches, the result is nullptr, so the attribute gets no template defaults.
    return named("Fbx" + (bone ? std::string("Skeleton") : subClass));
  }
  if (record.name == "Material") {
    // Phong and Lambert templates share their common properties; the material's own shading
    // model picks between them when both are present.
    const Record* shading = record.child("ShadingModel");
    if (shading && !shading->values.empty() && shading->values.front().isText()) {
      if (const PropertySet* found = named("FbxSurface" + shading->values.front().text)) {
        return found;
      }
    }
  }
  // Other types, and materials whose shading model names no template, take the type's first
  // template.
  return &list.front().properties;
}

const Object* ObjectGraph::find(std::int64_t id) const {
  const auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : &objects_[it->second];
}

// The same lookup as find, but it yields the position in objects_, which also equals the object's
// element id minus 1.
std::optional<std::size_t> ObjectGraph::indexOf(std::int64_t id) const {
  const auto it = byId_.find(id);
  if (it == byId_.end()) {
    return std::nullopt;
  }
  return it->second;
}

const std::vector<Connection>& ObjectGraph::sourcesOf(std::int64_t id) const {
  const auto it = sources_.find(id);
  return it == sources_.end() ? kNoConnections : it->second;
}

const std::vector<Connection>& ObjectGraph::destinationsOf(std::int64_t id) const {
  const auto it = destinations_.find(id);
  return it == destinations_.end() ? kNoConnections : it->second;
}

}  // namespace orvanel::import::fbx::detail
