#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "import/common/texture_cache.h"
#include "import/common/texture_notice.h"
#include "platform/image/image_decoder.h"

namespace orvanel::sg {
class Scene;
}

// The OBJ material normaliser: reads the material libraries (MTL files) an OBJ file names,
// confined to the OBJ file's folder and the load's asset directories, and afterwards writes the
// emission colours and textures it read onto the materials of the scene loaded from the OBJ.
//
// How the OBJ reader uses it:
//   Prepared prepared = prepare(objPath, assetDirectories);
//   // ... load the OBJ into `scene` (the loader reads geometry and its own material basics) ...
//   applySurfaces(prepared, scene, images);
//   apply(prepared, scene, images);
// A failure of `prepare` ends the load before the OBJ is read. None of the functions keeps state.
// The reading of the libraries is declared in obj_material_library_reader.h, the confinement of
// the paths they name in obj_resource_confinement.h and the map directives in mtl_map_directive.h.
namespace orvanel::import::obj {

/// Why a library or texture a model names is not used when it is in none of the folders
/// searched.
inline constexpr const char* kNotFoundReason =
    "No file of that name is in the model's folder or an asset directory (--asset-dir).";

enum class TextureChannel { diffuse, emission, normal, roughness, metalness };

/// One material as read from MTL files.
struct MaterialDefinition {
  glm::dvec3 emission{0.0, 0.0, 0.0};  // Ke; finite and not negative
  std::optional<std::filesystem::path> diffusePath;
  std::optional<std::filesystem::path> emissionPath;
  std::optional<std::filesystem::path> normalPath;
  std::optional<std::filesystem::path> roughnessPath;
  std::optional<std::filesystem::path> metalnessPath;
  bool operator==(const MaterialDefinition&) const = default;
};

/// The material slots that the scene loader's own reading of OBJ material libraries fills.
enum class SurfaceSlot { diffuse, specular, transparent, emission, normal };

/// A texture map of a material library: the file found and whether "-clamp on" was given.
struct SurfaceTexture {
  std::filesystem::path path;
  bool clamped = false;
  bool operator==(const SurfaceTexture&) const = default;
};

/// What the scene loader takes from a material library for one material, besides the
/// definition above: the scene loader (Assimp) never reads a library itself, so these stand in
/// for its reading. Values are kept at the 32-bit precision the scene loader keeps.
struct SurfaceDefinition {
  std::optional<glm::dvec3> diffuse{};   // Kd
  std::optional<glm::dvec3> specular{};  // Ks
  std::optional<double> shininess{};     // Ns
  std::optional<double> opacity{};       // d, or 1 - Tr
  std::optional<int> illumination{};     // illum
  std::map<SurfaceSlot, SurfaceTexture> textures{};
  /// Lower-cased map keyword to the path, as written, of a map this material would draw that
  /// was found in none of the folders searched (a later map of the keyword that is found
  /// takes its place).
  std::map<std::string, std::string> missingTextures{};
  bool operator==(const SurfaceDefinition&) const = default;
};

/// The result of `prepare`: material name (the words of the newmtl line, joined with single
/// spaces) to definition.
struct Prepared {
  std::map<std::string, MaterialDefinition> materials;
  /// Material name to what the scene loader takes from the libraries.
  std::map<std::string, SurfaceDefinition> surfaces;
  /// The canonical roots of the load: resources are opened below them.
  std::vector<std::filesystem::path> allowedRoots;
  /// The mtllib references, as written and in order, that name a file in none of the roots.
  std::vector<std::string> missingLibraries;
};

/// Reads the OBJ file's mtllib references and the libraries they name. Throws
/// ObjMaterialLibraryError for any unsafe path, limit or malformed directive, fs::FileError
/// when a file cannot be opened or read. A library or texture that is not found is passed over
/// (a library is listed in `missingLibraries`).
Prepared prepare(const std::filesystem::path& modelPath,
                 const std::vector<std::filesystem::path>& assetDirectories);

/// Writes the definitions onto the materials of the geometry below the scene's root node, found
/// by name as the libraries read names (see libraryMaterialName: "Red   Metal" is "Red Metal",
/// "wood" is not "Wood"): emission colour scaled into 0...1 with the scale as intensity, the
/// physically based lighting model, and the texture files. A material shared by several
/// geometries is written once. The texture files are registered with `images` (one image per
/// file; a side above `maximumTextureSide` is not decoded). Never fails: returns the textures
/// that could not be read or decoded (each file once), which stay references to their files.
std::vector<import::TextureNotice> apply(const Prepared& prepared, sg::Scene& scene,
                                         orvanel::import::TextureCache& images,
                                         int maximumTextureSide = image::kMaximumTextureSide);

/// Writes the surface definitions onto the materials, found by name as `apply` finds them, of
/// the geometry below the scene's root node, as the scene loader would have read them from the
/// libraries: lighting model (illum 0 constant, 2 phong, any other lambert), diffuse and specular
/// colours, shininess, opacity, and the texture maps with their wrap modes (repeat, or clamp for
/// "-clamp on") on the first UV set. The specular and transparent maps are read here; the others
/// are left to `apply`. Runs before `apply`. Never fails: a texture that cannot be read stays a
/// reference to its file. Returns, each path once, the textures these materials name that were not
/// found, and those that could not be read or decoded here. Texture files are registered with
/// `images`, as by `apply`.
std::vector<import::TextureNotice> applySurfaces(
    const Prepared& prepared, sg::Scene& scene, import::TextureCache& images,
    int maximumTextureSide = image::kMaximumTextureSide);

}  // namespace orvanel::import::obj
