#include "support/usd_composition_bombs.h"

namespace orvanel::testing {
namespace {

const char* const kTriangleMesh = R"(def Mesh "Tri" {
    point3f[] points = [(0, 0, 0), (1, 0, 0), (0, 1, 0)]
    int[] faceVertexCounts = [3]
    int[] faceVertexIndices = [0, 1, 2]
}
)";

// Two children, A and B, that both reference `target`.
std::string twoReferencingChildren(const std::string& target) {
  return "def Xform \"A\" (references = " + target +
         ") {}\ndef Xform \"B\" (references = " + target + ") {}\n";
}

}  // namespace

std::vector<UsdLayerFile> doublingUsdLayers(const std::string& rootName, int levels) {
  auto name = [&rootName](int level) {
    return level == 0 ? rootName : "l" + std::to_string(level) + ".usda";
  };
  std::vector<UsdLayerFile> layers;
  for (int level = 0; level < levels; ++level) {
    const std::string body = level + 1 < levels
                                 ? twoReferencingChildren("@" + name(level + 1) + "@</P>")
                                 : std::string(kTriangleMesh);
    layers.emplace_back(name(level), "#usda 1.0\ndef Xform \"P\"\n{\n" + body + "}\n");
  }
  return layers;
}

std::string nestedVariantUsdLayer(int levels) {
  std::string text = "#usda 1.0\n";
  for (int level = 0; level < levels; ++level) {
    const std::string set = "v" + std::to_string(level);
    text += "class \"C" + std::to_string(level) + "\" (\n    variants = {\n        string " + set +
            " = \"x\"\n    }\n    prepend variantSets = \"" + set + "\"\n)\n{\n    variantSet \"" +
            set + "\" = {\n        \"x\" {\n";
    text += level + 1 < levels ? twoReferencingChildren("</C" + std::to_string(level + 1) + ">")
                               : std::string(kTriangleMesh);
    text += "        }\n    }\n}\n";
  }
  return text + "def Xform \"P\" (references = </C0>) {}\n";
}

}  // namespace orvanel::testing
