/*
 * Tests the life of a TextureImage: pending until decoded, decoded once at the size reduce() set,
 * then released while keeping what the decode found; a failing decoder or leaveOut() leaves it
 * unavailable with its failure text, and one built from pixels at hand starts decoded.
 * CountedImage gives each test a TextureImage whose decoder counts its calls in a shared counter.
 */
#include "platform/image/texture_image.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/error/error.h"

namespace orvanel::image {
namespace {

// An image to be decoded later whose decoder counts its calls and makes a 4 x 2 image (halved as
// asked), translucent in one texel.
struct CountedImage {
  // The counter is shared with the decoder's lambda, so the test can read it however long the
  // TextureImage keeps the lambda.
  std::shared_ptr<int> calls = std::make_shared<int>(0);
  std::shared_ptr<TextureImage> image;

  explicit CountedImage(bool fails = false) {
    image = std::make_shared<TextureImage>(ImageSize{4, 2}, [calls = calls, fails](int halvings) {
      ++*calls;
      if (fails) {
        throw Error("The image could not be decoded: corrupt.");
      }
      // Halved by shifting: one halving gives 2 x 1, the size reduce(1) plans for a declared 4 x
      // 2.
      RgbaImage pixels(4 >> halvings, 2 >> halvings);
      std::fill(pixels.pixels.begin(), pixels.pixels.end(), 255);
      // Byte 3 is the first texel's alpha; 100 makes it translucent, so hasTransparency() is true
      // after decoding.
      pixels.pixels[3] = 100;
      return pixels;
    });
  }
};

TEST(TextureImageTest, IsDecodedOnceAtItsPlannedSizeAndKeepsItsFactsAfterRelease) {
  CountedImage counted;
  TextureImage& image = *counted.image;
  EXPECT_EQ(image.state(), TextureImage::State::pending);
  // reduce() before decoding sets the size the decoder is asked for, while declaredSize() keeps
  // the size declared.
  image.reduce(1);
  EXPECT_EQ(image.size(), (ImageSize{2, 1}));
  EXPECT_EQ(image.declaredSize(), (ImageSize{4, 2}));
  ASSERT_TRUE(image.decode());
  ASSERT_NE(image.pixels(), nullptr);
  EXPECT_EQ(image.pixels()->width, 2);
  EXPECT_TRUE(image.hasTransparency());

  image.releasePixels();
  EXPECT_EQ(image.state(), TextureImage::State::released);
  EXPECT_EQ(image.pixels(), nullptr);
  // After release decode() returns false instead of decoding again, which keeps the call count at
  // 1.
  EXPECT_FALSE(image.decode());
  image.reduce(0);  // too late: nothing changes
  EXPECT_EQ(image.size(), (ImageSize{2, 1}));
  // What was learnt at the decode stays.
  EXPECT_TRUE(image.hasTransparency());
  EXPECT_EQ(*counted.calls, 1);
}

TEST(TextureImageTest, AFailedOrLeftOutImageIsNeverDecodedAgain) {
  CountedImage failing(true);
  // pixels() asks for a decode, yet the second call does not retry the failed one: the count stays
  // 1.
  EXPECT_EQ(failing.image->pixels(), nullptr);
  EXPECT_EQ(failing.image->pixels(), nullptr);
  EXPECT_EQ(failing.image->state(), TextureImage::State::unavailable);
  EXPECT_EQ(failing.image->failure(), "The image could not be decoded: corrupt.");
  EXPECT_FALSE(failing.image->hasTransparency());
  EXPECT_EQ(*failing.calls, 1);

  CountedImage leftOut;
  leftOut.image->leaveOut("it does not fit");
  EXPECT_EQ(leftOut.image->pixels(), nullptr);
  EXPECT_EQ(leftOut.image->failure(), "it does not fit");
  // A left-out image never calls its decoder.
  EXPECT_EQ(*leftOut.calls, 0);
}

TEST(TextureImageTest, PixelsAtHandAreDecodedAlready) {
  auto pixels = std::make_shared<RgbaImage>(3, 1);
  std::fill(pixels->pixels.begin(), pixels->pixels.end(), 255);
  TextureImage image(pixels);
  EXPECT_EQ(image.state(), TextureImage::State::decoded);
  EXPECT_EQ(image.pixels(), pixels.get());
  EXPECT_FALSE(image.hasTransparency());
  // A null pixel pointer gives an image that is unavailable from the start.
  EXPECT_EQ(TextureImage(nullptr).state(), TextureImage::State::unavailable);
}

}  // namespace
}  // namespace orvanel::image
