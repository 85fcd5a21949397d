/*
 * Checks that the committed example GLB is byte for byte what the generator produces now, so the
 * file and its generator cannot drift apart; any difference fails with a hint to regenerate it.
 */
#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "../../tools/hinged_box_glb.h"

namespace orvanel {
namespace {

TEST(ExampleModel, CommittedHingedBoxMatchesItsGenerator) {
  std::ifstream in(ORVANEL_SOURCE_DIR "/examples/hinged-box.glb", std::ios::binary);
  ASSERT_TRUE(in) << "examples/hinged-box.glb is missing";
  const std::vector<std::uint8_t> committed((std::istreambuf_iterator<char>(in)),
                                            std::istreambuf_iterator<char>());
  EXPECT_EQ(committed, examples::makeHingedBoxGlb())
      << "regenerate it with tools/make_hinged_box.cpp";
}

}  // namespace
}  // namespace orvanel
