#include "support/usdc_mesh_file.h"

#include "support/usdc_writer.h"

#include <cmath>

namespace orvanel::testing {

UsdcMeshContent triangleGridMesh(std::size_t triangleCount) {
  const std::size_t quads = (triangleCount + 1) / 2;
  const auto side = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(quads))));
  const std::size_t rows = (quads + side - 1) / side;
  UsdcMeshContent mesh;
  mesh.points.reserve((side + 1) * (rows + 1) * 3);
  for (std::size_t y = 0; y <= rows; ++y) {
    for (std::size_t x = 0; x <= side; ++x) {
      mesh.points.insert(mesh.points.end(), {static_cast<float>(x), static_cast<float>(y), 0.0f});
    }
  }
  mesh.faceVertexCounts.assign(2 * quads, 3);
  mesh.faceVertexIndices.reserve(6 * quads);
  for (std::size_t q = 0; q < quads; ++q) {
    const auto corner = static_cast<std::int32_t>((q / side) * (side + 1) + q % side);
    const auto above = corner + static_cast<std::int32_t>(side + 1);
    mesh.faceVertexIndices.insert(mesh.faceVertexIndices.end(),
                                  {corner, corner + 1, above + 1, corner, above + 1, above});
  }
  return mesh;
}

std::vector<std::uint8_t> writeUsdcMeshFile(const UsdcMeshContent& mesh, std::uint8_t minor,
                                            std::uint8_t patch) {
  using Type = UsdcWriter::Type;
  UsdcWriter writer(0, minor, patch);
  const std::uint32_t world = writer.childPath(UsdcWriter::rootPath, "World");
  const std::uint32_t meshPath = writer.childPath(world, "Mesh");
  const std::uint32_t points = writer.propertyPath(meshPath, "points");
  const std::uint32_t counts = writer.propertyPath(meshPath, "faceVertexCounts");
  const std::uint32_t indices = writer.propertyPath(meshPath, "faceVertexIndices");
  const std::uint64_t def = UsdcWriter::inlined(Type::Specifier, 0);

  writer.addSpec(UsdcWriter::rootPath, UsdcWriter::PseudoRootSpec,
                 {{"upAxis", writer.tokenValue(mesh.upAxis)},
                  {"metersPerUnit", writer.doubleValue(0.01)},
                  {"defaultPrim", writer.tokenValue("World")},
                  {"primChildren", writer.tokenVector({"World"})}});
  writer.addSpec(world, UsdcWriter::PrimSpec,
                 {{"specifier", def},
                  {"typeName", writer.tokenValue("Xform")},
                  {"primChildren", writer.tokenVector({"Mesh"})}});
  std::vector<std::string> properties{"points", "faceVertexCounts", "faceVertexIndices"};
  if (!mesh.normals.empty()) {
    properties.emplace_back("normals");
    writer.addSpec(writer.propertyPath(meshPath, "normals"), UsdcWriter::AttributeSpec,
                   {{"typeName", writer.tokenValue("normal3f[]")},
                    {"interpolation", writer.tokenValue("vertex")},
                    {"default", writer.vecArray(Type::Vec3f, mesh.normals)}});
  }
  writer.addSpec(meshPath, UsdcWriter::PrimSpec,
                 {{"specifier", def},
                  {"typeName", writer.tokenValue("Mesh")},
                  {"properties", writer.tokenVector(properties)}});
  writer.addSpec(points, UsdcWriter::AttributeSpec,
                 {{"typeName", writer.tokenValue("point3f[]")},
                  {"default", writer.vecArray(Type::Vec3f, mesh.points)}});
  writer.addSpec(counts, UsdcWriter::AttributeSpec,
                 {{"typeName", writer.tokenValue("int[]")},
                  {"default", writer.intArray(mesh.faceVertexCounts)}});
  writer.addSpec(indices, UsdcWriter::AttributeSpec,
                 {{"typeName", writer.tokenValue("int[]")},
                  {"default", writer.intArray(mesh.faceVertexIndices)}});
  return writer.finish();
}

std::vector<std::uint8_t> writeUsdcZerosFile(std::size_t count) {
  UsdcWriter writer;
  const std::uint32_t prim = writer.childPath(UsdcWriter::rootPath, "Data");
  writer.addSpec(UsdcWriter::rootPath, UsdcWriter::PseudoRootSpec,
                 {{"primChildren", writer.tokenVector({"Data"})}});
  writer.addSpec(prim, UsdcWriter::PrimSpec,
                 {{"specifier", UsdcWriter::inlined(UsdcWriter::Type::Specifier, 0)},
                  {"typeName", writer.tokenValue("Scope")},
                  {"properties", writer.tokenVector({"values"})}});
  const std::vector<std::int32_t> zeros(count, 0);
  writer.addSpec(writer.propertyPath(prim, "values"), UsdcWriter::AttributeSpec,
                 {{"typeName", writer.tokenValue("int[]")}, {"default", writer.intArray(zeros)}});
  return writer.finish();
}

}  // namespace orvanel::testing
