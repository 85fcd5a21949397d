#include "platform/error/error.h"

#include <gtest/gtest.h>

namespace orvanel {
namespace {

TEST(ErrorTest, DescriptionIsTheSentenceGivenAtConstruction) {
  const Error error("Missing input model path.");
  EXPECT_EQ(error.description(), "Missing input model path.");
  EXPECT_STREQ(error.what(), "Missing input model path.");
}

}  // namespace
}  // namespace orvanel
