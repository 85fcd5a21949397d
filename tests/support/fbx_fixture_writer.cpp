/*
 * Builds FBX documents as trees of FbxRecord and writes them either as indented ASCII text or in
 * the binary layout. In the binary layout each record's end offset and property length are patched
 * in once its contents are written. FbxSceneFixture collects object records under sequential ids
 * and "C" connection records between them. document() wraps copies of both with a header and
 * GlobalSettings from the fixture's fields, and the write methods serialise that tree.
 * deflatedFill and fbxPolygonIndexBomb produce a binary file whose polygon index array is a small
 * zlib stream that inflates to a large declared size.
 */
#include "support/fbx_fixture_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace orvanel::testing {

namespace {

// Joins several lambdas into one visitor, so std::visit can pick the one that fits each FbxValue
// alternative.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

std::string formatDouble(double value) {
  std::ostringstream out;
  out.precision(17);
  out << value;
  std::string text = out.str();
  if (text.find_first_of(".eEn") == std::string::npos) {
    text += ".0";  // keep reals recognisable as reals
  }
  return text;
}

// Scalars are written inline. Arrays are written as "*count {", then an "a: " line of
// comma-separated values one tab deeper than `indent`, then a closing brace at `indent`.
void writeAsciiValue(std::ostringstream& out, const FbxValue& value, const std::string& indent) {
  std::visit(
      Overloaded{
          [&](std::int64_t v) { out << v; },
          [&](double v) { out << formatDouble(v); },
          [&](const std::string& v) { out << '"' << v << '"'; },
          [&](const FbxObjectName& v) { out << '"' << v.objectClass << "::" << v.name << '"'; },
          [&](const FbxRawBytes& v) {
            // Raw bytes become standard Base64. Each full group of three bytes becomes four
            // characters, and a trailing one or two bytes are padded with '='. For example, the
            // single byte 0x4D gives n = 0x4D0000, which encodes to "TQ==".
            static const char* alphabet =
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
            std::string encoded;
            std::size_t i = 0;
            for (; i + 2 < v.bytes.size(); i += 3) {
              // The bytes are promoted to int before shifting, so the 24-bit group fits without
              // loss.
              const std::uint32_t n = (v.bytes[i] << 16) | (v.bytes[i + 1] << 8) | v.bytes[i + 2];
              for (int s = 18; s >= 0; s -= 6) {
                encoded += alphabet[(n >> s) & 63];
              }
            }
            if (i < v.bytes.size()) {
              std::uint32_t n = v.bytes[i] << 16;
              if (i + 1 < v.bytes.size()) {
                n |= v.bytes[i + 1] << 8;
              }
              encoded += alphabet[(n >> 18) & 63];
              encoded += alphabet[(n >> 12) & 63];
              // Two leftover bytes need a third character and one '='; one leftover byte gets two
              // '='.
              encoded += i + 1 < v.bytes.size() ? alphabet[(n >> 6) & 63] : '=';
              encoded += '=';
            }
            out << '"' << encoded << '"';
          },
          [&](const std::vector<double>& v) {
            out << '*' << v.size() << " {\n" << indent << "\ta: ";
            for (std::size_t i = 0; i < v.size(); ++i) {
              out << (i ? "," : "") << formatDouble(v[i]);
            }
            out << '\n' << indent << '}';
          },
          [&](const std::vector<std::int32_t>& v) {
            out << '*' << v.size() << " {\n" << indent << "\ta: ";
            for (std::size_t i = 0; i < v.size(); ++i) {
              out << (i ? "," : "") << v[i];
            }
            out << '\n' << indent << '}';
          },
          [&](const FbxStoredArray&) {
            throw std::logic_error("stored arrays exist only in binary FBX files");
          },
          [&](const std::vector<std::int64_t>& v) {
            out << '*' << v.size() << " {\n" << indent << "\ta: ";
            for (std::size_t i = 0; i < v.size(); ++i) {
              out << (i ? "," : "") << v[i];
            }
            out << '\n' << indent << '}';
          },
      },
      value);
}

// Writes "Name: v1, v2", then, only when there are children, a brace block with each child one tab
// deeper, and always ends the line.
void writeAsciiRecord(std::ostringstream& out, const FbxRecord& record, const std::string& indent) {
  out << indent << record.name << ": ";
  for (std::size_t i = 0; i < record.values.size(); ++i) {
    if (i) {
      out << ", ";
    }
    writeAsciiValue(out, record.values[i], indent);
  }
  if (!record.children.empty()) {
    out << " {\n";
    for (const FbxRecord& child : record.children) {
      writeAsciiRecord(out, child, indent + "\t");
    }
    out << indent << '}';
  }
  out << '\n';
}

// Appends FBX binary data to one growing byte vector. Values are copied with memcpy in the host's
// byte order, and `patch` overwrites bytes already written, so placeholders can be filled once
// sizes are known.
class BinaryWriter {
 public:
  // Versions from 7500 use 8-byte record offsets and counts, and earlier ones use 4 bytes. For
  // example, 7400 gives 4-byte fields.
  BinaryWriter(std::uint32_t version, std::size_t compressAbove)
      : wide_(version >= 7500), compressAbove_(compressAbove) {}

  std::vector<std::uint8_t>& bytes() { return bytes_; }

  template <typename T>
  void put(T value) {
    const std::size_t at = bytes_.size();
    bytes_.resize(at + sizeof(T));
    std::memcpy(bytes_.data() + at, &value, sizeof(T));
  }

  template <typename T>
  void patch(std::size_t at, T value) {
    std::memcpy(bytes_.data() + at, &value, sizeof(T));
  }

  void putBytes(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
  }

  void putOffset(std::uint64_t value) {
    if (wide_) {
      put<std::uint64_t>(value);
    } else {
      put<std::uint32_t>(static_cast<std::uint32_t>(value));
    }
  }

  void patchOffset(std::size_t at, std::uint64_t value) {
    if (wide_) {
      patch<std::uint64_t>(at, value);
    } else {
      patch<std::uint32_t>(at, static_cast<std::uint32_t>(value));
    }
  }

  std::size_t offsetSize() const { return wide_ ? 8 : 4; }

  // The zero record that ends a list of nested records is three zero offsets plus a zero name
  // length: 13 bytes narrow, 25 bytes wide.
  void nullRecord() { bytes_.resize(bytes_.size() + 3 * offsetSize() + 1, 0); }

  // Array layout is the type code, the element count, the encoding (1 for zlib, 0 for raw), the
  // stored byte length, and then the data. Compression is used only when the count exceeds
  // compressAbove_. For example, nine doubles with compressAbove 16 are stored raw as 72 bytes.
  template <typename T>
  void putArray(char type, const std::vector<T>& values) {
    put<char>(type);
    put<std::uint32_t>(static_cast<std::uint32_t>(values.size()));
    const std::size_t byteCount = values.size() * sizeof(T);
    if (values.size() > compressAbove_) {
      // compressBound gives the worst-case size for the buffer, and compress rewrites
      // compressedSize to the length it actually produced.
      uLongf compressedSize = compressBound(byteCount);
      std::vector<std::uint8_t> compressed(compressedSize);
      if (compress(compressed.data(), &compressedSize,
                   reinterpret_cast<const Bytef*>(values.data()), byteCount) != Z_OK) {
        throw std::runtime_error("zlib compression failed");
      }
      put<std::uint32_t>(1);
      put<std::uint32_t>(static_cast<std::uint32_t>(compressedSize));
      putBytes(compressed.data(), compressedSize);
    } else {
      put<std::uint32_t>(0);
      put<std::uint32_t>(static_cast<std::uint32_t>(byteCount));
      putBytes(values.data(), byteCount);
    }
  }

  void putValue(const FbxValue& value) {
    std::visit(Overloaded{
                   [&](std::int64_t v) {
                     put<char>('L');
                     put<std::int64_t>(v);
                   },
                   [&](double v) {
                     put<char>('D');
                     put<double>(v);
                   },
                   [&](const std::string& v) {
                     put<char>('S');
                     put<std::uint32_t>(static_cast<std::uint32_t>(v.size()));
                     putBytes(v.data(), v.size());
                   },
                   [&](const FbxObjectName& v) {
                     // The binary form stores the object name first, then the two bytes 0x00 0x01,
                     // then the class. This is the reverse of the ASCII "Class::Name".
                     const std::string text = v.name + std::string("\x00\x01", 2) + v.objectClass;
                     put<char>('S');
                     put<std::uint32_t>(static_cast<std::uint32_t>(text.size()));
                     putBytes(text.data(), text.size());
                   },
                   [&](const FbxRawBytes& v) {
                     put<char>('R');
                     put<std::uint32_t>(static_cast<std::uint32_t>(v.bytes.size()));
                     putBytes(v.bytes.data(), v.bytes.size());
                   },
                   [&](const std::vector<double>& v) { putArray('d', v); },
                   [&](const std::vector<std::int32_t>& v) { putArray('i', v); },
                   [&](const std::vector<std::int64_t>& v) { putArray('l', v); },
                   [&](const FbxStoredArray& v) {
                     // The fields are written exactly as given and nothing checks them against
                     // `stored`, so a fixture can declare a count or encoding that its stored
                     // bytes do not hold.
                     put<char>(v.type);
                     put<std::uint32_t>(v.count);
                     put<std::uint32_t>(v.encoding);
                     put<std::uint32_t>(static_cast<std::uint32_t>(v.stored.size()));
                     putBytes(v.stored.data(), v.stored.size());
                   },
               },
               value);
  }

  // Layout: end offset, property count, property byte length, one name-length byte, the name, the
  // properties, and then the children. The two zero offsets are placeholders patched once the
  // sizes are known.
  void putRecord(const FbxRecord& record) {
    const std::size_t start = bytes_.size();
    putOffset(0);  // end offset, patched below
    putOffset(record.values.size());
    const std::size_t propertyLengthAt = bytes_.size();
    putOffset(0);
    put<std::uint8_t>(static_cast<std::uint8_t>(record.name.size()));
    putBytes(record.name.data(), record.name.size());
    const std::size_t propertiesStart = bytes_.size();
    for (const FbxValue& value : record.values) {
      putValue(value);
    }
    patchOffset(propertyLengthAt, bytes_.size() - propertiesStart);
    if (!record.children.empty()) {
      for (const FbxRecord& child : record.children) {
        putRecord(child);
      }
      // A terminating null record is written only after a non-empty child list.
      nullRecord();
    }
    // The end offset is the absolute position in the whole output, because bytes_ already holds
    // the file header.
    patchOffset(start, bytes_.size());
  }

 private:
  std::vector<std::uint8_t> bytes_;
  bool wide_;
  std::size_t compressAbove_;
};

// Properties70 is a record with no values whose children are the property entries.
FbxRecord properties70(std::vector<FbxRecord> entries) {
  FbxRecord block{"Properties70", {}, std::move(entries)};
  return block;
}

// Returns the values as a vector<double>, so a braced list selects the double-array alternative of
// FbxValue.
std::vector<double> seconds(std::initializer_list<double> values) {
  return values;
}

}  // namespace

// The returned reference points into `children` and becomes invalid when a later add makes the
// vector reallocate.
FbxRecord& FbxRecord::add(FbxRecord child) {
  children.push_back(std::move(child));
  return children.back();
}

FbxRecord& FbxRecord::add(std::string childName, std::vector<FbxValue> childValues) {
  return add(FbxRecord{std::move(childName), std::move(childValues), {}});
}

// A property record holds the name, the type, an empty string and the flags, followed by the given
// values.
FbxRecord fbxProperty(const std::string& name, const std::string& type,
                      std::vector<FbxValue> values, const std::string& flags) {
  FbxRecord record{"P", {name, type, std::string(), flags}, {}};
  for (FbxValue& value : values) {
    record.values.push_back(std::move(value));
  }
  return record;
}

std::string writeAsciiFbx(const std::vector<FbxRecord>& topLevel) {
  std::ostringstream out;
  out << "; FBX 7.4.0 project file\n; written by the orvanel test fixtures\n\n";
  for (const FbxRecord& record : topLevel) {
    writeAsciiRecord(out, record, "");
  }
  return out.str();
}

// The header is the 20 magic characters without their terminator, the bytes 0, 0x1A and 0, and the
// version as a 32-bit number: 27 bytes. After the records come a closing null record and 16 zero
// bytes.
std::vector<std::uint8_t> writeBinaryFbx(const std::vector<FbxRecord>& topLevel,
                                         std::uint32_t version, std::size_t compressAbove) {
  BinaryWriter writer(version, compressAbove);
  const char magic[] = "Kaydara FBX Binary  ";
  writer.putBytes(magic, 20);
  writer.put<std::uint8_t>(0);
  writer.put<std::uint8_t>(0x1a);
  writer.put<std::uint8_t>(0);
  writer.put<std::uint32_t>(version);
  for (const FbxRecord& record : topLevel) {
    writer.putRecord(record);
  }
  writer.nullRecord();
  writer.bytes().resize(writer.bytes().size() + 16, 0);  // footer padding
  return std::move(writer.bytes());
}

FbxSceneFixture::FbxSceneFixture() = default;

// Each call takes the next id from nextId_, so ids are unique within the fixture. The record's
// values are the id, the name with its class and the subclass. The class is the record name except
// for Cluster and BlendShapeChannel deformers and the four animation records, which get the class
// names set below.
std::int64_t FbxSceneFixture::addObject(const std::string& recordName, const std::string& name,
                                        const std::string& subClass,
                                        std::vector<FbxRecord> properties,
                                        std::vector<FbxRecord> children) {
  const std::int64_t id = nextId_++;
  FbxRecord record{
      recordName,
      {id, FbxObjectName{recordName == "Geometry" ? "Geometry" : recordName, name}, subClass},
      {}};
  if (recordName == "Deformer" && (subClass == "Cluster" || subClass == "BlendShapeChannel")) {
    std::get<FbxObjectName>(record.values[1]).objectClass = "SubDeformer";
  }
  if (recordName == "AnimationStack") {
    std::get<FbxObjectName>(record.values[1]).objectClass = "AnimStack";
  } else if (recordName == "AnimationLayer") {
    std::get<FbxObjectName>(record.values[1]).objectClass = "AnimLayer";
  } else if (recordName == "AnimationCurveNode") {
    std::get<FbxObjectName>(record.values[1]).objectClass = "AnimCurveNode";
  } else if (recordName == "AnimationCurve") {
    std::get<FbxObjectName>(record.values[1]).objectClass = "AnimCurve";
  }
  // Properties become a Properties70 child placed before the other children.
  if (!properties.empty()) {
    record.add(properties70(std::move(properties)));
  }
  for (FbxRecord& child : children) {
    record.add(std::move(child));
  }
  objects_.push_back(std::move(record));
  return id;
}

// An "OO" record connects the source object to the destination object.
void FbxSceneFixture::connect(std::int64_t source, std::int64_t destination) {
  connections_.push_back(FbxRecord{"C", {std::string("OO"), source, destination}, {}});
}

// An "OP" record connects the source object to the named property of the destination.
void FbxSceneFixture::connectProperty(std::int64_t source, std::int64_t destination,
                                      const std::string& property) {
  connections_.push_back(FbxRecord{"C", {std::string("OP"), source, destination, property}, {}});
}

std::int64_t FbxSceneFixture::addModel(const std::string& name, const std::string& subClass,
                                       std::int64_t parent, std::vector<FbxRecord> properties) {
  // Every model gets a Version child, and the model is connected to `parent` straight away.
  const std::int64_t id = addObject("Model", name, subClass, std::move(properties),
                                    {FbxRecord{"Version", {std::int64_t{232}}, {}}});
  connect(id, parent);
  return id;
}

std::int64_t FbxSceneFixture::addMesh(const std::string& name, const std::vector<double>& vertices,
                                      const std::vector<std::int32_t>& polygons,
                                      std::vector<FbxRecord> layers) {
  std::vector<FbxRecord> children;
  children.push_back(FbxRecord{"Vertices", {vertices}, {}});
  children.push_back(FbxRecord{"PolygonVertexIndex", {polygons}, {}});
  for (FbxRecord& layer : layers) {
    children.push_back(std::move(layer));
  }
  return addObject("Geometry", name, "Mesh", {}, std::move(children));
}

std::int64_t FbxSceneFixture::addTriangleModel(const std::string& name, const std::string& meshName,
                                               std::int64_t parent,
                                               std::vector<FbxRecord> properties) {
  const std::int64_t model = addModel(name, "Mesh", parent, std::move(properties));
  // The three vertices form a unit right triangle in the XY plane. The last index of a polygon is
  // stored as its bitwise complement, so ~2, which is -3, both closes the polygon and means vertex
  // 2.
  const std::int64_t mesh = addMesh(meshName, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, ~2});
  connect(mesh, model);
  return model;
}

std::int64_t FbxSceneFixture::addMaterial(const std::string& name,
                                          std::vector<FbxRecord> properties) {
  return addObject("Material", name, "", std::move(properties));
}

std::int64_t FbxSceneFixture::addTexture(const std::string& name, const std::string& fileName,
                                         const std::string& relativeFileName,
                                         std::vector<FbxRecord> properties) {
  std::vector<FbxRecord> children;
  children.push_back(FbxRecord{"FileName", {fileName}, {}});
  children.push_back(FbxRecord{"RelativeFilename", {relativeFileName}, {}});
  return addObject("Texture", name, "", std::move(properties), std::move(children));
}

std::int64_t FbxSceneFixture::addVideo(const std::string& name,
                                       const std::vector<std::uint8_t>& content) {
  std::vector<FbxRecord> children;
  children.push_back(FbxRecord{"Type", {std::string("Clip")}, {}});
  children.push_back(FbxRecord{"Content", {FbxRawBytes{content}}, {}});
  return addObject("Video", name, "Clip", {}, std::move(children));
}

std::int64_t FbxSceneFixture::addAnimationStack(const std::string& name, double startSeconds,
                                                double stopSeconds) {
  std::vector<FbxRecord> properties;
  // Seconds become KTime ticks by multiplying by kFbxTicksPerSecond, and the cast truncates toward
  // zero.
  properties.push_back(fbxProperty(
      "LocalStart", "KTime",
      {static_cast<std::int64_t>(startSeconds * static_cast<double>(kFbxTicksPerSecond))}));
  properties.push_back(fbxProperty(
      "LocalStop", "KTime",
      {static_cast<std::int64_t>(stopSeconds * static_cast<double>(kFbxTicksPerSecond))}));
  return addObject("AnimationStack", name, "", std::move(properties));
}

// Each call adds a new layer under `stack` and a "T" curve node connected both to that layer and
// to the model's Lcl Translation. It also adds one curve on the node's d|X with keys at 0 and 1
// second going from `from` to `to`. The curve node's id is returned.
std::int64_t FbxSceneFixture::addTranslationCurve(std::int64_t stack, std::int64_t model,
                                                  double from, double to) {
  const std::int64_t layer = addObject("AnimationLayer", "BaseLayer", "");
  connect(layer, stack);
  const std::int64_t curveNode =
      addObject("AnimationCurveNode", "T", "",
                {fbxProperty("d|X", "Number", {from}), fbxProperty("d|Y", "Number", {0.0}),
                 fbxProperty("d|Z", "Number", {0.0})});
  connect(curveNode, layer);
  connectProperty(curveNode, model, "Lcl Translation");
  std::vector<FbxRecord> children;
  children.push_back(FbxRecord{"Default", {from}, {}});
  children.push_back(FbxRecord{"KeyTime", {std::vector<std::int64_t>{0, kFbxTicksPerSecond}}, {}});
  children.push_back(FbxRecord{"KeyValueFloat", {seconds({from, to})}, {}});
  children.push_back(FbxRecord{"KeyAttrFlags", {std::vector<std::int32_t>{0x4}}, {}});
  children.push_back(FbxRecord{"KeyAttrDataFloat", {seconds({0, 0, 0, 0})}, {}});
  children.push_back(FbxRecord{"KeyAttrRefCount", {std::vector<std::int32_t>{2}}, {}});
  const std::int64_t curve = addObject("AnimationCurve", "", "", {}, std::move(children));
  connectProperty(curve, curveNode, "d|X");
  return curveNode;
}

// Builds a fresh tree on each call from copies of objects_ and connections_, so the fixture can
// keep being extended afterwards.
std::vector<FbxRecord> FbxSceneFixture::document() const {
  std::vector<FbxRecord> records;
  FbxRecord header{"FBXHeaderExtension", {}, {}};
  header.add("FBXHeaderVersion", {std::int64_t{1003}});
  header.add("FBXVersion", {std::int64_t{7400}});
  header.add("Creator", {creator});
  records.push_back(std::move(header));
  FbxRecord settings{"GlobalSettings", {}, {}};
  settings.add("Version", {std::int64_t{1000}});
  settings.add(properties70({
      fbxProperty("UpAxis", "int", {std::int64_t{upAxis}}),
      fbxProperty("UpAxisSign", "int", {std::int64_t{upAxisSign}}),
      fbxProperty("FrontAxis", "int", {std::int64_t{frontAxis}}),
      fbxProperty("FrontAxisSign", "int", {std::int64_t{frontAxisSign}}),
      fbxProperty("CoordAxis", "int", {std::int64_t{coordAxis}}),
      fbxProperty("CoordAxisSign", "int", {std::int64_t{coordAxisSign}}),
      fbxProperty("UnitScaleFactor", "double", {1.0}),
      fbxProperty("TimeMode", "enum", {std::int64_t{timeMode}}),
      fbxProperty("CustomFrameRate", "double", {customFrameRate}),
  }));
  records.push_back(std::move(settings));
  FbxRecord objects{"Objects", {}, objects_};
  records.push_back(std::move(objects));
  FbxRecord connections{"Connections", {}, connections_};
  records.push_back(std::move(connections));
  return records;
}

// The file is opened in binary mode so the text is written without newline translation.
void FbxSceneFixture::writeAscii(const std::filesystem::path& path) const {
  std::ofstream out(path, std::ios::binary);
  out << ascii();
}

void FbxSceneFixture::writeBinary(const std::filesystem::path& path, std::uint32_t version) const {
  const std::vector<std::uint8_t> bytes = binary(version);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// The input is the same 1 MiB buffer fed repeatedly until `size` bytes have gone in, so memory
// stays small even for a huge size. For example, 4,000,000 bytes is three full rounds and a final
// 854,272 bytes with Z_FINISH. A size of 0 gives one finishing round and an empty stream.
std::vector<std::uint8_t> deflatedFill(std::uint64_t size, std::uint8_t value) {
  z_stream stream{};
  if (deflateInit(&stream, Z_BEST_COMPRESSION) != Z_OK) {
    throw std::runtime_error("deflateInit failed");
  }
  const std::vector<std::uint8_t> input(std::size_t{1} << 20, value);
  std::vector<std::uint8_t> output;
  std::vector<std::uint8_t> chunk(std::size_t{1} << 16);
  std::uint64_t left = size;
  int flush = Z_NO_FLUSH;
  while (flush != Z_FINISH) {
    const auto take = static_cast<uInt>(std::min<std::uint64_t>(left, input.size()));
    left -= take;
    flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    stream.next_in = const_cast<Bytef*>(input.data());
    stream.avail_in = take;
    // deflate is called again whenever it fills the whole 64 KiB chunk, because more output may be
    // pending.
    do {
      stream.next_out = chunk.data();
      stream.avail_out = static_cast<uInt>(chunk.size());
      deflate(&stream, flush);
      output.insert(output.end(), chunk.begin(), chunk.end() - stream.avail_out);
    } while (stream.avail_out == 0);
  }
  deflateEnd(&stream);
  return output;
}

// The mesh's PolygonVertexIndex is a stored 'i' array of `count` elements with encoding 1, whose
// zlib stream inflates to 4 × count bytes. For example, a count of 2^28 declares 1 GiB. The 4ull
// keeps that product from wrapping in 32 bits once count reaches 2^30.
std::vector<std::uint8_t> fbxPolygonIndexBomb(std::uint32_t count) {
  FbxSceneFixture fixture;
  const auto model = fixture.addModel("Bomb", "Mesh");
  const auto mesh = fixture.addObject(
      "Geometry", "Bomb", "Mesh", {},
      {FbxRecord{"Vertices", {std::vector<double>{0, 0, 0, 1, 0, 0, 0, 1, 0}}, {}},
       FbxRecord{
           "PolygonVertexIndex", {FbxStoredArray{'i', count, 1, deflatedFill(4ull * count)}}, {}}});
  fixture.connect(mesh, model);
  // Version 7400 writes the narrow 4-byte record offsets.
  return writeBinaryFbx(fixture.document(), 7400);
}

}  // namespace orvanel::testing
