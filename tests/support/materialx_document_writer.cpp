/*
 * Builds the amplifying MaterialX document as one string. It holds one node graph, a constant n0
 * followed by dot nodes each reading the previous one, and then a shader and material pair per
 * index that all point into that shared graph.
 */
#include "support/materialx_document_writer.h"

namespace orvanel::testing {

std::string amplifyingMaterialxDocument(int materials, int nodes) {
  std::string text =
      "<materialx version=\"1.38\">\n  <nodegraph name=\"NG\">\n"
      "    <constant name=\"n0\" type=\"color3\"><input name=\"value\" type=\"color3\" "
      "value=\"1, 0, 0\" /></constant>\n";
  // Node i reads node i−1, so the chain is linear. With nodes 1 the loop adds nothing and the
  // output reads n0.
  for (int i = 1; i < nodes; ++i) {
    text += "    <dot name=\"n" + std::to_string(i) +
            "\" type=\"color3\"><input name=\"in\" type=\"color3\" nodename=\"n" +
            std::to_string(i - 1) + "\" /></dot>\n";
  }
  text += "    <output name=\"out\" type=\"color3\" nodename=\"n" + std::to_string(nodes - 1) +
          "\" />\n  </nodegraph>\n";
  // For example, with materials 3 and nodes 4, S0–S2 and M0–M2 all reach the same n0–n3, so
  // copying the graph per material gives 12 nodes.
  for (int m = 0; m < materials; ++m) {
    const std::string n = std::to_string(m);
    text += "  <standard_surface name=\"S" + n +
            "\" type=\"surfaceshader\"><input name=\"base\" type=\"float\" value=\"1\" /><input "
            "name=\"base_color\" type=\"color3\" nodegraph=\"NG\" output=\"out\" "
            "/></standard_surface>\n  <surfacematerial name=\"M" +
            n +
            "\" type=\"material\"><input name=\"surfaceshader\" type=\"surfaceshader\" "
            "nodename=\"S" +
            n + "\" /></surfacematerial>\n";
  }
  return text + "</materialx>\n";
}

}  // namespace orvanel::testing
