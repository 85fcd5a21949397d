#include "support/scn_archive_writer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <fstream>

namespace orvanel::testing {
namespace {

// Serialises a value tree: each value becomes one object, containers after their members.
class PlistSerializer {
 public:
  std::vector<std::uint8_t> write(const PlistValue& top) {
    // Count objects first so the reference size is known.
    objectCount_ = countObjects(top);
    referenceSize_ = objectCount_ < 256 ? 1 : objectCount_ < 65536 ? 2 : 4;
    out_ = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    const std::uint64_t topIndex = emit(top);
    const std::uint64_t tableOffset = out_.size();
    const std::size_t offsetSize = tableOffset < 256 ? 1 : tableOffset < 65536 ? 2 : 4;
    for (std::uint64_t offset : offsets_) {
      appendBigEndian(offset, offsetSize);
    }
    for (int i = 0; i < 6; ++i) {
      out_.push_back(0);
    }
    out_.push_back(static_cast<std::uint8_t>(offsetSize));
    out_.push_back(static_cast<std::uint8_t>(referenceSize_));
    appendBigEndian(offsets_.size(), 8);
    appendBigEndian(topIndex, 8);
    appendBigEndian(tableOffset, 8);
    return out_;
  }

 private:
  static std::size_t countObjects(const PlistValue& value) {
    std::size_t count = 1;
    if (const auto* array = std::get_if<std::shared_ptr<PlistArray>>(&value.value)) {
      for (const auto& member : **array) {
        count += countObjects(member);
      }
    } else if (const auto* dict = std::get_if<std::shared_ptr<PlistDictionary>>(&value.value)) {
      for (const auto& [key, member] : **dict) {
        count += 1 + countObjects(member);
      }
    }
    return count;
  }

  void appendBigEndian(std::uint64_t value, std::size_t size) {
    for (std::size_t i = size; i-- > 0;) {
      out_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
  }

  void appendMarker(std::uint8_t high, std::size_t count) {
    if (count < 15) {
      out_.push_back(static_cast<std::uint8_t>(high << 4 | count));
    } else {
      out_.push_back(static_cast<std::uint8_t>(high << 4 | 0x0F));
      out_.push_back(0x13);
      appendBigEndian(count, 8);
    }
  }

  std::uint64_t begin() {
    offsets_.push_back(out_.size());
    return offsets_.size() - 1;
  }

  std::uint64_t emitString(const std::string& text) {
    const std::uint64_t index = begin();
    appendMarker(0x5, text.size());
    out_.insert(out_.end(), text.begin(), text.end());
    return index;
  }

  std::uint64_t emit(const PlistValue& value) {
    if (const auto* array = std::get_if<std::shared_ptr<PlistArray>>(&value.value)) {
      std::vector<std::uint64_t> members;
      for (const auto& member : **array) {
        members.push_back(emit(member));
      }
      const std::uint64_t index = begin();
      appendMarker(0xA, members.size());
      for (std::uint64_t m : members) {
        appendBigEndian(m, referenceSize_);
      }
      return index;
    }
    if (const auto* dict = std::get_if<std::shared_ptr<PlistDictionary>>(&value.value)) {
      std::vector<std::uint64_t> keys;
      std::vector<std::uint64_t> values;
      for (const auto& [key, member] : **dict) {
        keys.push_back(emitString(key));
        values.push_back(emit(member));
      }
      const std::uint64_t index = begin();
      appendMarker(0xD, keys.size());
      for (std::uint64_t k : keys) {
        appendBigEndian(k, referenceSize_);
      }
      for (std::uint64_t v : values) {
        appendBigEndian(v, referenceSize_);
      }
      return index;
    }
    const std::uint64_t index = begin();
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, std::nullptr_t>) {
            out_.push_back(0x00);
          } else if constexpr (std::is_same_v<T, bool>) {
            out_.push_back(v ? 0x09 : 0x08);
          } else if constexpr (std::is_same_v<T, std::int64_t>) {
            out_.push_back(0x13);
            appendBigEndian(static_cast<std::uint64_t>(v), 8);
          } else if constexpr (std::is_same_v<T, double>) {
            out_.push_back(0x23);
            appendBigEndian(std::bit_cast<std::uint64_t>(v), 8);
          } else if constexpr (std::is_same_v<T, std::string>) {
            appendMarker(0x5, v.size());
            out_.insert(out_.end(), v.begin(), v.end());
          } else if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) {
            appendMarker(0x4, v.size());
            out_.insert(out_.end(), v.begin(), v.end());
          } else if constexpr (std::is_same_v<T, PlistUid>) {
            out_.push_back(0x83);
            appendBigEndian(v.value, 4);
          }
        },
        value.value);
    return index;
  }

  std::size_t objectCount_ = 0;
  std::size_t referenceSize_ = 1;
  std::vector<std::uint8_t> out_;
  std::vector<std::uint64_t> offsets_;
};

}  // namespace

std::vector<std::uint8_t> writeBinaryPlist(const PlistValue& top) {
  return PlistSerializer().write(top);
}

KeyedArchiveWriter::KeyedArchiveWriter(Form form) : form_(form) {
  objects_.push_back(PlistValue("$null"));
}

PlistUid KeyedArchiveWriter::classUid(const std::string& className) {
  for (const auto& [name, uid] : classes_) {
    if (name == className) {
      return uid;
    }
  }
  const PlistUid uid{objects_.size()};
  objects_.push_back(
      PlistDictionary{{"$classname", className}, {"$classes", PlistArray{className, "NSObject"}}});
  classes_.emplace_back(className, uid);
  return uid;
}

PlistUid KeyedArchiveWriter::object(const std::string& className, PlistDictionary fields) {
  const PlistUid cls = classUid(className);
  fields.emplace_back("$class", cls);
  const PlistUid uid{objects_.size()};
  objects_.push_back(std::move(fields));
  return uid;
}

PlistUid KeyedArchiveWriter::value(PlistValue value) {
  const PlistUid uid{objects_.size()};
  objects_.push_back(std::move(value));
  return uid;
}

PlistUid KeyedArchiveWriter::array(const std::vector<PlistUid>& members) {
  PlistDictionary fields;
  if (form_ == Form::keyedArchiver) {
    PlistArray list;
    for (const PlistUid& member : members) {
      list.push_back(member);
    }
    fields.emplace_back("NS.objects", std::move(list));
  } else {
    for (std::size_t i = 0; i < members.size(); ++i) {
      fields.emplace_back("NS.object." + std::to_string(i), members[i]);
    }
  }
  return object("NSArray", std::move(fields));
}

PlistUid KeyedArchiveWriter::dictionary(
    const std::vector<std::pair<std::string, PlistUid>>& entries) {
  PlistDictionary fields;
  if (form_ == Form::keyedArchiver) {
    PlistArray keys;
    PlistArray values;
    for (const auto& [key, member] : entries) {
      keys.push_back(value(key));
      values.push_back(member);
    }
    fields.emplace_back("NS.keys", std::move(keys));
    fields.emplace_back("NS.objects", std::move(values));
  } else {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      fields.emplace_back("NS.key." + std::to_string(i), value(entries[i].first));
      fields.emplace_back("NS.object." + std::to_string(i), entries[i].second);
    }
  }
  return object("NSDictionary", std::move(fields));
}

PlistValue KeyedArchiveWriter::data(std::vector<std::uint8_t> bytes) {
  if (form_ == Form::keyedArchiver) {
    return PlistValue(std::move(bytes));
  }
  return object("NSMutableData", {{"NS.bytes", std::move(bytes)}});
}

std::vector<std::uint8_t> KeyedArchiveWriter::finish(PlistUid root) const {
  return writeBinaryPlist(PlistDictionary{
      {"$version", 100000},
      {"$archiver", form_ == Form::keyedArchiver ? "NSKeyedArchiver" : "SCNKeyedArchiver"},
      {"$top", PlistDictionary{{"root", root}}},
      {"$objects", objects_},
  });
}

PlistUid archiveNode(KeyedArchiveWriter& archive, const std::string& name, PlistDictionary fields,
                     const std::vector<PlistUid>& children, const std::string& className) {
  fields.emplace_back("name", archive.value(name));
  if (!children.empty()) {
    fields.emplace_back("childNodes", archive.array(children));
  }
  return archive.object(className, std::move(fields));
}

std::vector<std::uint8_t> archiveScene(KeyedArchiveWriter& archive,
                                       const std::vector<PlistUid>& topNodes,
                                       PlistDictionary sceneFields) {
  PlistDictionary rootFields;
  if (!topNodes.empty()) {
    rootFields.emplace_back("childNodes", archive.array(topNodes));
  }
  const PlistUid root = archive.object("SCNNode", std::move(rootFields));
  sceneFields.emplace_back("rootNode", root);
  return archive.finish(archive.object("SCNScene", std::move(sceneFields)));
}

PlistUid archiveColor(KeyedArchiveWriter& archive, double r, double g, double b, double a) {
  const std::string text = std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b) +
                           " " + std::to_string(a);
  return archive.object(
      "NSColor",
      {{"NSColorSpace", 1}, {"NSComponents", std::vector<std::uint8_t>(text.begin(), text.end())}});
}

PlistUid archiveTriangleMesh(KeyedArchiveWriter& archive, const std::vector<float>& positions,
                             const std::vector<std::uint16_t>& indices,
                             const std::vector<PlistUid>& materials) {
  const PlistUid source = archive.object(
      "SCNGeometrySource", {{"data", archive.data(floatBytes(positions))},
                            {"vectorCount", static_cast<std::int64_t>(positions.size() / 3)},
                            {"componentsPerVector", 3},
                            {"bytesPerComponent", 4},
                            {"floatComponents", true},
                            {"dataOffset", 0},
                            {"dataStride", 12}});
  std::vector<std::uint8_t> indexBytes;
  for (std::uint16_t index : indices) {
    indexBytes.push_back(static_cast<std::uint8_t>(index & 0xFF));
    indexBytes.push_back(static_cast<std::uint8_t>(index >> 8));
  }
  const PlistUid element = archive.object(
      "SCNGeometryElement", {{"elementData", archive.data(std::move(indexBytes))},
                             {"primitiveType", 0},
                             {"primitiveCount", static_cast<std::int64_t>(indices.size() / 3)},
                             {"bytesPerIndex", 2}});
  return archive.object("SCNGeometry", {{"kGeometrySourceSemanticVertex", archive.array({source})},
                                        {"elements", archive.array({element})},
                                        {"materials", archive.array(materials)}});
}

std::vector<std::uint8_t> scnCubeArchive(KeyedArchiveWriter::Form form) {
  KeyedArchiveWriter archive(form);
  std::vector<float> positions;
  for (int i = 0; i < 8; ++i) {
    positions.push_back(i & 1 ? 0.5f : -0.5f);
    positions.push_back(i & 2 ? 0.5f : -0.5f);
    positions.push_back(i & 4 ? 0.5f : -0.5f);
  }
  // Two triangles per face, wound counter-clockwise seen from outside.
  const std::vector<std::uint16_t> indices = {
      0, 2, 3, 0, 3, 1,  // -z
      4, 5, 7, 4, 7, 6,  // +z
      0, 4, 6, 0, 6, 2,  // -x
      1, 3, 7, 1, 7, 5,  // +x
      0, 1, 5, 0, 5, 4,  // -y
      2, 6, 7, 2, 7, 3,  // +y
  };
  const PlistUid diffuse =
      archive.object("SCNMaterialProperty", {{"color", archiveColor(archive, 1.0, 0.0, 0.0)}});
  const PlistUid material = archive.object(
      "SCNMaterial",
      {{"diffuse", diffuse}, {"lightingModelName", archive.value("SCNLightingModelLambert")}});
  const PlistUid mesh = archiveTriangleMesh(archive, positions, indices, {material});
  return archiveScene(archive, {archiveNode(archive, "cube", {{"geometry", mesh}})});
}

std::vector<std::uint8_t> floatBytes(const std::vector<float>& values) {
  std::vector<std::uint8_t> bytes(values.size() * 4);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const auto raw = std::bit_cast<std::uint32_t>(values[i]);
    for (int b = 0; b < 4; ++b) {
      bytes[4 * i + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(raw >> (8 * b));
    }
  }
  return bytes;
}

void writeBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << "could not write " << file;
}

}  // namespace orvanel::testing
