#include "platform/fs/staging_record.h"

#include <gtest/gtest.h>

namespace orvanel::fs {
namespace {

using std::filesystem::path;

TEST(StagingRecordTest, ALaterCopyAtTheSameStagedPathTakesOverItsSource) {
  StagingRecord record("/import");
  record.noteCopy("a.usda", "/model/a.usda");
  record.noteCopy("sub/b.usda", "/model/sub/b.usda");
  record.noteCopy("copy/b.usda", "/model/sub/b.usda");  // one source staged at two places
  record.noteCopy("a.usda", "/kit/a.usda");
  record.noteCopy("sub/b.usda", "/kit/sub/b.usda");

  EXPECT_EQ(record.sourceOf("a.usda"), path("/kit/a.usda"));
  EXPECT_EQ(record.sourceOf("./sub//b.usda"), path("/kit/sub/b.usda"));
  EXPECT_EQ(record.sourceOf("missing.usda"), std::nullopt);
  // The model's a.usda was overwritten everywhere; its sub/b.usda survives in its other copy.
  EXPECT_EQ(record.stagedCopyOf("/model/a.usda"), std::nullopt);
  EXPECT_EQ(record.stagedCopyOf("/model/sub/../sub/./b.usda"), path("copy/b.usda"));
  EXPECT_EQ(record.stagedCopyOf("/kit/a.usda"), path("a.usda"));
  EXPECT_TRUE(record.wasStaged("/model/a.usda"));
  EXPECT_FALSE(record.wasStaged("/model/never.usda"));
}

TEST(StagingRecordTest, ForgettingAFolderForgetsWhatLiesBelowItOnly) {
  StagingRecord record("/import");
  for (const char* staged : {"tex", "tex/a.png", "tex/deep/b.png", "tex2/c.png", "texture.png"}) {
    record.noteCopy(staged, path("/src") / staged);
  }
  record.forget("tex/");
  for (const char* gone : {"tex", "tex/a.png", "tex/deep/b.png"}) {
    EXPECT_EQ(record.sourceOf(gone), std::nullopt) << gone;
  }
  for (const char* kept : {"tex2/c.png", "texture.png"}) {
    EXPECT_EQ(record.sourceOf(kept), path("/src") / kept) << kept;
  }
  EXPECT_EQ(record.stagedCopyOf("/src/tex/a.png"), std::nullopt);
}

TEST(StagingRecordTest, SourcesAreKeptAbsoluteAndNormal) {
  StagingRecord record("/import");
  record.noteCopy("m.usda", "relative/../folder/m.usda");
  const path expected = std::filesystem::current_path() / "folder" / "m.usda";
  EXPECT_EQ(record.sourceOf("m.usda"), expected);
  EXPECT_EQ(record.stagedCopyOf("folder/m.usda"), path("m.usda"));
  EXPECT_EQ(record.importRoot(), path("/import"));
}

}  // namespace
}  // namespace orvanel::fs
