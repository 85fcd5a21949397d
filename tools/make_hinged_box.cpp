// Writes the example model examples/hinged-box.glb.
//
//   c++ -std=c++20 -O2 tools/make_hinged_box.cpp -o /tmp/make_hinged_box
//   /tmp/make_hinged_box examples/hinged-box.glb
//
// The committed example is checked against this generator by the parts tests.

#include <cstdio>
#include <fstream>

#include "hinged_box_glb.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_hinged_box <output.glb>\n");
    return 1;
  }
  const auto bytes = orvanel::examples::makeHingedBoxGlb();
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "make_hinged_box: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
