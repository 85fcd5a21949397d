#include "platform/fs/path_components.h"

#include <gtest/gtest.h>

namespace orvanel::fs {
namespace {

TEST(PathComponentsTest, ExtensionIsReadFromTheLastComponentOnly) {
  struct Case {
    const char* path;
    const char* extension;
    const char* lowercase;
  };
  const Case cases[] = {
      {"/models/a.obj", "obj", "obj"},
      {"/models/.obj", "obj", "obj"},  // a name that is only an extension still has it
      {"/models/A.OBJ", "OBJ", "obj"},
      {"/models/scene.tar.USDZ/", "USDZ", "usdz"},  // trailing slashes are ignored
      {"/models.d/model", "", ""},                  // a dot in a folder's name does not count
      {"/models/model.", "", ""},
      {"model", "", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pathExtension(c.path), c.extension) << c.path;
    EXPECT_EQ(lowercasePathExtension(c.path), c.lowercase) << c.path;
  }
}

}  // namespace
}  // namespace orvanel::fs
