/*
 * Reads an OBJ file's mtllib references and the MTL libraries they name into material and surface
 * definitions. prepare canonicalises the roots (the model's folder plus the asset directories),
 * collects the distinct references and parses each library it finds into the maps of one Prepared.
 * On the first missing library it also reads a fallback library named after the model, for
 * surfaces only. Lines come from a bounded, chunked reader, are decoded lossily from UTF-8 and
 * split by tokens, which honours quotes and # comments. Each newmtl resets its name's definitions,
 * and later directives fill that current material.
 */
#include "import/obj/obj_material_library_reader.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <set>

#include "import/obj/c_number.h"
#include "import/obj/mtl_map_directive.h"
#include "import/obj/obj_material_library_error.h"
#include "import/obj/obj_resource_confinement.h"
#include "platform/error/error.h"
#include "platform/fs/bounded_file_reader.h"
#include "platform/fs/confined_file.h"
#include "platform/fs/file_error.h"
#include "platform/text/unicode_line.h"

namespace orvanel::import::obj {
namespace {

using MaterialError = ObjMaterialLibraryError;
using Kind = ObjMaterialLibraryError::Kind;

// Joins the tokens from index `first` on with single spaces: {"newmtl", "Red", "Metal"} from 1
// gives "Red Metal"; an empty range gives "".
std::string joinedWithSpaces(const std::vector<std::string>& tokens, std::size_t first) {
  std::string joined;
  for (std::size_t i = first; i < tokens.size(); ++i) {
    if (i > first) {
      joined.push_back(' ');
    }
    joined += tokens[i];
  }
  return joined;
}

// Callers pass the keyword lowercased; any "map_" prefix counts, even one neither textureChannel
// nor surfaceSlot knows, so its path is still read and looked up.
bool isMapKeyword(const std::string& keyword) {
  return keyword.starts_with("map_") || keyword == "bump" || keyword == "decal" ||
         keyword == "disp" || keyword == "norm" || keyword == "refl";
}

// A Ke component: a whole C-locale number, finite and not negative (-0 allowed).
std::optional<double> emissionComponent(const std::string& token) {
  const std::optional<double> value = detail::parseCNumber(token);
  // NaN, infinities and negatives are refused; -0 passes because -0.0 < 0.0 is false.
  if (!value || !std::isfinite(*value) || *value < 0.0) {
    return std::nullopt;
  }
  return value;
}

// The colour of a Ke line. Throws malformedDirective (the line) without three components that
// are finite and not negative.
glm::dvec3 emissionColor(const std::vector<std::string>& lineTokens, const std::string& line) {
  // Needs the keyword and three components; tokens after the third are ignored. Unlike Kd and Ks,
  // a single grey value is refused.
  if (lineTokens.size() < 4) {
    throw MaterialError(Kind::malformedDirective, line);
  }
  glm::dvec3 emission{};
  for (int i = 0; i < 3; ++i) {
    const std::optional<double> value = emissionComponent(lineTokens[1 + i]);
    if (!value) {
      throw MaterialError(Kind::malformedDirective, line);
    }
    emission[i] = *value;
  }
  return emission;
}

// The field of `definition` that holds the texture file of `channel`.
std::optional<std::filesystem::path>& channelPath(MaterialDefinition& definition,
                                                  TextureChannel channel) {
  // Metalness falls out of the switch so that every path returns a reference, even for a value
  // outside the listed enumerators.
  switch (channel) {
    case TextureChannel::diffuse:
      return definition.diffusePath;
    case TextureChannel::emission:
      return definition.emissionPath;
    case TextureChannel::normal:
      return definition.normalPath;
    case TextureChannel::roughness:
      return definition.roughnessPath;
    case TextureChannel::metalness:
      break;
  }
  return definition.metalnessPath;
}

// A map directive (map_Kd, bump, ...): the texture file it names is looked up in `bases`, inside
// the allowed roots, and fills the channel of the current material (`definition`; null before
// the first newmtl) and, when surfaces are read, its slot in `surface`. A map this material
// would draw that is found nowhere is noted in the surface's missing textures.
void readMapDirective(const std::string& keyword, const std::vector<std::string>& lineTokens,
                      const std::string& line, const std::vector<std::filesystem::path>& bases,
                      const std::vector<std::filesystem::path>& allowedRoots,
                      MaterialDefinition* definition, SurfaceDefinition* surface) {
  const std::string path = mapResourcePath(lineTokens, line);
  const std::optional<std::filesystem::path> found = resolveResource(path, bases, allowedRoots);
  const std::optional<SurfaceSlot> slot = detail::surfaceSlot(keyword);
  const std::optional<TextureChannel> channel = textureChannel(keyword);
  // The missing note follows the last line of each keyword: a found map erases an earlier miss,
  // and a later miss records it again while the earlier found texture stays in place. Keywords
  // with neither slot nor channel are never noted.
  if (surface != nullptr && (slot || channel)) {
    if (found) {
      surface->missingTextures.erase(keyword);
    } else {
      surface->missingTextures[keyword] = path;
    }
  }
  // `surface` is null whenever `definition` is, since both depend on the current material; before
  // the first newmtl the path is resolved and then dropped.
  if (!found || definition == nullptr) {
    return;
  }
  if (surface != nullptr && slot) {
    // A later map line of the same slot replaces the texture and its clamp flag.
    surface->textures[*slot] = {*found, detail::mapClamps(lineTokens, line)};
  }
  if (channel) {
    channelPath(*definition, *channel) = found;
  }
}

// The line reader of forEachRawLine on an open file; `filePath` names it in messages.
void forEachRawLineOf(int fd, const std::filesystem::path& filePath,
                      std::optional<std::int64_t> maximumByteCount,
                      const std::function<void(std::string_view)>& body) {
  const std::string name = filePath.filename().string();
  std::string buffer;
  // The buffer keeps the unfinished tail of a line from one read to the next.
  std::vector<char> chunk(kReadSize);
  std::int64_t total = 0;
  for (;;) {
    const ssize_t count = ::read(fd, chunk.data(), chunk.size());
    if (count < 0) {
      // An interrupted read is retried; any other failure becomes a FileError carrying errno.
      if (errno == EINTR) {
        continue;
      }
      throw fs::FileError::systemFailure("read", filePath, errno);
    }
    if (count == 0) {
      break;
    }
    total += count;
    // Counts all bytes read so far, so a file fails as soon as it passes the limit, even in
    // mid-line; OBJ files are read with no limit.
    if (maximumByteCount && total > *maximumByteCount) {
      throw MaterialError(Kind::materialLibraryTooLarge, name);
    }
    buffer.append(chunk.data(), static_cast<std::size_t>(count));
    std::size_t start = 0;
    for (std::size_t feed = buffer.find('\n'); feed != std::string::npos;
         feed = buffer.find('\n', start)) {
      // The '\n' is dropped; any '\r' before it stays in the line.
      body(std::string_view(buffer).substr(start, feed - start));
      start = feed + 1;
    }
    buffer.erase(0, start);
    // Only the unfinished tail is measured, so a line fails as soon as its part still waiting for
    // a newline passes kMaximumLineByteCount.
    if (buffer.size() > kMaximumLineByteCount) {
      throw MaterialError(Kind::lineTooLong, name);
    }
  }
  // A last line without a newline is still passed on.
  if (!buffer.empty()) {
    body(buffer);
  }
}

// A number as the scene loader keeps it: 32 bits.
std::optional<double> surfaceNumber(const std::string& token) {
  const std::optional<double> value = detail::parseCNumber(token);
  if (!value || !std::isfinite(*value)) {
    return std::nullopt;
  }
  // The round trip through float gives the scene loader's value: 0.1 becomes
  // 0.100000001490116119384765625.
  return static_cast<double>(static_cast<float>(*value));
}

// A colour line (Kd, Ks): one value for all three components, or three; anything else is
// passed over, as the scene loader reads these lines without failing.
std::optional<glm::dvec3> surfaceColor(const std::vector<std::string>& tokens) {
  // "Kd 0.5" gives (0.5, 0.5, 0.5); "Kd 1 2" gives nothing; a line with more than three values
  // uses the first three.
  if (tokens.size() == 2) {
    if (const std::optional<double> grey = surfaceNumber(tokens[1])) {
      return glm::dvec3(*grey);
    }
    return std::nullopt;
  }
  if (tokens.size() < 4) {
    return std::nullopt;
  }
  glm::dvec3 color{};
  for (int i = 0; i < 3; ++i) {
    const std::optional<double> value = surfaceNumber(tokens[1 + i]);
    if (!value) {
      return std::nullopt;
    }
    color[i] = *value;
  }
  return color;
}

// Kd, Ks, Ns, d and Tr of the current material.
void readSurfaceValue(const std::string& keyword, const std::vector<std::string>& tokens,
                      SurfaceDefinition& surface) {
  if (keyword == "kd" || keyword == "ks") {
    if (const std::optional<glm::dvec3> color = surfaceColor(tokens)) {
      (keyword == "kd" ? surface.diffuse : surface.specular) = *color;
    }
    return;
  }
  if (tokens.size() < 2) {
    return;
  }
  const std::optional<double> value = surfaceNumber(tokens[1]);
  if (!value) {
    return;
  }
  if (keyword == "ns") {
    surface.shininess = *value;
  } else if (keyword == "d") {
    surface.opacity = *value;
  } else if (keyword == "tr") {
    // Opacity is the complement of Tr, computed in float: "Tr 0.25" gives 0.75. Whichever of d and
    // Tr comes last wins.
    surface.opacity = static_cast<double>(1.0f - static_cast<float>(*value));
  } else if (keyword == "illum") {
    // Models past the few the scene loader knows all read as its default.
    surface.illumination = *value >= 0.0 && *value <= 10.0 ? static_cast<int>(*value) : 1;
  }
}

// The scene loader reads the library named like the OBJ file (its name with "obj" replaced by
// "mtl") in place of one it cannot find, for the surfaces only: the material definitions never
// come from it. A fallback library that cannot be read is passed over as a whole.
void readFallbackSurfaces(const std::filesystem::path& modelPath,
                          const std::vector<std::filesystem::path>& roots,
                          std::map<std::string, SurfaceDefinition>& surfaces) {
  const std::string name = modelPath.filename().string();
  // The last three characters are replaced whatever they are: "model.obj" gives "./model.mtl",
  // "MODEL.OBJ" gives "./MODEL.mtl"; names shorter than three characters are skipped.
  if (name.size() < 3) {
    return;
  }
  // Any Error from resolving or parsing leaves `surfaces` untouched, because merging happens only
  // after the whole fallback has been parsed.
  try {
    const std::optional<std::filesystem::path> library =
        resolveResource("./" + name.substr(0, name.size() - 3) + "mtl", {roots.front()}, roots);
    if (!library) {
      return;
    }
    std::map<std::string, MaterialDefinition> unused;
    std::map<std::string, SurfaceDefinition> read;
    parseMaterialLibrary(*library, roots, unused, &read);
    for (auto& [material, surface] : read) {
      // Fallback surfaces replace same-named ones already read; their material definitions are
      // discarded.
      surfaces[material] = std::move(surface);
    }
  } catch (const Error&) {
  }
}

}  // namespace

void forEachRawLine(const std::filesystem::path& filePath,
                    std::optional<std::int64_t> maximumByteCount,
                    const std::function<void(std::string_view)>& body) {
  const fs::OpenedRegularFile file = fs::openRegularFile(filePath);
  forEachRawLineOf(file.fd.get(), filePath, maximumByteCount, body);
}

void forEachLine(const std::filesystem::path& filePath,
                 std::optional<std::int64_t> maximumByteCount,
                 const std::function<void(const std::string&)>& body) {
  // Lossy decoding means invalid UTF-8 never fails a line.
  forEachRawLine(filePath, maximumByteCount,
                 [&](std::string_view raw) { body(text::decodeUtf8Lossy(raw)); });
}

std::vector<std::string> tokens(std::string_view line) {
  std::vector<std::string> result;
  std::string current;
  std::optional<std::string_view> openQuote;
  // Splitting by grapheme clusters keeps combining marks with their base. Quotes are removed and
  // their contents, blanks and # included, join the current token: `map_Kd "my file.png"` gives
  // {"map_Kd", "my file.png"}, and `a"b c"d` gives "ab cd"; an empty "" adds nothing.
  for (std::string_view character : text::graphemeClusters(line)) {
    // Checked first, so a backslash is kept even inside quotes and never hides a quote.
    if (character == "\\") {
      current += character;  // escapes nothing
    } else if (openQuote) {
      if (character == *openQuote) {
        openQuote.reset();
      } else {
        current += character;
      }
    } else if (character == "\"" || character == "'") {
      openQuote = character;
    } else if (character == "#") {
      break;
    } else if (text::startsWithWhiteSpace(character)) {
      if (!current.empty()) {
        result.push_back(std::move(current));
        current.clear();
      }
    } else {
      current += character;
    }
  }
  if (openQuote) {
    // An unclosed quote fails with the whole line as carried text.
    throw MaterialError(Kind::malformedDirective, std::string(line));
  }
  if (!current.empty()) {
    result.push_back(std::move(current));
  }
  return result;
}

// Normalises a name as newmtl lines are joined: "Red   Metal" and "\"Red Metal\"" both give "Red
// Metal", with case kept; a name with an unclosed quote stays as decoded.
std::string libraryMaterialName(std::string_view written) {
  const std::string name = text::decodeUtf8Lossy(written);
  try {
    return joinedWithSpaces(tokens(name), 0);
  } catch (const MaterialError&) {
    return name;
  }
}

std::vector<std::string> materialLibraryReferences(const std::filesystem::path& filePath) {
  std::vector<std::string> references;
  std::set<std::string> seen;
  forEachRawLine(filePath, std::nullopt, [&](std::string_view raw) {
    const std::size_t first = raw.find_first_not_of(" \t\n\r");
    // Only lines that can start with mtllib are decoded and tokenised.
    if (first == std::string_view::npos || (raw[first] != 'm' && raw[first] != 'M')) {
      return;
    }
    const std::string line = text::decodeUtf8Lossy(raw);
    const std::vector<std::string> lineTokens = tokens(line);
    if (lineTokens.empty() || text::lowercased(lineTokens.front()) != "mtllib") {
      return;
    }
    if (lineTokens.size() < 2) {
      throw MaterialError(Kind::malformedDirective, line);
    }
    for (std::size_t i = 1; i < lineTokens.size(); ++i) {
      // Each reference is kept once, in first-seen order across all lines; the limit counts
      // distinct references and fails when one more than kMaximumMaterialLibraryReferences is
      // added.
      if (seen.insert(lineTokens[i]).second) {
        references.push_back(lineTokens[i]);
        if (references.size() > kMaximumMaterialLibraryReferences) {
          throw MaterialError(Kind::tooManyMaterialLibraries);
        }
      }
    }
  });
  return references;
}

void parseMaterialLibrary(const std::filesystem::path& filePath,
                          const std::vector<std::filesystem::path>& allowedRoots,
                          std::map<std::string, MaterialDefinition>& materials,
                          std::map<std::string, SurfaceDefinition>* surfaces) {
  std::optional<std::string> current;
  // Maps are looked up in the library's own folder first, then in the allowed roots.
  std::vector<std::filesystem::path> bases{filePath.parent_path()};
  bases.insert(bases.end(), allowedRoots.begin(), allowedRoots.end());
  bases = canonicalRoots(bases);

  // Read from the file opened below its root: a link put in its place since it was found is
  // refused, never followed.
  const fs::ConfinedFile file = detail::openResource(filePath, allowedRoots);
  forEachRawLineOf(
      file.fd(), filePath, kMaximumMaterialLibraryByteCount, [&](std::string_view raw) {
        const std::string line = text::decodeUtf8Lossy(raw);
        const std::vector<std::string> lineTokens = tokens(line);
        if (lineTokens.empty()) {
          return;
        }
        const std::string keyword = text::lowercased(lineTokens.front());
        if (keyword == "newmtl") {
          if (lineTokens.size() < 2) {
            throw MaterialError(Kind::malformedDirective, line);
          }
          current = joinedWithSpaces(lineTokens, 1);
          // A repeated newmtl resets both definitions, so only the last block of a name counts,
          // across libraries too, since prepare passes the same maps to every library.
          materials[*current] = MaterialDefinition{};
          if (surfaces != nullptr) {
            (*surfaces)[*current] = SurfaceDefinition{};
          }
        } else if (keyword == "ke") {
          // Ke before the first newmtl is ignored without being checked.
          if (current) {
            materials[*current].emission = emissionColor(lineTokens, line);
          }
        } else if (isMapKeyword(keyword)) {
          readMapDirective(keyword, lineTokens, line, bases, allowedRoots,
                           current ? &materials[*current] : nullptr,
                           current && surfaces != nullptr ? &(*surfaces)[*current] : nullptr);
        } else if (current && surfaces != nullptr) {
          // Keywords readSurfaceValue does not know are ignored there.
          readSurfaceValue(keyword, lineTokens, (*surfaces)[*current]);
        }
      });
}

Prepared prepare(const std::filesystem::path& modelPath,
                 const std::vector<std::filesystem::path>& assetDirectories) {
  // The model's folder comes first, so it is the root the fallback library is looked up in.
  std::vector<std::filesystem::path> roots{modelPath.parent_path()};
  roots.insert(roots.end(), assetDirectories.begin(), assetDirectories.end());
  roots = canonicalRoots(roots);

  // Reading the references first means a malformed or excessive mtllib fails before any library is
  // opened.
  const std::vector<std::string> references = materialLibraryReferences(modelPath);
  Prepared prepared;
  prepared.allowedRoots = roots;
  bool fallbackRead = false;
  for (const std::string& reference : references) {
    const std::optional<std::filesystem::path> library = resolveResource(reference, roots, roots);
    if (library) {
      parseMaterialLibrary(*library, roots, prepared.materials, &prepared.surfaces);
      continue;
    }
    prepared.missingLibraries.push_back(reference);
    // The fallback is read at most once, and only after a missing reference; a library parsed
    // later still replaces its surfaces of the same name.
    if (!fallbackRead) {
      fallbackRead = true;
      readFallbackSurfaces(modelPath, roots, prepared.surfaces);
    }
  }
  return prepared;
}

}  // namespace orvanel::import::obj
