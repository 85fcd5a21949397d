/*
 * Checks the preflight that finds a glTF manifest before full loading: the GLB container parser
 * that pulls out the JSON chunk, the bounded little-endian reader it rests on, and the inspection
 * that reads the extension lists from a plain glTF file or a GLB. Each table case either expects
 * the JSON text back or expects a GltfManifestPreflightError of a given kind. JSON text that does
 * not parse surfaces as json::JsonError instead.
 */
#include "import/gltf/gltf_manifest_preflight.h"

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "platform/json/json_error.h"
#include "support/gltf_document_builder.h"

namespace orvanel::import::gltf::detail {
namespace {

using testing::appendUint32;
using testing::glbContainer;
using testing::kGlbBinaryChunk;
using testing::kGlbJsonChunk;
using Kind = GltfManifestPreflightError::Kind;

// Views the string's bytes in place, without copying, so the span is valid only while that string
// lives; every caller below passes a string that outlives the call.
std::span<const std::uint8_t> bytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(GltfManifestPreflightTest, GlbContainerTable) {
  const std::string json = R"({"asset":{"version":"2.0"}})";
  std::string lastChunkPastLength = glbContainer({{kGlbJsonChunk, json}});
  // Dropping the last four bytes leaves the header's total length four bytes larger than the file,
  // the case named "length above the file".
  lastChunkPastLength.resize(lastChunkPastLength.size() - 4);  // header length still says more
  std::string shortened = glbContainer({{kGlbBinaryChunk, "abcd"}, {kGlbJsonChunk, json}});
  // The third argument overrides the header's total length. 20 covers the 12-byte header and one
  // 8-byte chunk header, so the binary chunk's four data bytes lie past the declared end.
  std::string runsPastLength = glbContainer({{kGlbBinaryChunk, "abcd"}}, 2, 20);
  std::string truncatedHeader = glbContainer({{kGlbJsonChunk, json}}, 2, 21);
  // Passing false leaves the three-byte binary chunk unpadded, so the JSON chunk header after it
  // starts off a four-byte boundary and must still be found.
  std::string unalignedBinary =
      glbContainer({{kGlbBinaryChunk, "abc"}, {kGlbJsonChunk, json}}, 2, std::nullopt, false);

  struct Case {
    const char* name;
    std::string bytes;
    std::optional<Kind> failure;  // nothing: the JSON chunk is found and equals `json`
  };
  // The JSON chunk may follow another chunk, and bytes past the declared length are ignored. A
  // header declaring 20 bytes, followed by eight zero bytes, reads as one empty chunk of type
  // zero, which is not JSON, so that case is missingGLBJSON rather than invalidGLB.
  const Case cases[] = {
      {"json first", glbContainer({{kGlbJsonChunk, json}}), {}},
      {"json second", glbContainer({{kGlbBinaryChunk, "abcd"}, {kGlbJsonChunk, json}}), {}},
      {"unaligned chunk taken as written", unalignedBinary, {}},
      {"trailing bytes beyond the length", glbContainer({{kGlbJsonChunk, json}}) + "junk", {}},
      {"no json chunk", glbContainer({{kGlbBinaryChunk, "abcd"}}), Kind::missingGLBJSON},
      {"header only", glbContainer({}, 2, 20) + std::string(8, '\0'), Kind::missingGLBJSON},
      {"chunk past the length", runsPastLength + std::string(8, '\0'), Kind::invalidGLB},
      {"chunk header past the length", truncatedHeader, Kind::invalidGLB},
      {"length above the file", lastChunkPastLength, Kind::invalidGLB},
      {"version 1", glbContainer({{kGlbJsonChunk, json}}, 1), Kind::invalidGLB},
      {"length below 20", glbContainer({{kGlbJsonChunk, json}}, 2, 19), Kind::invalidGLB},
      {"fewer than 20 bytes", "glTF\x02\0\0\0\x10\0\0\0", Kind::invalidGLB},
      {"wrong magic", "GLTF" + glbContainer({{kGlbJsonChunk, json}}).substr(4), Kind::invalidGLB},
      {"empty", "", Kind::invalidGLB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.failure) {
      const auto manifest = GltfManifestPreflight::jsonManifest(bytesOf(c.bytes));
      std::string text(reinterpret_cast<const char*>(manifest.data()), manifest.size());
      // The JSON chunk may be padded with trailing spaces to a four-byte multiple, as GLB allows,
      // so they are trimmed before the text is compared.
      while (!text.empty() && text.back() == ' ') {
        text.pop_back();
      }
      EXPECT_EQ(text, json);
      continue;
    }
    try {
      GltfManifestPreflight::jsonManifest(bytesOf(c.bytes));
      ADD_FAILURE() << "accepted";
    } catch (const GltfManifestPreflightError& error) {
      EXPECT_EQ(error.kind(), *c.failure);
    }
  }
  EXPECT_EQ(GltfManifestPreflightError(Kind::invalidGLB).description(),
            "The GLB container header or chunk table is invalid.");
  EXPECT_EQ(GltfManifestPreflightError(Kind::missingGLBJSON).description(),
            "The GLB container has no JSON manifest chunk.");
  EXPECT_EQ(GltfManifestPreflightError(Kind::invalidJSON).description(),
            "The glTF manifest is not a valid JSON object.");
}

TEST(GltfManifestPreflightTest, Uint32ReadsLittleEndianWithinBounds) {
  std::string bytes;
  appendUint32(bytes, 0x01020304);
  // 0x01020304 was appended little-endian, so offset 0 reads it back unchanged. At offset 1 only
  // three bytes remain, and the reader gives nullopt instead of reading past the end.
  EXPECT_EQ(GltfManifestPreflight::uint32(bytesOf(bytes), 0), 0x01020304u);
  EXPECT_EQ(GltfManifestPreflight::uint32(bytesOf(bytes), 1), std::nullopt);
  EXPECT_EQ(GltfManifestPreflight::uint32(bytesOf(bytes), -1), std::nullopt);
}

TEST(GltfManifestPreflightTest, InspectionOfBothFormats) {
  const std::string json =
      R"({"extensionsUsed":["KHR_texture_basisu","KHR_lights_punctual"],"extensionsRequired":[]})";
  const std::string glb = glbContainer({{kGlbJsonChunk, json}});
  // The same manifest, bare and wrapped in a GLB, must give the same inspection, so the format
  // argument only decides how the manifest bytes are found.
  for (const auto& [bytes, format] :
       {std::pair{json, ModelFormat::gltf}, {glb, ModelFormat::glb}}) {
    const auto inspection = GltfManifestPreflight::inspect(bytesOf(bytes), format);
    // The extension lists come back as sorted sets, so the order written in the manifest does not
    // matter.
    EXPECT_EQ(inspection.extensionsUsed,
              (std::set<std::string>{"KHR_lights_punctual", "KHR_texture_basisu"}));
    EXPECT_TRUE(inspection.extensionsRequired.empty());
  }
  const auto expectKind = [&](const std::string& text, Kind kind) {
    try {
      GltfManifestPreflight::inspect(bytesOf(text), ModelFormat::gltf);
      ADD_FAILURE() << text;
    } catch (const GltfManifestPreflightError& error) {
      EXPECT_EQ(error.kind(), kind) << text;
    }
  };
  // These inputs are each refused as invalidJSON: a top-level array, an extensionsUsed that is a
  // string, and an extensionsRequired holding a number.
  expectKind("[]", Kind::invalidJSON);
  expectKind(R"({"extensionsUsed":"KHR_lights_punctual"})", Kind::invalidJSON);
  expectKind(R"({"extensionsRequired":[1]})", Kind::invalidJSON);
  EXPECT_THROW(GltfManifestPreflight::inspect(bytesOf("{"), ModelFormat::gltf), json::JsonError);
  // An object with no extension members is accepted with empty sets.
  EXPECT_TRUE(
      GltfManifestPreflight::inspect(bytesOf("{}"), ModelFormat::gltf).extensionsUsed.empty());
}

}  // namespace
}  // namespace orvanel::import::gltf::detail
