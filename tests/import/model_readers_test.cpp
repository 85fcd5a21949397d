// The table of readers: every format has exactly one reader, and a file that draws nothing is
// refused or reported by its reader's rule in the one place the dispatcher applies it.
#include "import/model_readers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/common/scene_load_error.h"
#include "import/model_scene_loading.h"
#include "support/temporary_test_directory.h"

namespace orvanel::import {
namespace {

TEST(ModelReadersTest, EveryFormatIsReadByOneReaderInCaseOrder) {
  // The usage text and the staging read the formats from this table, so its order is the
  // order the program lists formats in.
  std::vector<ModelFormat> listed;
  for (const ModelReader* reader : modelReaders()) {
    ASSERT_NE(reader->read, nullptr);
    for (const ReadFormat& read : reader->formats) {
      listed.push_back(read.format);
      EXPECT_EQ(&modelReader(read.format), reader);
      EXPECT_EQ(&readFormat(read.format), &read);
    }
  }
  EXPECT_EQ(listed, std::vector<ModelFormat>(kAllModelFormats.begin(), kAllModelFormats.end()));
}

TEST(ModelReadersTest, FilesWithoutGeometryFailAsEmpty) {
  testing::TemporaryTestDirectory directory;
  struct Case {
    const char* name;
    std::string bytes;
    ModelFormat format;
  };
  const Case cases[] = {
      {"binary.stl", std::string(80, ' ') + std::string(4, '\0'), ModelFormat::stl},
      {"ascii.stl", "solid empty\nendsolid empty\n", ModelFormat::stl},
      {"vertices.ply",
       "ply\nformat ascii 1.0\nelement vertex 0\nproperty float x\nproperty float y\n"
       "property float z\nend_header\n",
       ModelFormat::ply},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = directory.writeFile(c.name, c.bytes);
    try {
      loadModelScene(file, c.format, {});
      ADD_FAILURE() << "loaded";
    } catch (const SceneLoadError& error) {
      EXPECT_EQ(error.kind(), SceneLoadError::Kind::noDrawableGeometry);
      EXPECT_EQ(error.description(), SceneLoadError::noDrawableGeometry(file).description());
    }
  }
}

}  // namespace
}  // namespace orvanel::import
