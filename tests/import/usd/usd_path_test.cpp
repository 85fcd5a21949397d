/*
 * Tests for parsing and building USD scene paths. Tables of texts check that well-formed paths
 * keep their text, element kind, last name and parent, and that malformed texts are refused. Other
 * tests cover the append helpers, making relative paths absolute against an anchor, prefix tests
 * and replacement, and handling of variant selections.
 */
#include "import/usd/layer/path.h"

#include <gtest/gtest.h>

#include <string>

namespace orvanel::import::usd {
namespace {

// Parses with a test failure that names the text instead of aborting, and gives the empty Path so
// the test can go on.
Path path(const char* text) {
  const std::optional<Path> parsed = Path::parse(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return parsed.value_or(Path());
}

TEST(UsdPath, ParsesWellFormedPathsAndNamesTheirLastElement) {
  struct Case {
    const char* text;
    PathElementKind kind;
    const char* name;
    const char* parent;
  };
  // Each case pairs a text with the kind and name of its last element and its parent. Variant and
  // target names keep their braces and brackets. For relative paths, "Child" has parent ".", "."
  // has parent "..", and ".." has parent "../..".
  const Case cases[] = {
      {"/", PathElementKind::AbsoluteRoot, "/", ""},
      {"/World", PathElementKind::Prim, "World", "/"},
      {"/World/Mesh", PathElementKind::Prim, "Mesh", "/World"},
      {"/World/Mesh.points", PathElementKind::Property, "points", "/World/Mesh"},
      {"/A.primvars:st:indices", PathElementKind::Property, "primvars:st:indices", "/A"},
      {"/A{shading=red}", PathElementKind::VariantSelection, "{shading=red}", "/A"},
      {"/A{lod=}", PathElementKind::VariantSelection, "{lod=}", "/A"},
      {"/A{v=x}B", PathElementKind::Prim, "B", "/A{v=x}"},
      {"/A{v=x}{w=y}.size", PathElementKind::Property, "size", "/A{v=x}{w=y}"},
      {"/A.rel[/B/C]", PathElementKind::Target, "[/B/C]", "/A.rel"},
      {"/A.rel[/B].attr", PathElementKind::RelationalProperty, "attr", "/A.rel[/B]"},
      {"Child", PathElementKind::Prim, "Child", "."},
      {"../Sibling/X", PathElementKind::Prim, "X", "../Sibling"},
      {"..", PathElementKind::ParentRelative, "..", "../.."},
      {".", PathElementKind::ReflexiveRelative, ".", ".."},
      {".attr", PathElementKind::Property, "attr", "."},
      {"/Ünïcode_1", PathElementKind::Prim, "Ünïcode_1", "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Path p = path(c.text);
    // The text must come back exactly as parsed, so nothing is normalized.
    EXPECT_EQ(p.text(), c.text);
    EXPECT_EQ(p.kind(), c.kind);
    EXPECT_EQ(p.name(), c.name);
    EXPECT_EQ(p.parent().text(), c.parent);
  }
}

TEST(UsdPath, RefusesMalformedText) {
  // Each text breaks the grammar in one place, for example a name starting with a digit, an empty
  // variant set name, a slash after a variant selection, or ".." after a prim name.
  for (const char* text : {"",
                           "//",
                           "/A/",
                           "/A//B",
                           "/1A",
                           "/A.",
                           "/A.b.c",
                           "/A.b:",
                           "/A{v}",
                           "/A{=x}",
                           "/A{v=x",
                           "/A.rel[/B",
                           "/A.rel[/B.r[/C]]",
                           "/A[/B]",
                           "/A{v=x}/B",
                           "/A B",
                           "../",
                           "/A.x/B",
                           "/.x",
                           "A/../B"}) {
    EXPECT_FALSE(Path::parse(text).has_value()) << text;
  }
}

TEST(UsdPath, AppendsOnlyWhereTheElementBelongs) {
  const Path root = Path::absoluteRoot();
  EXPECT_EQ(root.appendChild("World").appendChild("Mesh").text(), "/World/Mesh");
  EXPECT_EQ(path("/A").appendProperty("xformOp:translate").text(), "/A.xformOp:translate");
  EXPECT_EQ(path("/A").appendVariantSelection("v", "x").appendChild("B").text(), "/A{v=x}B");
  EXPECT_EQ(path("/A.rel").appendTarget(path("/B")).appendProperty("w").text(), "/A.rel[/B].w");
  // appendElementText reads the element's text form, so "{v=x}" adds a selection, ".p" adds a
  // property and a plain "B" adds a child.
  EXPECT_EQ(path("/A").appendElementText("{v=x}").appendElementText(".p").text(), "/A{v=x}.p");
  EXPECT_EQ(path("/A").appendElementText("B").text(), "/A/B");
  // Invalid names and misplaced elements give the empty path.
  EXPECT_TRUE(root.appendProperty("x").isEmpty());
  EXPECT_TRUE(root.appendVariantSelection("v", "x").isEmpty());
  EXPECT_TRUE(path("/A").appendChild("B/C").isEmpty());
  EXPECT_TRUE(path("/A").appendChild("").isEmpty());
  EXPECT_TRUE(path("/A.x").appendChild("B").isEmpty());
  // A target can only follow a relationship, and /A is a prim path.
  EXPECT_TRUE(path("/A").appendTarget(path("/B")).isEmpty());
  EXPECT_TRUE(Path().appendChild("A").isEmpty());
}

TEST(UsdPath, ResolvesRelativePathsAgainstAnAnchor) {
  const Path anchor = path("/World/Geom");
  // Relative paths resolve below the anchor. A leading ".." climbs one prim, and a leading "."
  // property attaches to the anchor itself.
  EXPECT_EQ(path("Mesh.points").makeAbsolute(anchor).text(), "/World/Geom/Mesh.points");
  EXPECT_EQ(path("../Looks/Red").makeAbsolute(anchor).text(), "/World/Looks/Red");
  EXPECT_EQ(path(".size").makeAbsolute(anchor).text(), "/World/Geom.size");
  EXPECT_EQ(path("..").makeAbsolute(anchor).text(), "/World");
  EXPECT_EQ(path("/Abs").makeAbsolute(anchor).text(), "/Abs");
  // Three steps up from /World/Geom goes past the root, and an anchor that is itself relative
  // cannot be used; both give the empty path.
  EXPECT_TRUE(path("../../../X").makeAbsolute(anchor).isEmpty());
  EXPECT_TRUE(path("X").makeAbsolute(path("Rel")).isEmpty());
  // ".." out of a variant climbs to the prim's parent.
  EXPECT_EQ(path("../Y").makeAbsolute(path("/A/B{v=x}")).text(), "/A/Y");
}

TEST(UsdPath, PrefixesAndTheirReplacement) {
  EXPECT_TRUE(path("/A/B.x").hasPrefix(path("/A")));
  EXPECT_TRUE(path("/A{v=x}B").hasPrefix(path("/A{v=x}")));
  EXPECT_TRUE(path("/A").hasPrefix(Path::absoluteRoot()));
  // Prefixes match whole elements, so /A is not a prefix of /AB, and /A.x is not a prefix of
  // /A.xy.
  EXPECT_FALSE(path("/AB").hasPrefix(path("/A")));
  EXPECT_FALSE(path("/A.xy").hasPrefix(path("/A.x")));

  EXPECT_EQ(path("/Ref/Mesh.points").replacePrefix(path("/Ref"), path("/World/Inst")).text(),
            "/World/Inst/Mesh.points");
  // The prefix is replaced inside target paths too, so /A.rel[/A/B] becomes /C.rel[/C/B].
  EXPECT_EQ(path("/A.rel[/A/B]").replacePrefix(path("/A"), path("/C")).text(), "/C.rel[/C/B]");
  // A path without the prefix comes back unchanged.
  EXPECT_EQ(path("/X/Y").replacePrefix(path("/A"), path("/C")).text(), "/X/Y");
  // Replacing the root prefix places the whole path under the new one.
  EXPECT_EQ(path("/A/B").replacePrefix(Path::absoluteRoot(), path("/P")).text(), "/P/A/B");
}

TEST(UsdPath, VariantSelectionsAndPrimParts) {
  const Path p = path("/A{v=x}B{w=}.attr");
  EXPECT_TRUE(p.containsVariantSelection());
  // Stripping removes every selection but keeps the prim and property names.
  EXPECT_EQ(p.stripVariantSelections().text(), "/A/B.attr");
  // primPath drops the property but keeps the selections. The last selection's set is "w", with an
  // empty variant name.
  EXPECT_EQ(p.primPath().text(), "/A{v=x}B{w=}");
  const auto selection = p.primPath().variantSelection();
  ASSERT_TRUE(selection.has_value());
  EXPECT_EQ(selection->first, "w");
  EXPECT_EQ(selection->second, "");
  // For a relational property, primPath is the relationship's owning prim and target is the path
  // in brackets.
  EXPECT_EQ(path("/A.rel[/B].x").primPath().text(), "/A");
  EXPECT_EQ(path("/A.rel[/B].x").target().text(), "/B");
  // The element list starts with "/", and each variant selection counts as its own element.
  EXPECT_EQ(path("/A{v=x}B").elements(), (std::vector<std::string>{"/", "A", "{v=x}", "B"}));
}

}  // namespace
}  // namespace orvanel::import::usd
