#include "support/usdc_writer.h"

#include <lz4.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <type_traits>

namespace orvanel::testing {
namespace {

using enum import::usd::detail::CrateType;

// What the padding of a structure written whole happens to hold: never zero, so a reader that
// takes padding for a field reads nonsense.
constexpr std::uint32_t kPaddingBytes = 0xABABABAB;

template <class T>
void put(std::vector<std::uint8_t>& out, const T& value) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
  out.insert(out.end(), bytes, bytes + sizeof value);
}

void putBytes(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

template <class Int, class Small, class Medium>
std::vector<std::uint8_t> encode(std::span<const Int> values) {
  using Unsigned = std::make_unsigned_t<Int>;
  std::vector<Int> deltas(values.size());
  Unsigned previous = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    deltas[i] = static_cast<Int>(static_cast<Unsigned>(values[i]) - previous);
    previous = static_cast<Unsigned>(values[i]);
  }
  std::map<Int, std::size_t> counts;
  for (const Int delta : deltas)
    ++counts[delta];
  Int common = 0;
  std::size_t best = 0;
  for (const auto& [delta, count] : counts) {
    if (count > best) {
      best = count;
      common = delta;
    }
  }
  std::vector<std::uint8_t> out;
  put(out, common);
  const std::size_t codesAt = out.size();
  out.resize(out.size() + (values.size() * 2 + 7) / 8, 0);
  std::vector<std::uint8_t> rest;
  for (std::size_t i = 0; i < deltas.size(); ++i) {
    const Int delta = deltas[i];
    unsigned code = 3;
    if (delta == common) {
      code = 0;
    } else if (delta >= std::numeric_limits<Small>::min() &&
               delta <= std::numeric_limits<Small>::max()) {
      code = 1;
      put(rest, static_cast<Small>(delta));
    } else if (delta >= std::numeric_limits<Medium>::min() &&
               delta <= std::numeric_limits<Medium>::max()) {
      code = 2;
      put(rest, static_cast<Medium>(delta));
    } else {
      put(rest, delta);
    }
    out[codesAt + i / 4] |= static_cast<std::uint8_t>(code << (2 * (i % 4)));
  }
  putBytes(out, rest);
  return out;
}

// A compressed integer block as the sections and arrays hold it: compressed size, then data.
template <class Int>
void putCompressedIntegers(std::vector<std::uint8_t>& out, std::span<const Int> values) {
  const auto compressed = compressUsdLz4(encodeUsdIntegers(values));
  put(out, static_cast<std::uint64_t>(compressed.size()));
  putBytes(out, compressed);
}

}  // namespace

std::vector<std::uint8_t> encodeUsdIntegers(std::span<const std::int32_t> values) {
  return encode<std::int32_t, std::int8_t, std::int16_t>(values);
}

std::vector<std::uint8_t> encodeUsdIntegers(std::span<const std::int64_t> values) {
  return encode<std::int64_t, std::int16_t, std::int32_t>(values);
}

std::vector<std::uint8_t> compressUsdLz4(std::span<const std::uint8_t> bytes, int chunks) {
  std::vector<std::uint8_t> out{static_cast<std::uint8_t>(chunks)};
  auto compressBlock = [](std::span<const std::uint8_t> block) {
    std::vector<std::uint8_t> compressed(
        static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(block.size()))));
    const int size = LZ4_compress_default(
        reinterpret_cast<const char*>(block.data()), reinterpret_cast<char*>(compressed.data()),
        static_cast<int>(block.size()), static_cast<int>(compressed.size()));
    compressed.resize(static_cast<std::size_t>(size));
    return compressed;
  };
  if (chunks == 0) {
    putBytes(out, compressBlock(bytes));
    return out;
  }
  const std::size_t chunkSize =
      (bytes.size() + static_cast<std::size_t>(chunks) - 1) / static_cast<std::size_t>(chunks);
  for (int i = 0; i < chunks; ++i) {
    const std::size_t begin = std::min(bytes.size(), static_cast<std::size_t>(i) * chunkSize);
    const auto block =
        compressBlock(bytes.subspan(begin, std::min(chunkSize, bytes.size() - begin)));
    put(out, static_cast<std::int32_t>(block.size()));
    putBytes(out, block);
  }
  return out;
}

UsdcWriter::UsdcWriter(std::uint8_t major, std::uint8_t minor, std::uint8_t patch)
    : major_(major), minor_(minor), patch_(patch), data_(88, 0) {
  token("");  // token 0 stays unused by property elements, whose index is stored negated
  paths_.push_back(PathNode{});
}

std::uint32_t UsdcWriter::token(std::string_view text) {
  if (auto found = tokenIndex_.find(text); found != tokenIndex_.end())
    return found->second;
  const auto index = static_cast<std::uint32_t>(tokens_.size());
  tokens_.emplace_back(text);
  tokenIndex_.emplace(std::string(text), index);
  return index;
}

std::uint32_t UsdcWriter::string(std::string_view text) {
  const std::uint32_t tokenIndex = token(text);
  if (auto found = stringIndex_.find(tokenIndex); found != stringIndex_.end())
    return found->second;
  const auto index = static_cast<std::uint32_t>(strings_.size());
  strings_.push_back(tokenIndex);
  stringIndex_.emplace(tokenIndex, index);
  return index;
}

std::uint32_t UsdcWriter::addPath(std::uint32_t parent, std::string_view name, bool isProperty) {
  const auto index = static_cast<std::uint32_t>(paths_.size());
  paths_.push_back(PathNode{parent, token(name), isProperty, {}});
  paths_[parent].children.push_back(index);
  return index;
}

std::uint32_t UsdcWriter::childPath(std::uint32_t parent, std::string_view name) {
  return addPath(parent, name, false);
}

std::uint32_t UsdcWriter::propertyPath(std::uint32_t parent, std::string_view name) {
  return addPath(parent, name, true);
}

std::uint64_t UsdcWriter::rep(Type type, bool isArray, bool isInlined, bool isCompressed,
                              std::uint64_t payload) {
  return import::usd::detail::CrateValueRep::make(type, isArray, isInlined, isCompressed, payload)
      .bits;
}

void UsdcWriter::append(std::span<const std::uint8_t> bytes) {
  putBytes(data_, bytes);
}

void UsdcWriter::appendArrayHeader(std::uint64_t count) {
  if (minor_ < 5 && major_ == 0)
    appendPod(std::uint32_t{1});
  if (minor_ < 7 && major_ == 0) {
    appendPod(static_cast<std::uint32_t>(count));
  } else {
    appendPod(count);
  }
}

std::uint64_t UsdcWriter::intArray(std::span<const std::int32_t> values, bool compressed) {
  const std::uint64_t at = offset();
  appendArrayHeader(values.size());
  const bool coded = compressed && minor_ >= 5 && values.size() >= 16;
  if (coded) {
    putCompressedIntegers(data_, values);
  } else {
    append({reinterpret_cast<const std::uint8_t*>(values.data()), values.size_bytes()});
  }
  return rep(Int, true, false, compressed && minor_ >= 5, at);
}

std::uint64_t UsdcWriter::floatArray(std::span<const float> values) {
  const std::uint64_t at = offset();
  appendArrayHeader(values.size());
  append({reinterpret_cast<const std::uint8_t*>(values.data()), values.size_bytes()});
  return rep(Float, true, false, false, at);
}

std::uint64_t UsdcWriter::codedFloatArray(std::span<const float> values, char form) {
  const std::uint64_t at = offset();
  appendArrayHeader(values.size());
  appendPod(static_cast<std::int8_t>(form));
  std::vector<std::int32_t> integers;
  if (form == 'i') {
    for (const float value : values)
      integers.push_back(static_cast<std::int32_t>(value));
  } else {
    std::vector<float> table;
    for (const float value : values) {
      auto found = std::find(table.begin(), table.end(), value);
      if (found == table.end())
        found = table.insert(table.end(), value);
      integers.push_back(static_cast<std::int32_t>(found - table.begin()));
    }
    appendPod(static_cast<std::uint32_t>(table.size()));
    append({reinterpret_cast<const std::uint8_t*>(table.data()), table.size() * sizeof(float)});
  }
  putCompressedIntegers(data_, std::span<const std::int32_t>(integers));
  return rep(Float, true, false, true, at);
}

std::uint64_t UsdcWriter::vecArray(Type type, std::span<const float> components) {
  const std::uint64_t width = type == Vec2f ? 2 : 3;
  const std::uint64_t at = offset();
  appendArrayHeader(components.size() / width);
  append({reinterpret_cast<const std::uint8_t*>(components.data()), components.size_bytes()});
  return rep(type, true, false, false, at);
}

std::uint64_t UsdcWriter::tokenVector(const std::vector<std::string>& tokens) {
  std::vector<std::uint32_t> indices;
  for (const auto& text : tokens)
    indices.push_back(token(text));
  const std::uint64_t at = offset();
  appendPod(static_cast<std::uint64_t>(indices.size()));
  for (const std::uint32_t index : indices)
    appendPod(index);
  return rep(TokenVector, false, false, false, at);
}

std::uint64_t UsdcWriter::doubleValue(double value) {
  const std::uint64_t at = offset();
  appendPod(value);
  return rep(Double, false, false, false, at);
}

std::uint64_t UsdcWriter::matrix4d(const double (&values)[16]) {
  const std::uint64_t at = offset();
  for (const double value : values)
    appendPod(value);
  return rep(Matrix4d, false, false, false, at);
}

void UsdcWriter::appendNestedValue(std::uint64_t packed) {
  appendPod(std::int64_t{8});  // the packed value follows at once
  appendPod(packed);
}

std::uint64_t UsdcWriter::dictionary(
    const std::vector<std::pair<std::string, std::uint64_t>>& entries) {
  std::vector<std::uint32_t> keys;
  for (const auto& entry : entries)
    keys.push_back(string(entry.first));
  const std::uint64_t at = offset();
  appendPod(static_cast<std::uint64_t>(entries.size()));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    appendPod(keys[i]);
    appendNestedValue(entries[i].second);
  }
  return rep(Dictionary, false, false, false, at);
}

std::uint64_t UsdcWriter::timeSamples(const std::vector<double>& times,
                                      const std::vector<std::uint64_t>& values) {
  const std::uint64_t timesAt = offset();
  appendPod(static_cast<std::uint64_t>(times.size()));
  for (const double time : times)
    appendPod(time);
  const std::uint64_t at = offset();
  appendNestedValue(rep(DoubleVector, false, false, false, timesAt));
  appendPod(std::int64_t{8});
  appendPod(static_cast<std::uint64_t>(values.size()));
  for (const std::uint64_t value : values)
    appendPod(value);
  return rep(TimeSamples, false, false, false, at);
}

std::uint64_t UsdcWriter::pathListOpExplicit(const std::vector<std::uint32_t>& paths) {
  const std::uint64_t at = offset();
  appendPod(std::uint8_t{0x03});  // explicit, with explicit items
  appendPod(static_cast<std::uint64_t>(paths.size()));
  for (const std::uint32_t path : paths)
    appendPod(path);
  return rep(PathListOp, false, false, false, at);
}

std::uint64_t UsdcWriter::prependedReferences(
    const std::vector<std::pair<std::string, std::uint32_t>>& references) {
  std::vector<std::uint32_t> assets;
  for (const auto& reference : references)
    assets.push_back(string(reference.first));
  const std::uint64_t at = offset();
  appendPod(std::uint8_t{0x20});  // prepended items
  appendPod(static_cast<std::uint64_t>(references.size()));
  for (std::size_t i = 0; i < references.size(); ++i) {
    appendPod(assets[i]);
    appendPod(references[i].second);
    appendPod(0.0);               // layer offset
    appendPod(1.0);               // layer scale
    appendPod(std::uint64_t{0});  // custom data: an empty dictionary
  }
  return rep(ReferenceListOp, false, false, false, at);
}

void UsdcWriter::addSpec(std::uint32_t path, SpecKind kind,
                         const std::vector<std::pair<std::string, std::uint64_t>>& fields) {
  const auto fieldSet = static_cast<std::uint32_t>(fieldSets_.size());
  for (const auto& [name, value] : fields) {
    fieldSets_.push_back(static_cast<std::uint32_t>(fields_.size()));
    fields_.emplace_back(token(name), value);
  }
  fieldSets_.push_back(~std::uint32_t{0});
  specs_.push_back({path, fieldSet, kind});
}

std::vector<std::uint8_t> UsdcWriter::pathsSection(std::uint64_t sectionStart) const {
  std::vector<std::uint8_t> out;
  put(out, static_cast<std::uint64_t>(paths_.size()));
  if (minor_ >= 4 || major_ > 0) {
    std::vector<std::int32_t> indexes, elements, jumps;
    auto emit = [&](auto& self, std::uint32_t path, bool hasSibling) -> void {
      const std::size_t entry = indexes.size();
      const PathNode& node = paths_[path];
      indexes.push_back(static_cast<std::int32_t>(path));
      elements.push_back(node.isProperty ? -static_cast<std::int32_t>(node.token)
                                         : static_cast<std::int32_t>(node.token));
      jumps.push_back(0);
      for (std::size_t i = 0; i < node.children.size(); ++i) {
        self(self, node.children[i], i + 1 < node.children.size());
      }
      const bool hasChild = !node.children.empty();
      jumps[entry] = hasChild && hasSibling ? static_cast<std::int32_t>(indexes.size() - entry)
                     : hasChild             ? -1
                     : hasSibling           ? 0
                                            : -2;
    };
    emit(emit, rootPath, false);
    if (editPathTree)
      editPathTree(indexes, elements, jumps);
    put(out, static_cast<std::uint64_t>(indexes.size()));
    putCompressedIntegers(out, std::span<const std::int32_t>(indexes));
    putCompressedIntegers(out, std::span<const std::int32_t>(elements));
    putCompressedIntegers(out, std::span<const std::int32_t>(jumps));
    return out;
  }
  auto emit = [&](auto& self, std::uint32_t path, bool hasSibling) -> void {
    const PathNode& node = paths_[path];
    const bool hasChild = !node.children.empty();
    // Headers are written as whole structures, padding included: 12 bytes, and 16 in 0.0.1,
    // whose structure began with 4 bytes of padding. The padding holds whatever was in memory.
    if (minor_ == 0)
      put(out, kPaddingBytes);
    put(out, path);
    put(out, node.token);
    put(out, static_cast<std::uint8_t>((hasChild ? 1 : 0) | (hasSibling ? 2 : 0) |
                                       (node.isProperty ? 4 : 0)));
    out.insert(out.end(), 3, 0xAB);
    std::size_t siblingOffsetAt = 0;
    if (hasChild && hasSibling) {
      siblingOffsetAt = out.size();
      put(out, std::int64_t{0});
    }
    for (std::size_t i = 0; i < node.children.size(); ++i) {
      self(self, node.children[i], i + 1 < node.children.size());
    }
    if (siblingOffsetAt != 0) {
      const auto sibling = static_cast<std::int64_t>(sectionStart + out.size());
      std::memcpy(out.data() + siblingOffsetAt, &sibling, sizeof sibling);
    }
  };
  emit(emit, rootPath, false);
  return out;
}

std::vector<std::uint8_t> UsdcWriter::finish() const {
  std::vector<std::uint8_t> file = data_;
  const bool compressed = minor_ >= 4 || major_ > 0;
  struct Section {
    const char* name;
    std::uint64_t start, size;
  };
  std::vector<Section> sections;
  auto section = [&](const char* name, const std::vector<std::uint8_t>& bytes) {
    sections.push_back({name, file.size(), bytes.size()});
    putBytes(file, bytes);
  };

  std::vector<std::uint8_t> out;
  std::vector<std::uint8_t> text;
  for (const auto& token : tokens_) {
    text.insert(text.end(), token.begin(), token.end());
    text.push_back(0);
  }
  put(out, static_cast<std::uint64_t>(tokens_.size()));
  put(out, static_cast<std::uint64_t>(text.size()));
  if (compressed) {
    const auto packed = compressUsdLz4(text);
    put(out, static_cast<std::uint64_t>(packed.size()));
    putBytes(out, packed);
  } else {
    putBytes(out, text);
  }
  section("TOKENS", out);

  out.clear();
  put(out, static_cast<std::uint64_t>(strings_.size()));
  for (const std::uint32_t index : strings_)
    put(out, index);
  section("STRINGS", out);

  out.clear();
  put(out, static_cast<std::uint64_t>(fields_.size()));
  if (compressed) {
    std::vector<std::int32_t> names;
    std::vector<std::uint8_t> reps;
    for (const auto& [name, value] : fields_) {
      names.push_back(static_cast<std::int32_t>(name));
      put(reps, value);
    }
    putCompressedIntegers(out, std::span<const std::int32_t>(names));
    const auto packed = compressUsdLz4(reps);
    put(out, static_cast<std::uint64_t>(packed.size()));
    putBytes(out, packed);
  } else {
    for (const auto& [name, value] : fields_) {
      put(out, std::uint32_t{0});
      put(out, name);
      put(out, value);
    }
  }
  section("FIELDS", out);

  out.clear();
  put(out, static_cast<std::uint64_t>(fieldSets_.size()));
  if (compressed) {
    std::vector<std::int32_t> sets(fieldSets_.begin(), fieldSets_.end());
    putCompressedIntegers(out, std::span<const std::int32_t>(sets));
  } else {
    for (const std::uint32_t index : fieldSets_)
      put(out, index);
  }
  section("FIELDSETS", out);

  section("PATHS", pathsSection(file.size()));

  out.clear();
  put(out, static_cast<std::uint64_t>(specs_.size()));
  if (compressed) {
    std::vector<std::int32_t> paths, sets, kinds;
    for (const SpecRecord& spec : specs_) {
      paths.push_back(static_cast<std::int32_t>(spec.path));
      sets.push_back(static_cast<std::int32_t>(spec.fieldSet));
      kinds.push_back(static_cast<std::int32_t>(spec.kind));
    }
    putCompressedIntegers(out, std::span<const std::int32_t>(paths));
    putCompressedIntegers(out, std::span<const std::int32_t>(sets));
    putCompressedIntegers(out, std::span<const std::int32_t>(kinds));
  } else {
    for (const SpecRecord& spec : specs_) {
      if (minor_ == 0)
        put(out, kPaddingBytes);  // 0.0.1 specs began with 4 bytes of padding as well
      put(out, spec.path);
      put(out, spec.fieldSet);
      put(out, spec.kind);
    }
  }
  section("SPECS", out);

  const auto tocOffset = static_cast<std::int64_t>(file.size());
  put(file, static_cast<std::uint64_t>(sections.size()));
  for (const Section& s : sections) {
    char name[16] = {};
    std::strncpy(name, s.name, sizeof name - 1);
    file.insert(file.end(), name, name + sizeof name);
    put(file, static_cast<std::int64_t>(s.start));
    put(file, static_cast<std::int64_t>(s.size));
  }
  std::memcpy(file.data(), "PXR-USDC", 8);
  file[8] = major_;
  file[9] = minor_;
  file[10] = patch_;
  std::memcpy(file.data() + 16, &tocOffset, sizeof tocOffset);
  return file;
}

}  // namespace orvanel::testing
