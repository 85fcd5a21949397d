#include "import/common/texture_cache.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "platform/error/error.h"
#include "platform/fs/confined_file.h"
#include "platform/image/image_decoder.h"
#include "platform/image/png_codec.h"
#include "support/temporary_test_directory.h"

namespace orvanel::import {
namespace {

using image::TextureImage;

std::string png(int width, int height) {
  const std::vector<std::uint8_t> bytes = image::encodePng(image::RgbaImage(width, height));
  return {bytes.begin(), bytes.end()};
}

class TextureCacheTest : public ::testing::Test {
 protected:
  // The image of `relative` below the test folder, opened as readers open texture files.
  std::shared_ptr<TextureImage> fileImage(const std::string& relative) {
    const std::filesystem::path root = folder_.path();
    return cache_.file(
        [root, relative] { return fs::openConfinedRegularFileOrThrow(root, relative); }, relative,
        image::kMaximumTextureSide);
  }

  testing::TemporaryTestDirectory folder_;
  TextureCache cache_;
};

// A file is one image however its path is spelt and whatever name links to it; a copy of it is
// another file, and another image.
TEST_F(TextureCacheTest, OneImagePerFileWhateverNamesIt) {
  folder_.writeFile("tex/t.png", png(4, 4));
  folder_.writeFile("tex/copy.png", png(4, 4));
  ASSERT_EQ(::link((folder_.path() / "tex/t.png").c_str(), (folder_.path() / "linked.png").c_str()),
            0);
  const auto image = fileImage("tex/t.png");
  for (const char* spelling :
       {"tex/t.png", "./tex/t.png", "tex//t.png", "tex/./t.png", "linked.png"}) {
    EXPECT_EQ(fileImage(spelling), image) << spelling;
  }
  EXPECT_NE(fileImage("tex/copy.png"), image);
  EXPECT_EQ(cache_.imageCount(), 2u);
  EXPECT_EQ(cache_.decodeCount(), 0u);  // headers only, until the load is complete

  memory::WorkBudget budget;
  EXPECT_TRUE(cache_.decodeAll(budget, ModelFormat::obj).empty());
  EXPECT_EQ(cache_.decodeCount(), 2u);
  EXPECT_EQ(image->state(), TextureImage::State::decoded);
  // Each counted as the texture the driver makes of it: 4 x 4, 2 x 2 and 1 x 1 RGBA pixels.
  EXPECT_EQ(budget.used(memory::WorkBudget::Measure::imageBytes), 2u * 4 * (16 + 4 + 1));
  EXPECT_EQ(budget.used(memory::WorkBudget::Measure::imageDecodeWork), 2u * 16);
  // Decoded images are not decoded again.
  EXPECT_TRUE(cache_.decodeAll(budget, ModelFormat::obj).empty());
  EXPECT_EQ(cache_.decodeCount(), 2u);
}

TEST_F(TextureCacheTest, EmbeddedImagesAreKnownByWhereTheyLie) {
  const std::string bytes = png(2, 2);
  const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                           bytes.size());
  const auto first = cache_.embedded("buffer view 3", data, "image 0", 64);
  EXPECT_EQ(cache_.embedded("buffer view 3", data, "image 1", 64), first);
  EXPECT_NE(cache_.embedded("buffer view 4", data, "image 2", 64), first);
  EXPECT_EQ(cache_.imageCount(), 2u);
}

// What cannot be registered fails the same way each time it is named, and registers nothing.
TEST_F(TextureCacheTest, ARefusedImageIsRefusedAgainWithTheSameReason) {
  folder_.writeFile("broken.png", "not an image");
  folder_.writeFile("wide.png", png(32, 4));
  const auto reason = [&](const std::string& relative, int maximumSide) -> std::string {
    const std::filesystem::path root = folder_.path();
    try {
      cache_.file([root, relative] { return fs::openConfinedRegularFileOrThrow(root, relative); },
                  relative, maximumSide);
    } catch (const Error& error) {
      return error.description();
    }
    return "";
  };
  for (const auto& [file, side] :
       {std::pair{"broken.png", 64}, std::pair{"wide.png", 16}, std::pair{"missing.png", 64}}) {
    const std::string first = reason(file, side);
    EXPECT_FALSE(first.empty()) << file;
    EXPECT_EQ(reason(file, side), first) << file;
  }
  EXPECT_EQ(cache_.imageCount(), 0u);
}

// Images past the budget are reduced (the largest first) before any pixel is decoded, each with
// a warning naming the size drawn; one that does not fit even at the smallest size is left out
// with the texture-unavailable warning; an image whose pixels prove corrupt is left out when it
// is decoded.
TEST_F(TextureCacheTest, DecodesWithinTheBudgetAndSaysWhatWasReducedOrLeftOut) {
  folder_.writeFile("large.png", png(1024, 1024));
  folder_.writeFile("small.png", png(300, 300));
  std::string corrupt = png(64, 64);
  corrupt.resize(corrupt.size() - 30);
  folder_.writeFile("corrupt.png", corrupt);
  const auto large = fileImage("large.png");
  const auto small = fileImage("small.png");
  const auto broken = fileImage("corrupt.png");

  memory::WorkBudget::Allowances allowances = memory::WorkBudget::standardAllowances();
  // 1024² halves twice, to 256², and still 300² does not fit beside it (each with its smaller
  // levels).
  allowances[static_cast<std::size_t>(memory::WorkBudget::Measure::imageBytes)] = {600'000, 0, 0};
  memory::WorkBudget budget(0, "model.obj", allowances);
  const std::vector<ModelLoadDiagnostic> warnings = cache_.decodeAll(budget, ModelFormat::obj);

  ASSERT_EQ(warnings.size(), 3u);
  EXPECT_EQ(warnings[0].code, "scene.texture-reduced");
  EXPECT_EQ(warnings[0].resourcePath, "large.png");
  EXPECT_EQ(warnings[0].message,
            "The texture large.png of 1024 x 1024 pixels is drawn at 256 x 256 pixels: the "
            "model's images decode to more than 0 MiB, the most a model of its size may use.");
  EXPECT_EQ(warnings[1].code, "scene.texture-unavailable");
  EXPECT_EQ(warnings[1].resourcePath, "small.png");
  EXPECT_TRUE(warnings[1].message.starts_with("The texture small.png could not be used: "));
  EXPECT_EQ(warnings[2].code, "scene.texture-unavailable");
  EXPECT_EQ(warnings[2].resourcePath, "corrupt.png");

  ASSERT_NE(large->pixels(), nullptr);
  EXPECT_EQ(large->pixels()->width, 256);
  EXPECT_EQ(small->state(), TextureImage::State::unavailable);
  EXPECT_EQ(broken->state(), TextureImage::State::unavailable);
  EXPECT_EQ(cache_.decodeCount(), 2u);  // the one left out is never decoded
  EXPECT_EQ(budget.used(memory::WorkBudget::Measure::imageBytes),
            (image::ImageSize{256, 256}.textureBytes() + image::ImageSize{64, 64}.textureBytes()));
}

// The file decoded must be the file whose header was read.
TEST_F(TextureCacheTest, AFileReplacedBeforeItIsDecodedIsNotUsed) {
  const auto path = folder_.writeFile("t.png", png(8, 8));
  const auto image = fileImage("t.png");
  // Written while the first still exists, so that it cannot be given the same inode.
  std::filesystem::rename(folder_.writeFile("other.png", png(8, 8)), path);
  memory::WorkBudget budget;
  const std::vector<ModelLoadDiagnostic> warnings = cache_.decodeAll(budget, ModelFormat::obj);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].message,
            "The texture t.png could not be used: The texture file was replaced while the model "
            "was read.");
  EXPECT_EQ(image->state(), TextureImage::State::unavailable);
}

// Rewritten in place (the same inode) between its registration and its decode, a file that now
// declares another image is not decoded: its decode was planned, and charged, for the image
// declared before.
TEST_F(TextureCacheTest, AFileRewrittenInPlaceIsNotDecodedPastItsPlan) {
  const auto path = folder_.writeFile("t.png", png(16, 16));
  const auto image = fileImage("t.png");
  {
    std::ofstream rewrite(path, std::ios::binary | std::ios::trunc);
    rewrite << png(512, 512);
  }
  memory::WorkBudget budget;
  const std::vector<ModelLoadDiagnostic> warnings = cache_.decodeAll(budget, ModelFormat::obj);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].code, "scene.texture-unavailable");
  EXPECT_EQ(warnings[0].message,
            "The texture t.png could not be used: The texture file was replaced while the model "
            "was read.");
  EXPECT_EQ(image->state(), TextureImage::State::unavailable);
}

// The pixels images declare are work to decode however small they are drawn: past the budget's
// allowance of that work, the images of the most (of equals, the first registered) are left out
// before any is decoded, each with one warning, and the rest are decoded.
TEST_F(TextureCacheTest, ImagesPastTheDecodeWorkAllowanceAreLeftOutLargestFirst) {
  struct Case {
    const char* label;
    std::uint64_t allowance;
    std::vector<std::string> leftOut;
  };
  const Case cases[] = {
      {"all fit", 46'080, {}},
      {"the first of the two largest", 30'000, {"b.png"}},
      {"both largest", 20'000, {"b.png", "d.png"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TextureCache cache;
    const std::filesystem::path root = folder_.path();
    std::vector<std::shared_ptr<TextureImage>> images;
    for (const auto& [name, side] : {std::pair{"a.png", 64}, std::pair{"b.png", 128},
                                     std::pair{"c.png", 96}, std::pair{"d.png", 128}}) {
      folder_.writeFile(name, png(side, side));
      images.push_back(cache.file(
          [root, name = std::string(name)] {
            return fs::openConfinedRegularFileOrThrow(root, name);
          },
          name, image::kMaximumTextureSide));
    }
    memory::WorkBudget::Allowances allowances = memory::WorkBudget::standardAllowances();
    allowances[static_cast<std::size_t>(memory::WorkBudget::Measure::imageDecodeWork)] = {
        c.allowance, 0, 0};
    memory::WorkBudget budget(0, "model.obj", allowances);
    const std::vector<ModelLoadDiagnostic> warnings = cache.decodeAll(budget, ModelFormat::obj);

    ASSERT_EQ(warnings.size(), c.leftOut.size());
    for (std::size_t i = 0; i < warnings.size(); ++i) {
      EXPECT_EQ(warnings[i].code, "scene.texture-unavailable");
      EXPECT_EQ(warnings[i].message, "The texture " + c.leftOut[i] +
                                         " could not be used: the model's images would take "
                                         "more than " +
                                         std::to_string(c.allowance) +
                                         " pixels of decoding, the most a model of its size "
                                         "may decode");
    }
    EXPECT_EQ(cache.decodeCount(), 4 - c.leftOut.size());
    std::uint64_t decoded = 0;
    for (const auto& image : images) {
      if (image->state() == TextureImage::State::decoded) {
        EXPECT_EQ(image->decodeWork(), image->declaredSize().pixelCount());
        decoded += image->decodeWork();
      }
    }
    EXPECT_EQ(budget.used(memory::WorkBudget::Measure::imageDecodeWork), decoded);
  }
}

}  // namespace
}  // namespace orvanel::import
