#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "import/common/texture_cache.h"
#include "import/common/texture_notice.h"
#include "platform/fs/confined_file.h"

namespace orvanel::sg {
class Scene;
}

namespace orvanel::import::obj {

/// The OBJ material libraries: reads the material libraries (MTL files) an OBJ file names,
/// confined to the OBJ file's folder and the load's asset directories, and afterwards writes
/// the emission colours and textures it read onto the materials of the scene loaded from the OBJ.
///
/// How the OBJ loader uses it:
///   auto prepared = ObjMaterialLibrary::prepare(objPath, assetDirectories);
///   // ... load the OBJ into `scene` (the loader reads geometry and its own material basics) ...
///   ObjMaterialLibrary::apply(prepared, scene, images);
/// A failure of `prepare` ends the load before the OBJ is read. All operations are stateless.
class ObjMaterialLibrary {
 public:
  static constexpr std::size_t kReadSize = 65'536;
  static constexpr std::size_t kMaximumLineByteCount = 1'048'576;
  static constexpr std::int64_t kMaximumMaterialLibraryByteCount = 16'777'216;
  static constexpr std::size_t kMaximumMaterialLibraryReferences = 64;
  /// Why a library or texture a model names is not used when it is in none of the folders
  /// searched.
  static constexpr const char* kNotFoundReason =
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

  /// The result of `prepare`: material name (exact newmtl text) to definition.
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
  static Prepared prepare(const std::filesystem::path& modelPath,
                          const std::vector<std::filesystem::path>& assetDirectories);

  /// Writes the definitions onto the materials, found by exact name, of the geometry below the
  /// scene's root node: emission colour scaled into 0...1 with the scale as intensity, the
  /// physically based lighting model, and the texture files. A material shared by several
  /// geometries is written once. The texture files are registered with `images` (one image per
  /// file). Never fails: returns the textures that could not be read or decoded (each file
  /// once), which stay references to their files.
  static std::vector<import::TextureNotice> apply(const Prepared& prepared, sg::Scene& scene,
                                                  import::TextureCache& images);

  /// Writes the surface definitions onto the materials, found by exact name, of the geometry
  /// below the scene's root node, as the scene loader would have read them from the libraries:
  /// lighting model (illum 0 constant, 2 phong, any other lambert), diffuse and specular colours,
  /// shininess, opacity, and the texture maps with their wrap
  /// modes (repeat, or clamp for "-clamp on") on the first UV set. The specular and transparent
  /// maps are read here; the others are left to `apply`. Runs before `apply`. Never fails: a
  /// texture that cannot be read stays a reference to its file. Returns, each path once, the
  /// textures these materials name that were not found, and those that could not be read or
  /// decoded here. Texture files are registered with `images`, as by `apply`.
  static std::vector<import::TextureNotice> applySurfaces(const Prepared& prepared,
                                                          sg::Scene& scene,
                                                          import::TextureCache& images);

  // --- reading ---

  /// Calls `body` with each line of the file (bytes without the line feed), reading 64 KiB at a
  /// time. Throws ObjMaterialLibraryError: materialLibraryTooLarge when more than
  /// `maximumByteCount` bytes are read, lineTooLong when an unfinished line grows beyond 1 MiB;
  /// fs::FileError when the file cannot be opened (links and special files are refused) or read;
  /// and whatever `body` throws.
  static void forEachRawLine(const std::filesystem::path& filePath,
                             std::optional<std::int64_t> maximumByteCount,
                             const std::function<void(std::string_view)>& body);
  /// As forEachRawLine, with each line decoded from UTF-8 (invalid sequences become U+FFFD).
  static void forEachLine(const std::filesystem::path& filePath,
                          std::optional<std::int64_t> maximumByteCount,
                          const std::function<void(const std::string&)>& body);
  /// Splits a line into tokens: white space separates, single or double quotes group (and are
  /// dropped), "#" outside quotes ends the line, a backslash is an ordinary character. Throws
  /// malformedDirective (the line) for an unclosed quote.
  static std::vector<std::string> tokens(std::string_view line);
  /// The distinct mtllib references of the OBJ file in order of first appearance. Throws
  /// tooManyMaterialLibraries past 64, malformedDirective for a bad line starting with m or M.
  static std::vector<std::string> materialLibraryReferences(const std::filesystem::path& filePath);
  /// Reads one MTL file into `materials`, and into `surfaces` when given. The file is opened
  /// below the first allowed root that contains it, without following any link.
  static void parseMaterialLibrary(const std::filesystem::path& filePath,
                                   const std::vector<std::filesystem::path>& allowedRoots,
                                   std::map<std::string, MaterialDefinition>& materials,
                                   std::map<std::string, SurfaceDefinition>* surfaces = nullptr);

  // --- confinement ---

  /// The path as written, trimmed, vetted and standardised as a relative path ("..", which
  /// `resolveResource` confines, stays). Throws unsafeResourcePath with `path`.
  static std::string normalizedRelativePath(const std::string& path);
  /// Link-resolved, existing folders only, duplicates dropped, order kept.
  static std::vector<std::filesystem::path> canonicalRoots(
      const std::vector<std::filesystem::path>& folders);
  /// True when `filePath` lies inside `root` (both standardised).
  static bool contains(const std::filesystem::path& filePath, const std::filesystem::path& root);
  /// True when a step of `filePath` below `root` is a symbolic link.
  static bool pathContainsSymbolicLink(const std::filesystem::path& filePath,
                                       const std::filesystem::path& root);
  /// Finds the one regular file that `path` names in the base folders, inside the allowed roots.
  /// Nothing when it exists in none. Throws unsafeResourcePath, resourceEscapesAllowedRoots,
  /// symbolicLinkNotAllowed or ambiguousResourcePath carrying `path`.
  static std::optional<std::filesystem::path> resolveResource(
      const std::string& path, const std::vector<std::filesystem::path>& bases,
      const std::vector<std::filesystem::path>& allowedRoots);
  /// Opens a file that `resolveResource` found, below the first allowed root that contains it,
  /// one component at a time without following links, so that a link put in its way since it
  /// was found is refused. Throws fs::FileError when it cannot be opened that way, and
  /// resourceEscapesAllowedRoots (with the file name) when no allowed root contains it.
  static fs::ConfinedFile openResource(const std::filesystem::path& filePath,
                                       const std::vector<std::filesystem::path>& allowedRoots);

  // --- map directives ---

  /// The texture path of a map directive's tokens after its options. Throws malformedDirective
  /// (the line) or unsupportedMapOption (the option).
  static std::string mapResourcePath(const std::vector<std::string>& tokens,
                                     const std::string& line);
  /// The channel a lower-cased map keyword fills, if any.
  static std::optional<TextureChannel> textureChannel(std::string_view keyword);
  /// Whether a map directive's options include "-clamp on" (any letter case). Throws as
  /// mapResourcePath does.
  static bool mapClamps(const std::vector<std::string>& tokens, const std::string& line);
  /// The slot a lower-cased map keyword fills when the scene loader reads a library, if any.
  static std::optional<SurfaceSlot> surfaceSlot(std::string_view keyword);
};

}  // namespace orvanel::import::obj
