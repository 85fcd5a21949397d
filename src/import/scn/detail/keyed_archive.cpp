/*
 * Reads a keyed archive stored as a binary property list. The constructor checks the frame: a top
 * dictionary whose "$archiver" names one of two archivers, a non-empty "$objects" array, and a
 * "$top" root UID that resolves to a dictionary. It then records the object table and the root.
 * Each reader resolves its value through follow, which takes one UID step into "$objects", and
 * reads the result as a number, string, data, array or dictionary. Both plain property-list shapes
 * and archived NS.* shapes are accepted. Absent or mistyped values give nothing or an empty
 * result; only UIDs past the table throw.
 */
#include "import/scn/detail/keyed_archive.h"

#include <bit>
#include <charconv>
#include <cstring>
#include <map>

#include "import/scn/detail/archive_problem.h"

namespace orvanel::import::scn::detail {
namespace {

// Keys longer than this are skipped by numberedMembers and entries before any copy is made.
constexpr std::size_t kLongestKey = 128;

}  // namespace

KeyedArchive::KeyedArchive(const BinaryPropertyList& list) : list_(list) {
  const std::size_t top = list.top();
  if (list.type(top) != PlistType::dictionary) {
    throw ArchiveProblem("it is not a keyed archive (its top object is no dictionary)");
  }
  const auto archiver = list.lookup(top, "$archiver");
  if (archiver && list.stringEquals(*archiver, "NSKeyedArchiver")) {
    form_ = ArchiveForm::keyedArchiver;
  } else if (archiver && list.stringEquals(*archiver, "SCNKeyedArchiver")) {
    form_ = ArchiveForm::sceneKeyedArchiver;
  } else {
    throw ArchiveProblem(
        "it is not a keyed archive (\"$archiver\" is neither NSKeyedArchiver nor "
        "SCNKeyedArchiver)");
  }
  const auto objects = list.lookup(top, "$objects");
  if (!objects || list.type(*objects) != PlistType::array || list.count(*objects) == 0) {
    throw ArchiveProblem("the keyed archive has no \"$objects\" table");
  }
  objects_ = *objects;
  const auto topEntries = list.lookup(top, "$top");
  const auto rootValue = topEntries ? list.lookup(*topEntries, "root") : std::nullopt;
  // objects_ was stored just above because follow indexes that table. A root UID past the table's
  // end throws here.
  const auto resolvedRoot = follow(rootValue);
  // The root must be written as a UID, not inline, and must resolve to a dictionary.
  if (!rootValue || list.type(*rootValue) != PlistType::uid || !resolvedRoot ||
      list.type(*resolvedRoot) != PlistType::dictionary) {
    throw ArchiveProblem("the keyed archive has no root object");
  }
  root_ = *resolvedRoot;
}

std::optional<std::size_t> KeyedArchive::follow(std::optional<std::size_t> value) const {
  if (!value) {
    return std::nullopt;
  }
  std::size_t object = *value;
  // Values that are not UIDs pass through unchanged, and only a single UID step is taken.
  if (const auto uid = list_.uid(object)) {
    // UID 0 stands for nil.
    if (*uid == 0) {
      return std::nullopt;
    }
    if (*uid >= list_.count(objects_)) {
      throw ArchiveProblem("an archived reference points to object " + std::to_string(*uid) +
                           ", but the archive has only " + std::to_string(list_.count(objects_)) +
                           " objects");
    }
    object = list_.member(objects_, static_cast<std::size_t>(*uid));
  }
  // A UID naming the "$null" entry and a literal "$null" string both count as nothing.
  if (list_.stringEquals(object, "$null")) {
    return std::nullopt;
  }
  return object;
}

std::optional<std::string> KeyedArchive::className(std::size_t object) const {
  const auto classObject = follow(list_.lookup(object, "$class"));
  if (!classObject) {
    return std::nullopt;
  }
  return string(list_.lookup(*classObject, "$classname"));
}

std::optional<std::size_t> KeyedArchive::field(std::size_t object, std::string_view key) const {
  return follow(list_.lookup(object, key));
}

std::optional<double> KeyedArchive::number(std::optional<std::size_t> value) const {
  const auto object = follow(value);
  return object ? list_.real(*object) : std::nullopt;
}

std::optional<std::int64_t> KeyedArchive::integer(std::optional<std::size_t> value) const {
  const auto object = follow(value);
  if (!object) {
    return std::nullopt;
  }
  if (auto whole = list_.integer(*object)) {
    return whole;
  }
  // Whole numbers written as reals.
  if (auto real = list_.real(*object); real && *real >= -9.0e18 && *real <= 9.0e18) {
    return static_cast<std::int64_t>(*real);
  }
  return std::nullopt;
}

std::optional<bool> KeyedArchive::boolean(std::optional<std::size_t> value) const {
  const auto object = follow(value);
  return object ? list_.boolean(*object) : std::nullopt;
}

std::optional<std::string> KeyedArchive::string(std::optional<std::size_t> value) const {
  const auto object = follow(value);
  if (!object) {
    return std::nullopt;
  }
  if (auto text = list_.string(*object)) {
    return text;
  }
  // An archived mutable string keeps its characters under "NS.string".
  if (list_.type(*object) == PlistType::dictionary) {
    if (const auto inner = follow(list_.lookup(*object, "NS.string"))) {
      return list_.string(*inner);
    }
  }
  return std::nullopt;
}

std::optional<std::span<const std::uint8_t>> KeyedArchive::bytes(
    std::optional<std::size_t> value) const {
  const auto object = follow(value);
  if (!object) {
    return std::nullopt;
  }
  if (auto data = list_.data(*object)) {
    return data;
  }
  if (list_.type(*object) == PlistType::dictionary) {
    // Tried in this order; a key whose value is not data falls through to the next one.
    for (const char* key : {"NS.bytes", "NS.data"}) {
      if (const auto inner = follow(list_.lookup(*object, key))) {
        if (auto data = list_.data(*inner)) {
          return data;
        }
      }
    }
  }
  return std::nullopt;
}

std::vector<float> KeyedArchive::floats(std::optional<std::size_t> value) const {
  std::vector<float> result;
  if (const auto data = bytes(value)) {
    // Four bytes per float: 10 bytes give 2 floats, and the last 2 bytes are dropped.
    result.resize(data->size() / 4);
    for (std::size_t i = 0; i < result.size(); ++i) {
      std::uint32_t raw = 0;
      for (int b = 3; b >= 0; --b) {
        // Bytes are taken from the highest offset down, so the first byte of each group is least
        // significant.
        raw = (raw << 8) | (*data)[4 * i + static_cast<std::size_t>(b)];
      }
      result[i] = std::bit_cast<float>(raw);
    }
  }
  return result;
}

std::vector<std::size_t> KeyedArchive::numberedMembers(std::size_t object,
                                                       std::string_view prefix) const {
  // One pass over the dictionary: keys "<prefix>N" with N below the entry count.
  const std::size_t count = list_.count(object);
  std::map<std::size_t, std::size_t> numbered;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t key = list_.key(object, i);
    // Only ASCII keys qualify. The length check comes before the copy, so huge keys cost nothing.
    if (list_.type(key) != PlistType::asciiString || list_.stringLength(key) > kLongestKey) {
      continue;
    }
    const std::string text = *list_.string(key);
    // At least one character must follow the prefix.
    if (text.size() <= prefix.size() || text.compare(0, prefix.size(), prefix) != 0) {
      continue;
    }
    std::size_t n = 0;
    const char* begin = text.data() + prefix.size();
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(begin, end, n);
    // The whole suffix must parse as a number below the entry count, with no trailing text.
    // Because emplace does not overwrite, a repeated N (such as "0" and "00") keeps its first
    // value.
    if (error == std::errc() && stop == end && n < count) {
      numbered.emplace(n, list_.value(object, i));
    }
  }
  std::vector<std::size_t> members;
  // Collection stops at the first missing number, so keys 0, 1 and 3 yield two members.
  for (std::size_t n = 0; numbered.contains(n); ++n) {
    members.push_back(numbered.at(n));
  }
  return members;
}

std::vector<std::size_t> KeyedArchive::items(std::optional<std::size_t> value) const {
  std::vector<std::size_t> result;
  const auto object = follow(value);
  if (!object) {
    return result;
  }
  std::vector<std::size_t> raw;
  const PlistType type = list_.type(*object);
  // Plain property-list arrays and sets give their members directly.
  if (type == PlistType::array || type == PlistType::set) {
    for (std::size_t i = 0; i < list_.count(*object); ++i) {
      raw.push_back(list_.member(*object, i));
    }
  } else if (type == PlistType::dictionary) {
    const auto members = list_.lookup(*object, "NS.objects");
    if (members &&
        (list_.type(*members) == PlistType::array || list_.type(*members) == PlistType::set)) {
      for (std::size_t i = 0; i < list_.count(*members); ++i) {
        raw.push_back(list_.member(*members, i));
      }
    } else {
      // Without an "NS.objects" array or set, the members come from numbered keys.
      raw = numberedMembers(*object, "NS.object.");
    }
  }
  for (std::size_t member : raw) {
    // Members that follow to nothing (UID 0 or "$null") are dropped, so later members move up.
    if (const auto followed = follow(member)) {
      result.push_back(*followed);
    }
  }
  return result;
}

std::vector<std::pair<std::string, std::size_t>> KeyedArchive::entries(
    std::optional<std::size_t> value) const {
  std::vector<std::pair<std::string, std::size_t>> result;
  const auto object = follow(value);
  if (!object || list_.type(*object) != PlistType::dictionary) {
    return result;
  }
  std::vector<std::size_t> keys;
  std::vector<std::size_t> values;
  const auto keyArray = list_.lookup(*object, "NS.keys");
  const auto valueArray = list_.lookup(*object, "NS.objects");
  if (keyArray && valueArray && list_.type(*keyArray) == PlistType::array &&
      list_.type(*valueArray) == PlistType::array) {
    // Arrays of unequal length are paired only up to the shorter one.
    const std::size_t count = std::min(list_.count(*keyArray), list_.count(*valueArray));
    for (std::size_t i = 0; i < count; ++i) {
      keys.push_back(list_.member(*keyArray, i));
      values.push_back(list_.member(*valueArray, i));
    }
  } else if (list_.lookup(*object, "NS.key.0")) {
    keys = numberedMembers(*object, "NS.key.");
    values = numberedMembers(*object, "NS.object.");
    const std::size_t count = std::min(keys.size(), values.size());
    keys.resize(count);
    values.resize(count);
  } else {
    // Otherwise every key of the dictionary itself becomes an entry, including any "$class" key.
    for (std::size_t i = 0; i < list_.count(*object); ++i) {
      keys.push_back(list_.key(*object, i));
      values.push_back(list_.value(*object, i));
    }
  }
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // Keys are short names; a long one is never asked for, and is not copied.
    const auto keyObject = follow(keys[i]);
    if (!keyObject || list_.stringLength(*keyObject) > kLongestKey) {
      continue;
    }
    auto name = list_.string(*keyObject);
    const auto followed = follow(values[i]);
    // Entries whose key is not a string, or whose value follows to nothing, are left out.
    if (name && followed) {
      result.emplace_back(std::move(*name), *followed);
    }
  }
  return result;
}

}  // namespace orvanel::import::scn::detail
