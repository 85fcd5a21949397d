// Which purposes a render draws: default and render, authored on the prim or inherited from the
// nearest ancestor that authors one.
#include <gtest/gtest.h>

#include <string>

#include "import/usd/usd_scene_loader.h"
#include "platform/scene/node.h"
#include "support/case_name.h"
#include "support/temporary_test_directory.h"

namespace orvanel::import::usd {
namespace {

// One row of the table: label names the test instance, and drawn says whether the box is visible
// through its ancestors.
struct PurposeCase {
  const char* label;
  // The purpose of the Xform "Group" ("" for none) and of the Cube "Box" below it.
  const char* groupPurpose;
  const char* boxPurpose;
  bool drawn;
};

// gtest prints a parameter through PrintTo, so failure reports show the label instead of raw
// struct bytes.
void PrintTo(const PurposeCase& c, std::ostream* out) {
  *out << c.label;
}

// An empty purpose writes no line at all, so the prim has no authored purpose rather than an empty
// token.
std::string purposeLine(const char* purpose) {
  return *purpose ? std::string("    uniform token purpose = \"") + purpose + "\"\n" : "";
}

class UsdPurposeTest : public ::testing::TestWithParam<PurposeCase> {};

TEST_P(UsdPurposeTest, OnlyDefaultAndRenderAreDrawn) {
  const PurposeCase& c = GetParam();
  testing::TemporaryTestDirectory folder;
  const import::SceneFileLoad load = loadUsdScene(
      folder.writeFile("model.usda", "#usda 1.0\ndef Xform \"Group\"\n{\n" +
                                         purposeLine(c.groupPurpose) + "def Cube \"Box\"\n{\n" +
                                         purposeLine(c.boxPurpose) + "}\n}\n"),
      {});
  auto box = load.scene->rootNode()->childNode("Box", true);
  ASSERT_NE(box, nullptr);
  ASSERT_NE(box->geometry(), nullptr);
  // isHiddenInHierarchy also counts the group's hiding, so a guide purpose inherited from the
  // group hides the box.
  EXPECT_EQ(!box->isHiddenInHierarchy(), c.drawn);
  // "other" is not a purpose token: loading must give exactly one usd.purpose-invalid warning
  // quoting it, and the prim is not drawn, even when the token is inherited. Every other case must
  // load with no warnings at all.
  const bool invalid =
      std::string(c.groupPurpose) == "other" || std::string(c.boxPurpose) == "other";
  if (invalid) {
    ASSERT_EQ(load.warnings.size(), 1u);
    EXPECT_EQ(load.warnings[0].code, "usd.purpose-invalid");
    EXPECT_NE(load.warnings[0].message.find("\"other\""), std::string::npos)
        << load.warnings[0].message;
  } else {
    EXPECT_TRUE(load.warnings.empty());
  }
}

// The nearest authored purpose wins, so a render or default on the box overrides a guide or proxy
// on the group.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsdPurposeTest,
    ::testing::Values(PurposeCase{"none authored", "", "", true},
                      PurposeCase{"default", "", "default", true},
                      PurposeCase{"render", "", "render", true},
                      PurposeCase{"proxy", "", "proxy", false},
                      PurposeCase{"guide", "", "guide", false},
                      PurposeCase{"a token that is no purpose", "", "other", false},
                      PurposeCase{"guide inherited from the parent", "guide", "", false},
                      PurposeCase{"an unknown token inherited", "other", "", false},
                      PurposeCase{"render authored below a guide", "guide", "render", true},
                      PurposeCase{"default authored below a proxy", "proxy", "default", true},
                      PurposeCase{"render inherited from the parent", "render", "", true}),
    testing::NamedByLabel());

}  // namespace
}  // namespace orvanel::import::usd
