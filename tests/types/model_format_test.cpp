/*
 * Tests the model format enumeration: its raw values and their order, lookup by raw value and by
 * file path, and its JSON form.
 */
#include "types/model_format.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/json/json_error.h"

namespace orvanel {
namespace {

TEST(ModelFormatTest, RawValuesInCaseOrder) {
  std::string joined;
  for (const ModelFormat format : kAllModelFormats)
    joined += std::string(rawValue(format)) + " ";
  // The string follows the order of kAllModelFormats, so adding or moving a format changes both
  // this string and the description below.
  EXPECT_EQ(joined, "fbx obj dae scn usd usda usdc usdz gltf glb stl ply ");
  for (const ModelFormat format : kAllModelFormats) {
    EXPECT_EQ(modelFormatFromRawValue(rawValue(format)), format);
    EXPECT_EQ(fileExtension(format), rawValue(format));
  }
  // Raw values match only in lower case. The description is the upper-cased raw values joined by
  // commas.
  EXPECT_EQ(modelFormatFromRawValue("FBX"), std::nullopt);
  EXPECT_EQ(modelFormatFromRawValue(""), std::nullopt);
  EXPECT_EQ(supportedFileListDescription(),
            "FBX, OBJ, DAE, SCN, USD, USDA, USDC, USDZ, GLTF, GLB, STL, PLY");
}

TEST(ModelFormatTest, RecognisesFilesByTheirLowerCasedExtension) {
  struct Case {
    const char* path;
    std::optional<ModelFormat> format;
  };
  // Only the last extension counts, lower-cased, and a trailing slash is ignored. An empty
  // extension, or an extension on a directory rather than the final name, gives no format.
  const Case cases[] = {
      {"Model.FBX", ModelFormat::fbx},
      {"/models/robot.GLB", ModelFormat::glb},
      {"arm.Glb", ModelFormat::glb},
      {"scene.tar.usdz", ModelFormat::usdz},
      {"/a/b/mesh.ply/", ModelFormat::ply},
      {"model", std::nullopt},
      {"model.", std::nullopt},
      {"texture.jpeg", std::nullopt},
      {"manifest.json", std::nullopt},
      {"dir.fbx/model", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(modelFormatForFile(c.path), c.format) << c.path;
}

TEST(ModelFormatTest, JsonFormIsTheRawValue) {
  EXPECT_EQ(toJson(ModelFormat::gltf), "gltf");
  EXPECT_EQ(modelFormatFromJson("usda", "format"), ModelFormat::usda);
  // Only the exact lower-case string is accepted; a different case or a non-string value throws
  // JsonError.
  EXPECT_THROW(modelFormatFromJson("USDA", "format"), json::JsonError);
  EXPECT_THROW(modelFormatFromJson(3, "format"), json::JsonError);
}

}  // namespace
}  // namespace orvanel
