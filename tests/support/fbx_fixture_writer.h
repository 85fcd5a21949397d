#pragma once

// Writes small FBX documents for tests, as ASCII or binary FBX 7.x. A document is a tree of
// records; `FbxSceneFixture` composes the usual sections (header, global settings, objects,
// connections) from objects added one by one.

#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace orvanel::testing {

/// An object's name value: written "Class::Name" in ASCII and "Name\0\1Class" in binary files.
struct FbxObjectName {
  std::string objectClass;
  std::string name;
};

struct FbxRawBytes {
  std::vector<std::uint8_t> bytes;
};

/// A binary array written exactly as given: type code ('d', 'i', ...), element count, encoding
/// (1: zlib) and the stored bytes. Hostile files claim counts their bytes do not hold; binary
/// files only.
struct FbxStoredArray {
  char type = 'd';
  std::uint32_t count = 0;
  std::uint32_t encoding = 1;
  std::vector<std::uint8_t> stored;
};

using FbxValue =
    std::variant<std::int64_t, double, std::string, FbxObjectName, FbxRawBytes, std::vector<double>,
                 std::vector<std::int32_t>, std::vector<std::int64_t>, FbxStoredArray>;

/// One record: name, values, children.
struct FbxRecord {
  std::string name;
  std::vector<FbxValue> values;
  std::vector<FbxRecord> children;

  FbxRecord& add(FbxRecord child);
  /// Adds a child record with the given values and returns it.
  FbxRecord& add(std::string childName, std::vector<FbxValue> childValues = {});
};

/// One Properties70 entry: P: name, type, label, flags, values...
FbxRecord fbxProperty(const std::string& name, const std::string& type,
                      std::vector<FbxValue> values, const std::string& flags = "");

std::string writeAsciiFbx(const std::vector<FbxRecord>& topLevel);
/// Binary FBX; versions from 7500 on use 64-bit record headers. Arrays of more than
/// `compressAbove` elements are zlib-compressed.
std::vector<std::uint8_t> writeBinaryFbx(const std::vector<FbxRecord>& topLevel,
                                         std::uint32_t version = 7400,
                                         std::size_t compressAbove = 64);

/// A scene document built object by object. Ids are given out from 1000 on.
class FbxSceneFixture {
 public:
  FbxSceneFixture();

  /// Global settings: axes (FBX axis numbers and signs), time mode and custom frame rate.
  int upAxis = 1, upAxisSign = 1, frontAxis = 2, frontAxisSign = 1, coordAxis = 0,
      coordAxisSign = 1;
  int timeMode = 11;
  double customFrameRate = -1.0;
  std::string creator = "orvanel test fixture";

  /// Adds an object record of `recordName` (e.g. "Model") and returns its id.
  std::int64_t addObject(const std::string& recordName, const std::string& name,
                         const std::string& subClass, std::vector<FbxRecord> properties = {},
                         std::vector<FbxRecord> children = {});
  void connect(std::int64_t source, std::int64_t destination);
  void connectProperty(std::int64_t source, std::int64_t destination, const std::string& property);

  std::int64_t addModel(const std::string& name, const std::string& subClass = "Null",
                        std::int64_t parent = 0, std::vector<FbxRecord> properties = {});
  /// A mesh geometry; `polygons` lists corner indices with each polygon's last corner written
  /// as ~index, as FBX stores them. Extra layer records go into `layers`.
  std::int64_t addMesh(const std::string& name, const std::vector<double>& vertices,
                       const std::vector<std::int32_t>& polygons,
                       std::vector<FbxRecord> layers = {});
  /// A model with a unit-square-ish triangle mesh attached; returns the model id.
  std::int64_t addTriangleModel(const std::string& name, const std::string& meshName = "",
                                std::int64_t parent = 0, std::vector<FbxRecord> properties = {});
  std::int64_t addMaterial(const std::string& name, std::vector<FbxRecord> properties = {});
  std::int64_t addTexture(const std::string& name, const std::string& fileName,
                          const std::string& relativeFileName,
                          std::vector<FbxRecord> properties = {});
  std::int64_t addVideo(const std::string& name, const std::vector<std::uint8_t>& content);
  std::int64_t addAnimationStack(const std::string& name, double startSeconds, double stopSeconds);
  /// A layer under `stack` with one curve animating `property` ("Lcl Translation") of `model`
  /// component X from `from` at 0 s to `to` at 1 s. Returns the curve node id.
  std::int64_t addTranslationCurve(std::int64_t stack, std::int64_t model, double from, double to);

  std::vector<FbxRecord> document() const;
  std::string ascii() const { return writeAsciiFbx(document()); }
  std::vector<std::uint8_t> binary(std::uint32_t version = 7400) const {
    return writeBinaryFbx(document(), version);
  }
  void writeAscii(const std::filesystem::path& path) const;
  void writeBinary(const std::filesystem::path& path, std::uint32_t version = 7400) const;

 private:
  std::int64_t nextId_ = 1000;
  std::vector<FbxRecord> objects_;
  std::vector<FbxRecord> connections_;
};

/// `size` bytes of `value` as one zlib stream (the form of a compressed FBX array), deflated
/// without ever holding them: hostile files claim arrays far larger than their bytes.
std::vector<std::uint8_t> deflatedFill(std::uint64_t size, std::uint8_t value = 0);

/// A binary FBX of one mesh whose polygon-index array holds `count` zeros, compressed to about
/// `count` / 256 bytes: one polygon of `count` corners (`count` − 2 triangles).
std::vector<std::uint8_t> fbxPolygonIndexBomb(std::uint32_t count);

/// FBX time units per second.
inline constexpr std::int64_t kFbxTicksPerSecond = 46186158000;

}  // namespace orvanel::testing
