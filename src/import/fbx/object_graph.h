#pragma once

#include "import/fbx/document_record.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvanel::import::fbx::detail {

/// One entry of a Properties70 block: the name, the type text and the values after the header.
struct Property {
  std::string type;
  std::vector<RecordValue> values;
};

/// The properties of one object over its class's property template.
class PropertySet {
 public:
  PropertySet() = default;
  PropertySet(std::map<std::string, Property, std::less<>> own, const PropertySet* fallback)
      : own_(std::move(own)), fallback_(fallback) {}

  /// The property on the object itself or, failing that, on its template.
  const Property* find(std::string_view name) const;
  /// The property only when the object itself sets it.
  const Property* findOwn(std::string_view name) const;

  double number(std::string_view name, double fallback) const;
  std::int64_t integer(std::string_view name, std::int64_t fallback) const;
  glm::dvec3 vector(std::string_view name, glm::dvec3 fallback) const;
  std::string text(std::string_view name) const;

  const std::map<std::string, Property, std::less<>>& own() const { return own_; }

 private:
  std::map<std::string, Property, std::less<>> own_;
  const PropertySet* fallback_ = nullptr;
};

/// An element record of the Objects section.
struct Object {
  std::int64_t id = 0;
  std::string recordName;  // "Model", "Geometry", "Material", ...
  std::string name;        // without its class prefix
  std::string subClass;    // "Mesh", "LimbNode", "Skin", ...
  std::uint32_t elementId = 0;
  const Record* record = nullptr;
  PropertySet properties;
};

/// A connection from a source object (the child) to a destination object or property.
struct Connection {
  std::int64_t source = 0;
  std::int64_t destination = 0;
  std::string property;  // empty for object-object connections
};

/// The objects of a document and the connections between them. Object id 0 is the implicit root.
class ObjectGraph {
 public:
  explicit ObjectGraph(const Record& document);

  const std::vector<Object>& objects() const { return objects_; }
  const Object* find(std::int64_t id) const;
  std::optional<std::size_t> indexOf(std::int64_t id) const;
  /// Connections whose destination is the object with this id, in file order.
  const std::vector<Connection>& sourcesOf(std::int64_t id) const;
  /// Connections whose source is the object with this id, in file order.
  const std::vector<Connection>& destinationsOf(std::int64_t id) const;
  const PropertySet* globalSettings() const { return &globalSettings_; }

 private:
  std::vector<Object> objects_;
  std::unordered_map<std::int64_t, std::size_t> byId_;
  std::unordered_map<std::int64_t, std::vector<Connection>> sources_;
  std::unordered_map<std::int64_t, std::vector<Connection>> destinations_;
  /// The property template for an object of record type `recordName`, or nullptr.
  const PropertySet* templateFor(const Record& record, const std::string& subClass) const;

  struct PropertyTemplate {
    std::string name;  // "FbxSurfacePhong", "FbxCamera", ...
    PropertySet properties;
  };
  std::map<std::string, std::vector<PropertyTemplate>, std::less<>> templates_;
  PropertySet globalSettings_;
};

/// Reads a Properties70 block into a property map.
std::map<std::string, Property, std::less<>> readProperties(const Record* block);

/// Splits an object's name value into name and class: "Name\0\1Class" (binary) or
/// "Class::Name" (ASCII).
std::string objectName(const std::string& raw);

}  // namespace orvanel::import::fbx::detail
