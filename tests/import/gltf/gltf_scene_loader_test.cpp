#include "import/gltf/gltf_scene_loader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "import/common/parsed_manifest.h"
#include "import/gltf/gltf_scene_loader_error.h"
#include "platform/image/png_codec.h"
#include "platform/scene/node.h"
#include "support/gltf_document_builder.h"
#include "support/temporary_test_directory.h"

namespace orvanel::import::gltf {
namespace {

namespace stdfs = std::filesystem;
using testing::GltfDocumentBuilder;
using testing::TemporaryTestDirectory;

GltfDocumentBuilder triangleDocument() {
  GltfDocumentBuilder builder;
  builder.setScene({builder.addNode({{"mesh", builder.addTriangleMesh()}, {"name", "Tri"}})});
  return builder;
}

// Loads `bytes` written as `name` in a fresh folder.
class GltfSceneLoaderTest : public ::testing::Test {
 protected:
  ModelSceneLoadResult load(const std::string& name, const std::string& bytes) {
    const auto path = dir.writeFile(name, bytes);
    return GltfSceneLoader::loadScene(
        path, {dir.path()}, name.ends_with(".glb") ? ModelFormat::glb : ModelFormat::gltf);
  }
  GltfSceneLoaderError loadFailure(const std::string& name, const std::string& bytes) {
    try {
      load(name, bytes);
    } catch (const GltfSceneLoaderError& error) {
      return error;
    }
    ADD_FAILURE() << "the load succeeded";
    return GltfSceneLoaderError::emptyScene(name);
  }

  TemporaryTestDirectory dir;
};

TEST_F(GltfSceneLoaderTest, DataUriBufferLoadsWithoutAnyFile) {
  const ModelSceneLoadResult result = load("tri.gltf", triangleDocument().gltfWithDataUri());
  ASSERT_EQ(result.scene->rootNode()->children().size(), 1u);
  const sg::Node& node = *result.scene->rootNode()->children().front();
  ASSERT_TRUE(node.geometry());
  EXPECT_EQ(node.geometry()->vertexCount(), 3u);
  EXPECT_EQ(node.geometry()->elements().front()->primitiveCount(), 1u);
  EXPECT_TRUE(result.diagnostics.empty());
  // Materials are normalised: physically based with roughness 1 and metalness as given.
  const auto& material = node.geometry()->materials().front();
  EXPECT_EQ(material->lightingModel, sg::LightingModel::physicallyBased);
  ASSERT_TRUE(material->roughness.number());
  EXPECT_EQ(*material->roughness.number(), 1.0);
}

TEST_F(GltfSceneLoaderTest, ExtensionPolicyTable) {
  struct Case {
    const char* name;
    std::vector<std::string> used;
    std::vector<std::string> required;
    std::string failure;               // empty: the load succeeds
    std::vector<std::string> ignored;  // the extensions of "gltf.extension-ignored", in order
  };
  const Case cases[] = {
      {"draco required",
       {"KHR_draco_mesh_compression"},
       {"KHR_draco_mesh_compression"},
       "Required glTF extensions are not available: KHR_draco_mesh_compression.",
       {}},
      {"both required",
       {"KHR_texture_basisu", "KHR_draco_mesh_compression"},
       {"KHR_texture_basisu", "KHR_draco_mesh_compression"},
       "Required glTF extensions are not available: KHR_draco_mesh_compression, "
       "KHR_texture_basisu.",
       {}},
      {"basisu optional", {"KHR_texture_basisu"}, {}, "", {"KHR_texture_basisu"}},
      {"both optional",
       {"KHR_texture_basisu", "KHR_draco_mesh_compression"},
       {},
       "",
       {"KHR_draco_mesh_compression", "KHR_texture_basisu"}},
      {"honoured required", {"KHR_texture_transform"}, {"KHR_texture_transform"}, "", {}},
      {"unknown required",
       {"EXT_meshopt_compression"},
       {"EXT_meshopt_compression"},
       "Required glTF extensions are not available: EXT_meshopt_compression.",
       {}},
      {"drawn required",
       {"KHR_lights_punctual", "KHR_materials_emissive_strength", "KHR_mesh_quantization",
        "KHR_texture_transform"},
       {"KHR_lights_punctual", "KHR_materials_emissive_strength", "KHR_mesh_quantization",
        "KHR_texture_transform"},
       "",
       {}},
      {"required and drawn are not warned, optional and not drawn are",
       {"KHR_materials_transmission", "KHR_texture_transform", "KHR_materials_volume",
        "KHR_materials_ior", "KHR_materials_clearcoat", "KHR_materials_sheen",
        "KHR_materials_specular", "KHR_materials_iridescence", "KHR_materials_anisotropy",
        "KHR_materials_variants", "EXT_mesh_gpu_instancing", "KHR_materials_unlit",
        "KHR_lights_punctual", "KHR_materials_emissive_strength", "KHR_mesh_quantization",
        "EXT_vendor_thing"},
       {"KHR_texture_transform"},
       "",
       {"EXT_mesh_gpu_instancing", "EXT_vendor_thing", "KHR_materials_anisotropy",
        "KHR_materials_clearcoat", "KHR_materials_ior", "KHR_materials_iridescence",
        "KHR_materials_sheen", "KHR_materials_specular", "KHR_materials_transmission",
        "KHR_materials_unlit", "KHR_materials_variants", "KHR_materials_volume"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GltfDocumentBuilder builder = triangleDocument();
    builder.manifest()["extensionsUsed"] = c.used;
    builder.manifest()["extensionsRequired"] = c.required;
    if (!c.failure.empty()) {
      const GltfSceneLoaderError error = loadFailure("m.glb", builder.glb());
      EXPECT_EQ(error.kind(), GltfSceneLoaderError::Kind::unsupportedRequiredExtensions);
      EXPECT_EQ(error.description(), c.failure);
      continue;
    }
    const ModelSceneLoadResult result = load("m.glb", builder.glb());
    ASSERT_EQ(result.diagnostics.size(), c.ignored.size());
    for (std::size_t i = 0; i < c.ignored.size(); ++i) {
      EXPECT_EQ(result.diagnostics[i].code, "gltf.extension-ignored");
      EXPECT_EQ(result.diagnostics[i].severity, ModelDiagnosticSeverity::warning);
      EXPECT_EQ(result.diagnostics[i].format, ModelFormat::glb);
      EXPECT_EQ(result.diagnostics[i].message,
                "Optional glTF extension '" + c.ignored[i] + "' is not rendered.");
      EXPECT_EQ(result.diagnostics[i].resourcePath, (dir.path() / "m.glb").string());
    }
  }
}

// The description names the file alone; the reason stays with the error for callers that
// look, never in the sentence.
TEST_F(GltfSceneLoaderTest, FailuresNameTheFileAndKeepTheirReasonApart) {
  GltfDocumentBuilder empty;
  empty.addTriangleMesh();  // a mesh that no node shows
  empty.setScene({empty.addNode({{"name", "nothing"}})});
  // The loader fails a scene without geometry itself, whoever calls it.
  const GltfSceneLoaderError noGeometry = loadFailure("empty.glb", empty.glb());
  EXPECT_EQ(noGeometry.kind(), GltfSceneLoaderError::Kind::emptyScene);
  EXPECT_EQ(noGeometry.description(), "empty.glb contains no renderable glTF scene.");

  // A chunk after the manifest that reaches past the container is refused before the reader
  // sees it.
  std::string overlong = empty.glb();
  overlong.replace(overlong.size() - empty.binary().size() - 8, 4,
                   std::string("\xFF\x00\x00\x00", 4));
  // A GLB buffer of byteLength 0, which the reader meets with an exception of its own.
  GltfDocumentBuilder emptyBuffer = triangleDocument();
  emptyBuffer.manifest()["buffers"] = nlohmann::json::array({{{"byteLength", 0}}});
  const std::string zeroLength =
      testing::glbContainer({{testing::kGlbJsonChunk, emptyBuffer.manifest().dump()},
                             {testing::kGlbBinaryChunk, emptyBuffer.binary()}});
  GltfDocumentBuilder badExtensions = triangleDocument();
  badExtensions.manifest()["extensionsUsed"] = "KHR_texture_basisu";
  // An index past the vertices fails the load instead of reading past the data.
  GltfDocumentBuilder badIndex;
  const int positions = badIndex.addFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
  badIndex.setScene(
      {badIndex.addNode({{"mesh", badIndex.addMesh(positions, badIndex.addIndices({0, 1, 7}))}})});
  // An accessor reaching past its buffer view fails too.
  GltfDocumentBuilder badAccessor = triangleDocument();
  badAccessor.manifest()["accessors"][0]["count"] = 4;
  // An attribute of another length than its primitive's positions.
  GltfDocumentBuilder shortNormals = triangleDocument();
  shortNormals.manifest()["meshes"][0]["primitives"][0]["attributes"]["NORMAL"] =
      shortNormals.addFloats({0, 0, 1, 0, 0, 1}, "VEC3");

  struct Case {
    std::string name;
    std::string bytes;
    std::string reason;  // how the reason begins
  };
  const Case cases[] = {
      {"bad.gltf", badExtensions.gltfWithDataUri(),
       "The glTF manifest is not a valid JSON object."},
      {"overlong.glb", overlong, "The GLB container header or chunk table is invalid."},
      {"zero.glb", zeroLength, "The glTF reader stopped on malformed data ("},
      {"index.glb", badIndex.glb(),
       "glTF mesh 0 primitive 0 names vertex 7 in its indices (accessor 1), but it has 3 "
       "vertices."},
      {"accessor.glb", badAccessor.glb(), "glTF accessor 0 reads past the end of its buffer view."},
      {"normals.glb", shortNormals.glb(),
       "glTF mesh 0 primitive 0 attribute NORMAL (accessor 1) has 2 elements for 3 vertices."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GltfSceneLoaderError error = loadFailure(c.name, c.bytes);
    EXPECT_EQ(error.kind(), GltfSceneLoaderError::Kind::loadFailed);
    EXPECT_EQ(error.description(), c.name + " could not be loaded as glTF.");
    EXPECT_EQ(error.underlyingDescription().value_or("").find(c.reason), 0u)
        << error.underlyingDescription().value_or("");
  }
}

// The manifest the staging parsed is taken only for the very bytes it was parsed from: a model
// that changed since then is parsed again. The parsed value here differs from the file by a
// required extension that is not drawn, so the outcome tells which one the load used.
TEST_F(GltfSceneLoaderTest, StagedManifestIsTakenOnlyForTheBytesItWasParsedFrom) {
  const std::string bytes = triangleDocument().gltfWithDataUri();
  nlohmann::json value = nlohmann::json::parse(bytes);
  value["extensionsUsed"] = {"KHR_draco_mesh_compression"};
  value["extensionsRequired"] = {"KHR_draco_mesh_compression"};
  std::string sameSize = bytes;
  sameSize.front() = ' ';
  struct Case {
    const char* name;
    std::string parsedFrom;
    bool taken;
  };
  const Case cases[] = {
      {"the same bytes", bytes, true},
      {"bytes changed in place", sameSize, false},
      {"bytes grown", bytes + " ", false},
      {"no bytes", "", false},
  };
  ModelLoadRequest request;
  request.modelPath = dir.writeFile("tri.gltf", bytes);
  request.format = ModelFormat::gltf;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto manifest = std::make_shared<ParsedManifest>();
    std::shared_ptr<std::uint8_t[]> data(new std::uint8_t[c.parsedFrom.size()]);
    std::memcpy(data.get(), c.parsedFrom.data(), c.parsedFrom.size());
    manifest->bytes = {std::move(data), c.parsedFrom.size()};
    manifest->value = value;
    request.manifest = std::move(manifest);
    if (c.taken) {
      try {
        GltfSceneLoader::loadScene(request);
        ADD_FAILURE() << "the staged manifest was not taken";
      } catch (const GltfSceneLoaderError& error) {
        EXPECT_EQ(error.kind(), GltfSceneLoaderError::Kind::unsupportedRequiredExtensions);
      }
    } else {
      EXPECT_EQ(GltfSceneLoader::loadScene(request).scene->rootNode()->children().size(), 1u);
    }
  }
}

TEST_F(GltfSceneLoaderTest, BufferAndImageUrisAreConfinedForBothFormats) {
  GltfDocumentBuilder builder = triangleDocument();
  dir.writeFile("bin/tri data.bin", builder.binary());
  // A safe external buffer, percent-encoded, is read from inside the folder. "~" and a decoded
  // ":" are ordinary characters of its name.
  EXPECT_NO_THROW(load("ok.gltf", builder.gltfWithBufferUri("bin/tri%20data.bin")));
  dir.writeFile("~tri.bin", builder.binary());
  dir.writeFile("a:tri.bin", builder.binary());
  for (const char* uri : {"~tri.bin", "%7Etri.bin", "a%3Atri.bin"}) {
    SCOPED_TRACE(uri);
    EXPECT_EQ(load("named.gltf", builder.gltfWithBufferUri(uri))
                  .scene->rootNode()
                  ->children()
                  .front()
                  ->geometry()
                  ->vertexCount(),
              3u);
  }

  dir.writeFile("outside/secret.bin", builder.binary());
  dir.makeFolder("inside");
  stdfs::create_symlink(dir.path() / "outside", dir.path() / "inside/linked");
  const std::string unsafe[] = {"../outside/secret.bin",
                                "/etc/passwd",
                                "bin/tri%20data.bin?x",
                                "bin/tri%20data.bin#x",
                                "file:///etc/passwd",
                                "bin\\x.bin",
                                "a%00.bin",
                                "//host/x.bin",
                                "DATA:application/octet-stream;base64,AAAA"};
  for (const std::string& uri : unsafe) {
    SCOPED_TRACE(uri);
    nlohmann::json gltf = nlohmann::json::parse(builder.gltfWithBufferUri(uri));
    EXPECT_EQ(loadFailure("u.gltf", gltf.dump()).underlyingDescription(),
              "Die Ressource " + uri + " liegt außerhalb des erlaubten Asset-Ordners.");
    // The same URI for an image of a GLB.
    GltfDocumentBuilder glb = triangleDocument();
    glb.manifest()["images"] = nlohmann::json::array({{{"uri", uri}}});
    EXPECT_EQ(loadFailure("u.glb", glb.glb()).kind(), GltfSceneLoaderError::Kind::loadFailed);
  }
  // A link on the way to a buffer is never followed, even when it leads inside.
  const GltfSceneLoaderError linked =
      loadFailure("link.gltf", builder.gltfWithBufferUri("inside/linked/secret.bin"));
  EXPECT_EQ(linked.kind(), GltfSceneLoaderError::Kind::loadFailed);
}

TEST_F(GltfSceneLoaderTest, UndecodableImageWarnsAndLeavesAnImageReference) {
  GltfDocumentBuilder builder = triangleDocument();
  dir.writeFile("broken.png", "not a png");
  builder.manifest()["images"] = nlohmann::json::array({{{"uri", "broken.png"}}});
  builder.manifest()["textures"] = nlohmann::json::array({{{"source", 0}}});
  builder.manifest()["materials"] =
      nlohmann::json::array({{{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}}}}});
  builder.manifest()["meshes"][0]["primitives"][0]["material"] = 0;
  const ModelSceneLoadResult result = load("tex.glb", builder.glb());
  ASSERT_EQ(result.diagnostics.size(), 1u);
  EXPECT_EQ(result.diagnostics[0].code, "gltf.texture-unavailable");
  const auto& material = result.scene->rootNode()->children()[0]->geometry()->materials()[0];
  ASSERT_TRUE(material->diffuse.image());
  EXPECT_EQ(material->diffuse.image()->image, nullptr);
  EXPECT_EQ(material->diffuse.image()->sourcePath, (dir.path() / "broken.png").string());
}

// A GLB's large float accessors and 32-bit triangle indices are read where they lie in the file
// and the reader is given the container without them; the scene must be the one the same
// document gives as glTF, whose buffer is decoded and copied: every float bit for bit, the
// indices (16-bit ones copied, 32-bit ones in place, an incomplete last triangle dropped), and an
// image stored in the buffer between the geometry's arrays.
TEST_F(GltfSceneLoaderTest, GlbGeometryReadInPlaceEqualsTheCopiedDocument) {
  constexpr std::size_t kVertices = 9000;  // positions of over 64 KiB
  std::vector<float> positions;
  std::vector<float> texcoords;
  std::vector<std::uint16_t> indices;
  for (std::size_t i = 0; i < kVertices; ++i) {
    const float f = static_cast<float>(i);
    positions.insert(positions.end(), {f * 0.001f, i % 7 == 0 ? -0.0f : 1.0f / (f + 1.0f), -f});
    texcoords.insert(texcoords.end(), {f / kVertices, 1.0f - f / kVertices});
  }
  for (std::size_t i = 0; i < kVertices; ++i) {
    indices.push_back(static_cast<std::uint16_t>(i));
  }
  image::RgbaImage pixels(3, 1);
  pixels.pixel(2, 0)[0] = 200;
  pixels.pixel(2, 0)[3] = 255;

  GltfDocumentBuilder builder;
  const int position = builder.addFloats(positions, "VEC3");
  const int index = builder.addIndices(indices);
  builder.addEmbeddedImage(image::encodePng(pixels), "image/png");
  const int texcoord = builder.addFloats(texcoords, "VEC2");  // after the image
  builder.manifest()["materials"] =
      nlohmann::json::array({{{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}}}}});
  const int mesh = builder.addMesh(position, index, 4, 0, {{"TEXCOORD_0", texcoord}});
  std::vector<std::int64_t> wideIndices;  // over 64 KiB, and one index past the last triangle
  for (std::size_t i = 0; i < 2 * kVertices + 1; ++i) {
    wideIndices.push_back(static_cast<std::int64_t>((i * 7) % kVertices));
  }
  const int wideIndex = builder.addIntegers(wideIndices, 5125, "SCALAR");
  builder.manifest()["accessors"][static_cast<std::size_t>(wideIndex)].erase("normalized");
  const int wideMesh = builder.addMesh(position, wideIndex);
  builder.setScene({builder.addNode({{"mesh", mesh}}), builder.addNode({{"mesh", wideMesh}})});

  const ModelSceneLoadResult inPlace = load("big.glb", builder.glb());
  const ModelSceneLoadResult copied = load("big.gltf", builder.gltfWithDataUri());
  const sg::Geometry& a = *inPlace.scene->rootNode()->children()[0]->geometry();
  const sg::Geometry& b = *copied.scene->rootNode()->children()[0]->geometry();
  ASSERT_EQ(a.sources().size(), 2u);
  ASSERT_EQ(a.sources().size(), b.sources().size());
  for (std::size_t s = 0; s < a.sources().size(); ++s) {
    const std::span<const float> x = a.sources()[s]->data();
    const std::span<const float> y = b.sources()[s]->data();
    ASSERT_EQ(x.size(), y.size());
    EXPECT_EQ(std::memcmp(x.data(), y.data(), x.size_bytes()), 0) << "source " << s;
  }
  EXPECT_EQ(a.sources()[0]->data()[7 * 3 + 1], -0.0f);
  EXPECT_TRUE(std::signbit(a.sources()[0]->data()[7 * 3 + 1]));
  const std::span<const std::uint32_t> elementIndices = a.elements()[0]->indices();
  EXPECT_TRUE(std::equal(elementIndices.begin(), elementIndices.end(),
                         b.elements()[0]->indices().begin(), b.elements()[0]->indices().end()));
  const sg::GeometryElement& wide =
      *inPlace.scene->rootNode()->children()[1]->geometry()->elements()[0];
  const sg::GeometryElement& wideCopied =
      *copied.scene->rootNode()->children()[1]->geometry()->elements()[0];
  EXPECT_EQ(wide.indexCount(), 2 * kVertices);
  EXPECT_TRUE(std::equal(wide.indices().begin(), wide.indices().end(), wideCopied.indices().begin(),
                         wideCopied.indices().end()));
  EXPECT_EQ(wide.maximumIndex(), wideCopied.maximumIndex());
  const auto& texture = a.materials()[0]->diffuse.image();
  ASSERT_TRUE(texture && texture->image);
  ASSERT_TRUE(texture->image->pixels());
  EXPECT_EQ(texture->image->pixels()->pixel(2, 0)[0], 200);
  EXPECT_TRUE(inPlace.diagnostics.empty());
}

TEST_F(GltfSceneLoaderTest, GltfOneIsRefusedByName) {
  const std::string v1 = R"({"asset": {"version": "1.0"}, "meshes": {}})";
  const std::string v1Number = R"({"asset": {"version": 1}, "meshes": {"m": {}}})";
  const std::string v1NoVersion = R"({"meshes": {"box": {"primitives": []}}})";
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"v1.gltf", v1},
      {"number.gltf", v1Number},
      {"unversioned.gltf", v1NoVersion},
      {"container.glb", testing::glbContainer({{testing::kGlbJsonChunk, v1}}, 1)},
      {"manifest.glb", testing::glbContainer({{testing::kGlbJsonChunk, v1}})},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    const GltfSceneLoaderError error = loadFailure(name, bytes);
    EXPECT_EQ(error.kind(), GltfSceneLoaderError::Kind::unsupportedVersion);
    EXPECT_EQ(error.description(),
              std::string(name) + " is a glTF 1.0 model; glTF 1.0 is not supported.");
  }
}

TEST_F(GltfSceneLoaderTest, ByteOffsetsTheReaderWouldTakeAsZeroAreRefused) {
  // Sparse substitutions of the triangle's first vertex: one index, one VEC3 value.
  const auto sparseTriangle = [] {
    GltfDocumentBuilder builder = triangleDocument();
    const int indices = builder.addIntegers({0}, 5125, "SCALAR");
    const int values = builder.addFloats({5, 5, 5}, "VEC3");
    nlohmann::json& manifest = builder.manifest();
    manifest["accessors"][0]["sparse"] = {
        {"count", 1},
        {"indices",
         {{"bufferView", manifest["accessors"][indices]["bufferView"]}, {"componentType", 5125}}},
        {"values", {{"bufferView", manifest["accessors"][values]["bufferView"]}}}};
    return builder;
  };
  EXPECT_NO_THROW(load("sparse.glb", sparseTriangle().glb()));

  const std::function<void(nlohmann::json&)> faults[] = {
      [](nlohmann::json& m) { m["accessors"][0]["byteOffset"] = -12; },
      [](nlohmann::json& m) { m["accessors"][0]["byteOffset"] = 1.5; },
      [](nlohmann::json& m) { m["accessors"][0]["sparse"]["values"]["byteOffset"] = 13; },
      [](nlohmann::json& m) {
        m["accessors"][0]["sparse"]["values"]["byteOffset"] = std::uint64_t{1} << 32;
      },
      [](nlohmann::json& m) { m["accessors"][0]["sparse"]["indices"]["byteOffset"] = -4; },
  };
  for (std::size_t i = 0; i < std::size(faults); ++i) {
    SCOPED_TRACE(i);
    GltfDocumentBuilder builder = sparseTriangle();
    faults[i](builder.manifest());
    const GltfSceneLoaderError error = loadFailure("offset.glb", builder.glb());
    EXPECT_EQ(error.kind(), GltfSceneLoaderError::Kind::loadFailed);
    EXPECT_EQ(error.underlyingDescription(),
              "glTF accessor 0 has a byte offset outside its buffer view.");
  }
}

TEST_F(GltfSceneLoaderTest, GeometryPastTheBudgetFailsTheLoad) {
  // Accessors without buffer views are zeros that no byte of the file backs; six of 1 GiB each
  // fail at the first, before anything is allocated.
  const GltfDocumentBuilder bomb = testing::unbackedGeometryBomb();
  const GltfSceneLoaderError error = loadFailure("bomb.glb", bomb.glb());
  EXPECT_EQ(error.kind(), GltfSceneLoaderError::Kind::geometryTooLarge);
  EXPECT_EQ(error.description(),
            "bomb.glb could not be loaded: its geometry needs more than 256 MiB, the most a model "
            "of its size may use.");

  // The budget is for the whole model: six meshes of 48 MiB each (drawing one triangle) pass it
  // together, while one such mesh shown by six nodes is read once and stays within it.
  GltfDocumentBuilder six;
  six.addFloats({0, 0, 0}, "VEC3");
  const int triangle = six.addIndices({0, 1, 2});
  GltfDocumentBuilder instanced = six;
  const int shared = instanced.addMesh(instanced.addUnbackedFloats(4 << 20, "VEC3"), triangle);
  std::vector<int> sixMeshes;
  std::vector<int> instances;
  for (int i = 0; i < 6; ++i) {
    sixMeshes.push_back(
        six.addNode({{"mesh", six.addMesh(six.addUnbackedFloats(4 << 20, "VEC3"), triangle)}}));
    instances.push_back(instanced.addNode({{"mesh", shared}}));
  }
  six.setScene(sixMeshes);
  instanced.setScene(instances);
  EXPECT_EQ(loadFailure("six.glb", six.glb()).kind(), GltfSceneLoaderError::Kind::geometryTooLarge);
  const auto scene = load("instanced.glb", instanced.glb()).scene;
  const auto& roots = scene->rootNode()->children();
  ASSERT_EQ(roots.size(), 6u);
  EXPECT_EQ(roots.front()->geometry(), roots.back()->geometry());
}

// Drawing a mesh at a node's morph weights reads the targets again and writes new vertices: each
// set of weights counts against the budget. A 48 MiB mesh whose target is read once stays within
// it at one set of weights shown by three nodes, and passes it at three different sets.
TEST_F(GltfSceneLoaderTest, GeometryMorphedToEachNodesWeightsCountsAgainstTheBudget) {
  const auto document = [](const std::vector<double>& nodeWeights) {
    GltfDocumentBuilder builder;
    const int positions = builder.addUnbackedFloats(4 << 20, "VEC3");
    const int mesh = builder.addMesh(positions, builder.addIndices({0, 1, 2}));
    builder.manifest()["meshes"][mesh]["primitives"][0]["targets"] = {{{"POSITION", positions}}};
    std::vector<int> nodes;
    for (double weight : nodeWeights) {
      nodes.push_back(builder.addNode({{"mesh", mesh}, {"weights", {weight}}}));
    }
    builder.setScene(nodes);
    return builder.glb();
  };
  const auto scene = load("same.glb", document({1.0, 1.0, 1.0})).scene;
  const auto& roots = scene->rootNode()->children();
  ASSERT_EQ(roots.size(), 3u);
  EXPECT_EQ(roots.front()->geometry(), roots.back()->geometry());
  EXPECT_EQ(loadFailure("distinct.glb", document({1.0, 2.0, 3.0})).kind(),
            GltfSceneLoaderError::Kind::geometryTooLarge);
}

}  // namespace
}  // namespace orvanel::import::gltf
