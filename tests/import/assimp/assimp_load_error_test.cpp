/*
 * Checks how AssimpLoadError words its description: file name, a colon and Assimp's reason, with
 * trailing dots and line feeds trimmed to one full stop; a reason of only dots and spaces drops
 * along with its colon, while reason() keeps the text as given.
 */
#include "import/assimp/assimp_load_error.h"

#include <string>

#include <gtest/gtest.h>

namespace orvanel::import::assimp {
namespace {

TEST(AssimpLoadErrorTest, DescriptionEndsWithOneFullStop) {
  struct Case {
    std::string reason;
    std::string description;
  };
  const Case cases[] = {
      {"OBJ: Invalid face index",
       "The model file m.obj could not be read: OBJ: Invalid face index."},
      {"OBJ-file is too small.", "The model file m.obj could not be read: OBJ-file is too small."},
      {"followed by digit..\n", "The model file m.obj could not be read: followed by digit."},
      {"", "The model file m.obj could not be read."},
      {" . ", "The model file m.obj could not be read."},
  };
  for (const Case& c : cases) {
    const AssimpLoadError error("m.obj", c.reason);
    EXPECT_EQ(error.description(), c.description) << c.reason;
    EXPECT_EQ(error.reason(), c.reason);
  }
}

}  // namespace
}  // namespace orvanel::import::assimp
