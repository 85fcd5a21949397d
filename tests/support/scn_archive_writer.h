#pragma once

// Writes synthetic scene archives (.scn): binary property lists ("bplist00") holding a keyed
// archive in either form, built object by object, so tests can state exactly the keys, values
// and damage they need.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace orvanel::testing {

/// A property-list value: null, boolean, integer, real, string, data, UID, array or dictionary
/// (entries in order, keys strings).
struct PlistValue;
using PlistArray = std::vector<PlistValue>;
using PlistDictionary = std::vector<std::pair<std::string, PlistValue>>;
struct PlistUid {
  std::uint64_t value = 0;
};
struct PlistValue {
  std::variant<std::nullptr_t, bool, std::int64_t, double, std::string, std::vector<std::uint8_t>,
               PlistUid, std::shared_ptr<PlistArray>, std::shared_ptr<PlistDictionary>>
      value;

  PlistValue() : value(nullptr) {}
  PlistValue(bool b) : value(b) {}
  PlistValue(int i) : value(std::int64_t{i}) {}
  PlistValue(std::int64_t i) : value(i) {}
  PlistValue(double d) : value(d) {}
  PlistValue(const char* s) : value(std::string(s)) {}
  PlistValue(std::string s) : value(std::move(s)) {}
  PlistValue(std::vector<std::uint8_t> d) : value(std::move(d)) {}
  PlistValue(PlistUid u) : value(u) {}
  PlistValue(PlistArray a) : value(std::make_shared<PlistArray>(std::move(a))) {}
  PlistValue(PlistDictionary d) : value(std::make_shared<PlistDictionary>(std::move(d))) {}
};

/// The bytes of a binary property list whose top object is `top`. Objects are written as the
/// tree gives them (no sharing), references and offsets in the smallest sizes that fit.
std::vector<std::uint8_t> writeBinaryPlist(const PlistValue& top);

/// Builds a keyed archive: objects are added to "$objects" and referred to by UID. The form
/// decides how collections and data are archived: the general form writes arrays and
/// dictionaries with "NS.objects"/"NS.keys" and data as plain data values; the scene form writes
/// members one by one ("NS.object.N", "NS.key.N") and data as objects with "NS.bytes".
class KeyedArchiveWriter {
 public:
  enum class Form { keyedArchiver, sceneKeyedArchiver };

  explicit KeyedArchiveWriter(Form form);

  /// An archived object of `className` with these fields ("$class" is added).
  PlistUid object(const std::string& className, PlistDictionary fields);
  /// A plain value (string, number) as an object of its own.
  PlistUid value(PlistValue value);
  /// An archived array of the objects.
  PlistUid array(const std::vector<PlistUid>& members);
  /// An archived dictionary with string keys.
  PlistUid dictionary(const std::vector<std::pair<std::string, PlistUid>>& entries);
  /// Data as the form archives it: a plain data value, or an object with "NS.bytes".
  PlistValue data(std::vector<std::uint8_t> bytes);

  /// The archive with `root` as "$top" → "root".
  std::vector<std::uint8_t> finish(PlistUid root) const;

 private:
  PlistUid classUid(const std::string& className);

  Form form_;
  PlistArray objects_;
  std::vector<std::pair<std::string, PlistUid>> classes_;
};

// ---- Scene objects -------------------------------------------------------------------------

/// A node ("SCNNode", or `className` such as "SCNReferenceNode") with a name, extra fields and
/// children.
PlistUid archiveNode(KeyedArchiveWriter& archive, const std::string& name, PlistDictionary fields,
                     const std::vector<PlistUid>& children = {},
                     const std::string& className = "SCNNode");

/// The finished archive of a scene ("SCNScene") whose root node (unnamed) holds `topNodes`.
std::vector<std::uint8_t> archiveScene(KeyedArchiveWriter& archive,
                                       const std::vector<PlistUid>& topNodes,
                                       PlistDictionary sceneFields = {});

/// A colour object with component text "r g b a".
PlistUid archiveColor(KeyedArchiveWriter& archive, double r, double g, double b, double a = 1.0);

/// A mesh geometry ("SCNGeometry") with one vertex source of `positions` (three floats each),
/// one triangle element of 16-bit `indices`, and the materials.
PlistUid archiveTriangleMesh(KeyedArchiveWriter& archive, const std::vector<float>& positions,
                             const std::vector<std::uint16_t>& indices,
                             const std::vector<PlistUid>& materials = {});

/// A closed cube of side 1 centred at the origin as a triangle mesh in a one-node scene named
/// "cube", with a red material.
std::vector<std::uint8_t> scnCubeArchive(KeyedArchiveWriter::Form form);

/// Little-endian bytes of floats, as archives store vectors and matrices.
std::vector<std::uint8_t> floatBytes(const std::vector<float>& values);

/// Writes bytes to a file (the test fails when it cannot).
void writeBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes);

}  // namespace orvanel::testing
