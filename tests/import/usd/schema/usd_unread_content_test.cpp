/*
 * Checks how the USD loader reports what it does not draw. kStage mixes unsupported prim types,
 * draw modes, MDL-only materials, subdivision meshes and a mesh with mismatched topology with
 * content that must pass without a word. The first test compares the whole warning list, one entry
 * per kind with its count and first path, and then checks the fallbacks drawn in place of what was
 * left out. The second test checks that a draw mode inherited from an ancestor is reported only
 * where it takes effect.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/usd/usd_scene_loader.h"
#include "platform/scene/node.h"
#include "support/temporary_test_directory.h"

namespace orvanel::import::usd {
namespace {

// Prim types this reader does not draw, prims asking for stand-ins, materials of MDL shaders
// alone, subdivision surfaces (drawn unrefined) and a mesh whose faces do not fit its points,
// beside content that is drawn or has nothing
// to draw and must not be named.
constexpr const char* kStage = R"(#usda 1.0
def Xform "World"
{
    def NurbsPatch "PatchA" {}
    def NurbsPatch "PatchB" {}
    def TetMesh "Tets" {}
    def Volume "Smoke"
    {
        def OpenVDBAsset "density" {}
    }
    def Xform "Tree" (
        kind = "component"
    )
    {
        uniform token model:drawMode = "cards"
        def Cube "Trunk" {}
    }
    def Xform "Bush"
    {
        uniform bool model:applyDrawMode = true
        def Xform "Leaves"
        {
            uniform bool model:applyDrawMode = true
        }
    }
    def Xform "Rock" (
        kind = "component"
    )
    {
        uniform token model:drawMode = "default"
    }
    def Cube "Chrome"
    {
        color3f[] primvars:displayColor = [(0, 1, 0)]
        rel material:binding = </Looks/Chrome>
    }
    def Cube "Painted"
    {
        rel material:binding = </Looks/Both>
    }
    def Points "Dots"
    {
        point3f[] points = [(0, 0, 0)]
    }
    def BasisCurves "Hair"
    {
        uniform token type = "linear"
        int[] curveVertexCounts = [2]
        point3f[] points = [(0, 0, 0), (0, 1, 0)]
    }
    def Mesh "SmoothA"
    {
        uniform token subdivisionScheme = "catmullClark"
        point3f[] points = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)]
        int[] faceVertexCounts = [4]
        int[] faceVertexIndices = [0, 1, 2, 3]
    }
    def Mesh "SmoothB"
    {
        uniform token subdivisionScheme = "loop"
        point3f[] points = [(0, 0, 0), (1, 0, 0), (0, 1, 0)]
        int[] faceVertexCounts = [3]
        int[] faceVertexIndices = [0, 1, 2]
    }
    def Mesh "SmoothC"
    {
        uniform token subdivisionScheme = "bilinear"
        point3f[] points = [(0, 0, 0), (1, 0, 0), (0, 1, 0)]
        int[] faceVertexCounts = [3]
        int[] faceVertexIndices = [0, 1, 2]
    }
    def Mesh "Flat"
    {
        uniform token subdivisionScheme = "none"
        point3f[] points = [(0, 0, 0), (1, 0, 0), (0, 1, 0)]
        int[] faceVertexCounts = [3]
        int[] faceVertexIndices = [0, 1, 2]
    }
    def Mesh "Plain"
    {
        point3f[] points = [(0, 0, 0), (1, 0, 0), (0, 1, 0)]
        int[] faceVertexCounts = [3]
        int[] faceVertexIndices = [0, 1, 2]
    }
    def Mesh "Broken"
    {
        uniform token subdivisionScheme = "catmullClark"
        point3f[] points = [(0, 0, 0), (1, 0, 0), (0, 1, 0)]
        int[] faceVertexCounts = [4]
        int[] faceVertexIndices = [0, 1, 2]
    }
    def Mesh "Empty" {}
    def Scope "Hidden" (
        active = false
    )
    {
        def NurbsCurves "Inactive" {}
    }
}

over "Bush"
{
    def NurbsCurves "NotDefined" {}
}

def Scope "Looks"
{
    def Material "Chrome"
    {
        token outputs:mdl:surface.connect = </Looks/Chrome/Shader.outputs:out>
        def Shader "Shader"
        {
            uniform token info:implementationSource = "sourceAsset"
            uniform asset info:mdl:sourceAsset = @OmniPBR.mdl@
            token outputs:out
        }
    }
    def Material "Both"
    {
        token outputs:surface.connect = </Looks/Both/Preview.outputs:surface>
        token outputs:mdl:surface.connect = </Looks/Both/Mdl.outputs:out>
        def Shader "Preview"
        {
            uniform token info:id = "UsdPreviewSurface"
            color3f inputs:diffuseColor = (1, 0, 0)
            token outputs:surface
        }
        def Shader "Mdl"
        {
            uniform asset info:mdl:sourceAsset = @OmniPBR.mdl@
            token outputs:out
        }
    }
}
)";

// The vectors are compared whole, so order, codes and exact wording all count. Subdivision counts
// 3 (catmullClark, loop, bilinear); Flat's "none" and Plain's missing scheme are not counted, and
// Broken, whose single face wants 4 indices where only 3 are given, is reported only as invalid
// geometry. Rock's "default" mode, Bush's applyDrawMode with no mode, the Points, curves, the
// empty mesh, the inactive Scope's child and the prim under the top-level over give no warning.
TEST(UsdUnreadContentTest, EachKindLeftOutGivesOneWarningWithItsCountAndFirstPlace) {
  testing::TemporaryTestDirectory folder;
  // The default options carry no budget of the test's own.
  const import::SceneFileLoad load = loadUsdScene(folder.writeFile("model.usda", kStage), {});
  const std::vector<import::LoadWarning> expected{
      {"usd.prim-unsupported", "NurbsPatch prims are not drawn (2, the first at /World/PatchA)."},
      {"usd.prim-unsupported", "TetMesh prims are not drawn (1, at /World/Tets)."},
      {"usd.prim-unsupported", "Volume prims are not drawn (1, at /World/Smoke)."},
      {"usd.draw-mode-unsupported",
       "Prims to be drawn as cards (model:drawMode) are drawn with the geometry beneath them "
       "instead (1, at /World/Tree)."},
      {"usd.material-unsupported",
       "Materials of MDL shaders are not read; what they are bound to is drawn with its display "
       "colour (1, at /Looks/Chrome)."},
      {"usd.subdivision-unsupported",
       "Meshes that are subdivision surfaces are drawn unrefined, as their control meshes (3, the "
       "first at /World/SmoothA)."},
      {"usd.geometry-invalid",
       "Mesh prims whose topology does not fit their points are not drawn (1, at /World/Broken)."},
  };
  EXPECT_EQ(load.warnings, expected);

  // The geometry under a draw mode is drawn; an MDL material gives way to the display colour, a
  // preview surface beside MDL shaders is read.
  const auto root = load.scene->rootNode();
  // Trunk sits under Tree, whose card draw mode was not applied, so its own cube geometry is still
  // built.
  EXPECT_NE(root->childNode("Trunk", true)->geometry(), nullptr);
  // Chrome's only material is MDL, so the diffuse colour falls back to its display colour (0, 1,
  // 0) with alpha 1.
  const auto chrome = root->childNode("Chrome", true)->geometry()->materials().front();
  ASSERT_NE(chrome->diffuse.color(), nullptr);
  EXPECT_EQ(*chrome->diffuse.color(), (sg::Color{{0, 1, 0, 1}}));
  // Both binds an MDL shader and a preview surface; the preview's diffuse (1, 0, 0) shows it was
  // read despite the MDL output beside it.
  const auto painted = root->childNode("Painted", true)->geometry()->materials().front();
  ASSERT_NE(painted->diffuse.color(), nullptr);
  EXPECT_EQ(*painted->diffuse.color(), (sg::Color{{1, 0, 0, 1}}));
}

// Set authors "bounds" but has no kind, so only the component Chair is named; Table is a component
// too but turns applyDrawMode off.
TEST(UsdUnreadContentTest, InheritedDrawModesApplyWhereAskedFor) {
  testing::TemporaryTestDirectory folder;
  const import::SceneFileLoad load = loadUsdScene(folder.writeFile("model.usda", R"(#usda 1.0
def Xform "Set"
{
    uniform token model:drawMode = "bounds"
    def Xform "Chair" (
        kind = "component"
    )
    {
        def Cube "Seat" {}
    }
    def Xform "Table" (
        kind = "component"
    )
    {
        uniform bool model:applyDrawMode = false
    }
}
)"),
                                                  {});
  // Exactly one warning: any message naming Set or Table would make the size differ.
  ASSERT_EQ(load.warnings.size(), 1u);
  EXPECT_EQ(load.warnings[0].message,
            "Prims to be drawn as bounds (model:drawMode) are drawn with the geometry beneath them "
            "instead (1, at /Set/Chair).");
}

}  // namespace
}  // namespace orvanel::import::usd
