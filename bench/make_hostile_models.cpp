// Writes the hostile models that bench/hostile_models.sh measures: small files that ask for
// gigabytes of memory or hours of drawing through shared data, compression, or layers read many
// times over, and files whose reader cuts something at a limit. Each is written as a folder
// OUTPUT_DIR/<case>/ holding the model (named model.<format>) and the files it names.
//
//   make_hostile_models OUTPUT_DIR [CASE ...]
//
// Without cases, every case is written; `make_hostile_models --list` names them.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/collada_triangle_document.h"
#include "support/fbx_fixture_writer.h"
#include "support/scn_archive_writer.h"
#include "support/usd_composition_bombs.h"
#include "support/usdc_mesh_file.h"
#include "support/usdz_package_writer.h"

namespace {

namespace fs = std::filesystem;
using orvanel::testing::KeyedArchiveWriter;
using orvanel::testing::PlistUid;

// Creates the parent folders first, so a case can write into a fresh folder. A failed write throws
// with the path.
void writeFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

void writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  writeFile(path, std::string(bytes.begin(), bytes.end()));
}

// ---- glTF -----------------------------------------------------------------------------------

// One triangle in an embedded buffer: accessor 0 holds its three positions.
const char* const kTriangleBuffer =
    R"("buffers":[{"byteLength":36,"uri":"data:application/octet-stream;base64,)"
    R"(AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA"}],)"
    R"("bufferViews":[{"buffer":0,"byteLength":36}],)"
    R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3",)"
    R"("min":[0,0,0],"max":[1,1,0]}],)";

// Joins `count` copies with commas, and zero copies give an empty string. The reserve allows one
// separator per item.
std::string repeated(const std::string& item, std::size_t count) {
  std::string text;
  text.reserve((item.size() + 1) * count);
  for (std::size_t i = 0; i < count; ++i) {
    text += (i == 0 ? "" : ",") + item;
  }
  return text;
}

// One mesh of `primitives` primitives, all reading accessor 0, shown by `nodes` nodes.
std::string gltfSharedMesh(std::size_t primitives, std::size_t nodes) {
  // Lists every node index from 0 to nodes − 1 as a scene root. Each node shows mesh 0, so the
  // triangles drawn number primitives × nodes, e.g. 1000 × 1000 = 1,000,000.
  std::string sceneNodes;
  for (std::size_t i = 0; i < nodes; ++i) {
    sceneNodes += (i == 0 ? "" : ",") + std::to_string(i);
  }
  return std::string(R"({"asset":{"version":"2.0"},)") + kTriangleBuffer +
         R"("meshes":[{"primitives":[)" + repeated(R"({"attributes":{"POSITION":0}})", primitives) +
         R"(]}],"nodes":[)" + repeated(R"({"mesh":0})", nodes) + R"(],"scenes":[{"nodes":[)" +
         sceneNodes + R"(]}],"scene":0})";
}

// ---- OBJ ------------------------------------------------------------------------------------

std::string objGroups(std::size_t groups) {
  // Three vertices and one normal are shared by every group. Each group's face refers to them by
  // OBJ's 1-based indices, so each group adds only its two short lines.
  std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\n";
  for (std::size_t i = 0; i < groups; ++i) {
    text += "g g" + std::to_string(i) + "\nf 1//1 2//1 3//1\n";
  }
  return text;
}

// ---- DAE ------------------------------------------------------------------------------------

// A Collada document whose scene is one node that places the library node `placed`.
std::string colladaPlacing(const std::string& libraryNodes, const std::string& placed) {
  return orvanel::testing::colladaTriangleDocument(
      libraryNodes, R"(<node id="top"><instance_node url="#)" + placed + R"("/></node>)");
}

// Library nodes n0 ... n<levels - 1>, each placing the one below it `fanOut` times: the last one
// stands for fanOut^(levels - 1) nodes.
std::string colladaInstanceLevels(int levels, int fanOut) {
  // n0 places the triangle geometry, and each higher level places the one below. Levels 8 with
  // fanOut 10 make n7 stand for 10^7 triangles from just 71 instance elements.
  std::string nodes = R"(<node id="n0"><instance_geometry url="#tri"/></node>)";
  for (int level = 1; level < levels; ++level) {
    nodes += "<node id=\"n" + std::to_string(level) + "\">" +
             repeated("<instance_node url=\"#n" + std::to_string(level - 1) + "\"/>",
                      static_cast<std::size_t>(fanOut)) +
             "</node>";
  }
  // The scene places the top level once; `levels` must be at least 1 for that name to exist.
  return colladaPlacing(nodes, "n" + std::to_string(levels - 1));
}

// ---- USD ------------------------------------------------------------------------------------

// One triangle mesh /Tri, the body of a text layer, and a text layer of it alone.
const std::string kTriangleBody = R"(def Mesh "Tri" {
    point3f[] points = [(0, 0, 0), (1, 0, 0), (0, 1, 0)]
    int[] faceVertexCounts = [3]
    int[] faceVertexIndices = [0, 1, 2]
}
)";
// The same mesh behind a header, for layers that must stand alone.
const std::string kTriangleLayer = "#usda 1.0\n" + kTriangleBody;

// A text layer whose prim /Cube instances `prototypeTriangles`-triangle mesh `instances` times.
std::string instancerLayer(std::size_t instances, std::size_t prototypeTriangles) {
  // The prototypes relationship points at Field's own child mesh /Field/Proto.
  std::string text =
      "#usda 1.0\ndef PointInstancer \"Field\" {\n    rel prototypes = </Field/Proto>\n";
  text += "    point3f[] positions = [";
  for (std::size_t i = 0; i < instances; ++i) {
    // Instances lie on a grid 1000 wide: instance 1234 sits at (234, 1, 0).
    text += (i == 0 ? "(" : ", (") + std::to_string(i % 1000) + ", " + std::to_string(i / 1000) +
            ", 0)";
  }
  text += "]\n    int[] protoIndices = [";
  for (std::size_t i = 0; i < instances; ++i) {
    // Every instance uses prototype 0.
    text += i == 0 ? "0" : ", 0";
  }
  text += "]\n    def Mesh \"Proto\" {\n        point3f[] points = [";
  // A strip of quads: `prototypeTriangles` triangles over (triangles / 2 + 1) × 2 points.
  const std::size_t columns = prototypeTriangles / 2 + 1;
  for (std::size_t c = 0; c < columns; ++c) {
    // Points alternate between y = 0 (index 2c) and y = 0.5 (index 2c + 1), stepping along x in
    // [0, 1).
    const double x = static_cast<double>(c) / static_cast<double>(columns);
    text +=
        (c == 0 ? "(" : ", (") + std::to_string(x) + ", 0, 0), (" + std::to_string(x) + ", 0.5, 0)";
  }
  text += "]\n        int[] faceVertexCounts = [";
  for (std::size_t t = 0; t < prototypeTriangles; ++t) {
    text += t == 0 ? "3" : ", 3";
  }
  text += "]\n        int[] faceVertexIndices = [";
  for (std::size_t t = 0; t < prototypeTriangles; ++t) {
    // Triangle t uses column c = t / 2. Even t takes (2c, 2c+2, 2c+1) and odd t takes (2c+1, 2c+2,
    // 2c+3), e.g. t = 3 gives 3, 4, 5.
    const std::size_t c = t / 2;
    const std::size_t a = 2 * c, b = 2 * c + 1, d = 2 * c + 2, e = 2 * c + 3;
    const std::string triangle =
        t % 2 == 0 ? std::to_string(a) + ", " + std::to_string(d) + ", " + std::to_string(b)
                   : std::to_string(b) + ", " + std::to_string(d) + ", " + std::to_string(e);
    text += (t == 0 ? "" : ", ") + triangle;
  }
  text += "]\n    }\n}\n";
  return text;
}

// ---- SCN ------------------------------------------------------------------------------------

// `nodes` nodes that all show one mesh of `triangles` triangles (16-bit indices over a strip).
std::vector<std::uint8_t> scnSharedGeometry(std::size_t nodes, std::size_t triangles) {
  KeyedArchiveWriter archive(KeyedArchiveWriter::Form::sceneKeyedArchiver);
  // 32768 columns give 65,536 points, the most a 16-bit index can address.
  const std::size_t columns = 32768;
  std::vector<float> positions;
  for (std::size_t c = 0; c < columns; ++c) {
    const float x = static_cast<float>(c) / static_cast<float>(columns);
    positions.insert(positions.end(), {x, 0.0f, 0.0f, x, 0.5f, 0.0f});
  }
  std::vector<std::uint16_t> indices;
  for (std::size_t t = 0; t < triangles; ++t) {
    // Columns wrap modulo 32767, so the highest index, 2 × 32766 + 3 = 65535, still fits. 300,000
    // triangles walk the strip about 4.6 times and repeat faces.
    const auto c = static_cast<std::uint16_t>((t / 2) % (columns - 1));
    const auto a = static_cast<std::uint16_t>(2 * c);
    if (t % 2 == 0) {
      indices.insert(indices.end(),
                     {a, static_cast<std::uint16_t>(a + 2), static_cast<std::uint16_t>(a + 1)});
    } else {
      indices.insert(indices.end(),
                     {static_cast<std::uint16_t>(a + 1), static_cast<std::uint16_t>(a + 2),
                      static_cast<std::uint16_t>(a + 3)});
    }
  }
  // The mesh is archived once, and every node refers to the same uid, so the triangles are stored
  // only once.
  const PlistUid mesh = orvanel::testing::archiveTriangleMesh(archive, positions, indices);
  std::vector<PlistUid> top;
  for (std::size_t i = 0; i < nodes; ++i) {
    top.push_back(
        orvanel::testing::archiveNode(archive, "n" + std::to_string(i), {{"geometry", mesh}}));
  }
  return orvanel::testing::archiveScene(archive, top);
}

// ---- Cases ----------------------------------------------------------------------------------

using Writer = std::function<void(const fs::path& folder)>;

// A std::map, so --list and the default run both go in alphabetical order of case name.
std::map<std::string, Writer> cases() {
  std::map<std::string, Writer> all;
  all["gltf-primitives-200k"] = [](const fs::path& folder) {
    // 200,000 one-triangle primitives in one mesh, shown by a single node.
    writeFile(folder / "model.gltf", gltfSharedMesh(200'000, 1));
  };
  all["gltf-primitives-1m"] = [](const fs::path& folder) {
    writeFile(folder / "model.gltf", gltfSharedMesh(1'000'000, 1));
  };
  all["gltf-nodes-1m"] = [](const fs::path& folder) {
    // One primitive shown by 1,000,000 nodes, all of them scene roots.
    writeFile(folder / "model.gltf", gltfSharedMesh(1, 1'000'000));
  };
  all["gltf-1000-nodes-of-1000-primitives"] = [](const fs::path& folder) {
    writeFile(folder / "model.gltf", gltfSharedMesh(1000, 1000));
  };
  all["obj-groups-100k"] = [](const fs::path& folder) {
    writeFile(folder / "model.obj", objGroups(100'000));
  };
  all["obj-groups-100k-continued-comment"] = [](const fs::path& folder) {
    // The text ends in a comment whose last character is a backslash, with no newline after it.
    writeFile(folder / "model.obj", objGroups(100'000) + "# end \\");
  };
  all["dae-instances-10-fold-8-levels"] = [](const fs::path& folder) {
    writeFile(folder / "model.dae", colladaInstanceLevels(8, 10));
  };
  all["dae-instance-cycle"] = [](const fs::path& folder) {
    // a places the triangle and b, and b places a again, so following the instances never ends.
    writeFile(folder / "model.dae",
              colladaPlacing(R"(<node id="a"><instance_geometry url="#tri"/>)"
                             R"(<instance_node url="#b"/></node>)"
                             R"(<node id="b"><instance_node url="#a"/></node>)",
                             "a"));
  };
  all["dae-instances-10000-levels"] = [](const fs::path& folder) {
    // With fanOut 1 this is a chain of 10,000 library nodes with one triangle at the bottom: deep
    // rather than wide.
    writeFile(folder / "model.dae", colladaInstanceLevels(10'000, 1));
  };
  all["usd-40-crate-sublayers"] = [](const fs::path& folder) {
    std::string root = "#usda 1.0\n(\n    subLayers = [";
    // One 24 MiB crate layer (24 << 20 = 25,165,824 bytes) is written under 40 names. That is 960
    // MiB on disk behind a root that lists every one as a sublayer.
    const std::vector<std::uint8_t> layer =
        orvanel::testing::writeUsdcZerosFile(std::size_t{24} << 20);
    for (int i = 0; i < 40; ++i) {
      const std::string name = "layer" + std::to_string(i) + ".usdc";
      root += (i == 0 ? "@" : ", @") + name + "@";
      writeFile(folder / name, layer);
    }
    root += "]\n)\n" + kTriangleBody;
    writeFile(folder / "model.usda", root);
  };
  all["usdz-256-overlapping-entries"] = [](const fs::path& folder) {
    std::vector<std::string> names;
    std::string root = "#usda 1.0\n";
    // Each of 256 prims references /Data in its own entry, e0.usdc to e255.usdc. All names are
    // given the one 12 MiB payload, so reading each entry separately would take 3 GiB.
    for (int i = 0; i < 256; ++i) {
      names.push_back("e" + std::to_string(i) + ".usdc");
      root += "def \"P" + std::to_string(i) + "\" (references = @e" + std::to_string(i) +
              ".usdc@</Data>) {}\n";
    }
    root += kTriangleBody;
    const std::vector<std::uint8_t> payload =
        orvanel::testing::writeUsdcZerosFile(std::size_t{12} << 20);
    writeFile(folder / "model.usdz",
              orvanel::testing::writeOverlappingUsdzPackage(
                  {"root.usda", root}, names, std::string(payload.begin(), payload.end())));
  };
  all["usdz-nested-10-deep"] = [](const fs::path& folder) {
    std::string inner = orvanel::testing::writeUsdzPackage({{"leaf.usda", kTriangleLayer}});
    std::string reference = "leaf.usda";
    // Builds from the inside out. After level 9 the reference is p9.usdz[leaf.usda]; after level 1
    // it is p1.usdz[p2.usdz[…[leaf.usda]…]], and inner is the package holding p1.usdz.
    for (int level = 9; level >= 1; --level) {
      const std::string name = "p" + std::to_string(level) + ".usdz";
      reference = name + "[" + reference + "]";
      inner = orvanel::testing::writeUsdzPackage({{name, inner}});
    }
    // The outer package's root layer names the leaf through every package.
    const std::string root = "#usda 1.0\ndef \"Deep\" (references = @p0.usdz[" + reference +
                             "]@</Tri>) {}\n" + kTriangleBody;
    // p0.usdz wraps those packages, so the leaf sits ten packages below model.usdz.
    writeFile(folder / "model.usdz",
              orvanel::testing::writeUsdzPackage({{"root.usda", root}, {"p0.usdz", inner}}));
  };
  all["usd-composition-cycles"] = [](const fs::path& folder) {
    // model.usda lists itself and a.usda as sublayers, and a.usda lists model.usda back. Loop's
    // reference enters the cycle b → c → b.
    writeFile(folder / "model.usda",
              std::string("#usda 1.0\n(\n    subLayers = [@model.usda@, @a.usda@]\n)\n") +
                  "def \"Loop\" (references = @b.usda@</B>) {}\n" + kTriangleBody);
    writeFile(folder / "a.usda", "#usda 1.0\n(\n    subLayers = [@model.usda@]\n)\n");
    writeFile(folder / "b.usda", "#usda 1.0\ndef \"B\" (references = @c.usda@</C>) {}\n");
    writeFile(folder / "c.usda", "#usda 1.0\ndef \"C\" (references = @b.usda@</B>) {}\n");
  };
  all["usd-24-layers-doubling"] = [](const fs::path& folder) {
    // Every name and text pair is written into the case folder.
    for (const auto& [name, text] : orvanel::testing::doublingUsdLayers("model.usda", 24)) {
      writeFile(folder / name, text);
    }
  };
  all["usd-24-nested-variants-doubling"] = [](const fs::path& folder) {
    writeFile(folder / "model.usda", orvanel::testing::nestedVariantUsdLayer(24));
  };
  all["usd-layer-over-its-budget"] = [](const fs::path& folder) {
    // A 40 MiB crate layer under a one-triangle root.
    writeFile(folder / "big.usdc", orvanel::testing::writeUsdcZerosFile(std::size_t{40} << 20));
    writeFile(folder / "model.usda",
              "#usda 1.0\n(\n    subLayers = [@big.usdc@]\n)\n" + kTriangleBody);
  };
  all["usd-instancer-1m"] = [](const fs::path& folder) {
    // 1,100,000 instances of a 2-triangle prototype give 2,200,000 triangles; the 1000 × 300,000
    // case below gives 300,000,000.
    writeFile(folder / "model.usda", instancerLayer(1'100'000, 2));
  };
  all["usd-instancer-1000-of-300k-triangles"] = [](const fs::path& folder) {
    writeFile(folder / "model.usda", instancerLayer(1000, 300'000));
  };
  all["fbx-index-bomb"] = [](const fs::path& folder) {
    // 64 Mi indices of 0: one polygon of 64 Mi corners, 256 MiB inflated from about 260 KB.
    writeFile(folder / "model.fbx", orvanel::testing::fbxPolygonIndexBomb(std::uint32_t{1} << 26));
  };
  all["scn-1000-nodes-of-300k-triangles"] = [](const fs::path& folder) {
    // 1000 nodes sharing 300,000 triangles: 300,000,000 triangles to draw.
    writeFile(folder / "model.scn", scnSharedGeometry(1000, 300'000));
  };
  return all;
}

}  // namespace

int main(int argc, char** argv) {
  const std::map<std::string, Writer> all = cases();
  // --list is checked first and only as the sole argument, so it is never taken as an output
  // folder.
  if (argc == 2 && std::string(argv[1]) == "--list") {
    for (const auto& [name, writer] : all) {
      std::cout << name << "\n";
    }
    return 0;
  }
  if (argc < 2) {
    std::cerr << "usage: make_hostile_models OUTPUT_DIR [CASE ...] | --list\n";
    return 2;
  }
  const fs::path output = argv[1];
  // Arguments after the folder name the cases; with none given, every case is chosen.
  std::vector<std::string> chosen(argv + 2, argv + argc);
  if (chosen.empty()) {
    for (const auto& [name, writer] : all) {
      chosen.push_back(name);
    }
  }
  for (const std::string& name : chosen) {
    const auto found = all.find(name);
    // An unknown name stops the run with status 2, and cases named before it are already written.
    if (found == all.end()) {
      std::cerr << "no case " << name << "\n";
      return 2;
    }
    // Each case folder is emptied first, so files from an earlier run don't linger.
    fs::remove_all(output / name);
    found->second(output / name);
  }
  return 0;
}
