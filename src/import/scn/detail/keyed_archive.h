#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "import/scn/detail/binary_property_list.h"

namespace orvanel::import::scn::detail {

/// The two keyed-archive forms: the general one, whose arrays and dictionaries keep their members
/// under "NS.objects" and "NS.keys", and the scene archiver's own, which also writes members one
/// by one ("NS.object.0", "NS.key.0", ...) and data under "NS.bytes". Both are read the same way;
/// the form is kept for the record.
enum class ArchiveForm {
  keyedArchiver,
  sceneKeyedArchiver,
};

/// A keyed archive over a binary property list: "$archiver", "$top" with its "root" and the
/// "$objects" table that UIDs index. Values are property-list object indices; `follow` turns a
/// UID into the object it names (UID 0 and "$null" are nothing). Reading never recurses through
/// the archive, so reference cycles between archive objects cannot make it loop; callers that walk
/// object graphs keep their own visited sets. Throws ArchiveProblem when the archive's frame is
/// missing or malformed.
class KeyedArchive {
 public:
  explicit KeyedArchive(const BinaryPropertyList& list);

  const BinaryPropertyList& list() const { return list_; }
  ArchiveForm form() const { return form_; }
  /// The root object (a property-list dictionary).
  std::size_t root() const { return root_; }

  /// The object a value names: a UID resolved through "$objects", any other value itself;
  /// nothing for UID 0, the "$null" string or a missing value.
  std::optional<std::size_t> follow(std::optional<std::size_t> value) const;
  /// The class name of an archived object ("$class" → "$classname"), or nothing.
  std::optional<std::string> className(std::size_t object) const;
  /// The followed value of a key of an archived object (a dictionary), or nothing.
  std::optional<std::size_t> field(std::size_t object, std::string_view key) const;

  // Typed readers of followed values; nothing when the value is absent or of another kind.
  std::optional<double> number(std::optional<std::size_t> value) const;
  std::optional<std::int64_t> integer(std::optional<std::size_t> value) const;
  std::optional<bool> boolean(std::optional<std::size_t> value) const;
  std::optional<std::string> string(std::optional<std::size_t> value) const;
  /// Bytes of a data value, or of an archived data object ("NS.bytes" or "NS.data").
  std::optional<std::span<const std::uint8_t>> bytes(std::optional<std::size_t> value) const;
  /// Little-endian 32-bit floats of a bytes value (a trailing partial float is ignored).
  std::vector<float> floats(std::optional<std::size_t> value) const;
  /// Members of an archived array or set ("NS.objects", or "NS.object.N"), or of a plain
  /// property-list array, each followed (absent members are left out).
  std::vector<std::size_t> items(std::optional<std::size_t> value) const;
  /// String-keyed entries of an archived dictionary ("NS.keys" with "NS.objects", or "NS.key.N"
  /// with "NS.object.N"), or of a plain property-list dictionary, values followed.
  std::vector<std::pair<std::string, std::size_t>> entries(std::optional<std::size_t> value) const;

 private:
  // Members stored one by one under `prefix` + N, in order of N.
  std::vector<std::size_t> numberedMembers(std::size_t object, std::string_view prefix) const;

  const BinaryPropertyList& list_;
  ArchiveForm form_ = ArchiveForm::keyedArchiver;
  std::size_t objects_ = 0;
  std::size_t root_ = 0;
};

}  // namespace orvanel::import::scn::detail
