// Reading of OBJ mtllib references and MTL files for SceneKitOBJMaterialNormalization.
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <set>

#include "import/detail/c_number.h"
#include "import/scene_kit_obj_material_error.h"
#include "import/scene_kit_obj_material_normalization.h"
#include "platform/fs/bounded_file_reader.h"
#include "platform/fs/file_error.h"
#include "platform/text/unicode_line.h"

namespace orvanel {
namespace {

using MaterialError = SceneKitOBJMaterialError;
using Kind = SceneKitOBJMaterialError::Kind;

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

bool isMapKeyword(const std::string& keyword) {
  return keyword.starts_with("map_") || keyword == "bump" || keyword == "decal" ||
         keyword == "disp" || keyword == "norm" || keyword == "refl";
}

// A Ke component: a whole C-locale number, finite and not negative (-0 allowed).
std::optional<double> emissionComponent(const std::string& token) {
  const std::optional<double> value = detail::parseCNumber(token);
  if (!value || !std::isfinite(*value) || *value < 0.0) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

void SceneKitOBJMaterialNormalization::forEachRawLine(
    const std::filesystem::path& url, std::optional<std::int64_t> maximumByteCount,
    const std::function<void(std::string_view)>& body) {
  const fs::OpenedRegularFile file = fs::openRegularFile(url);
  const std::string name = url.filename().string();
  std::string buffer;
  std::vector<char> chunk(kReadSize);
  std::int64_t total = 0;
  for (;;) {
    const ssize_t count = ::read(file.fd.get(), chunk.data(), chunk.size());
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      throw fs::FileError::systemFailure("read", url, errno);
    }
    if (count == 0) {
      break;
    }
    total += count;
    if (maximumByteCount && total > *maximumByteCount) {
      throw MaterialError(Kind::materialLibraryTooLarge, name);
    }
    buffer.append(chunk.data(), static_cast<std::size_t>(count));
    std::size_t start = 0;
    for (std::size_t feed = buffer.find('\n'); feed != std::string::npos;
         feed = buffer.find('\n', start)) {
      body(std::string_view(buffer).substr(start, feed - start));
      start = feed + 1;
    }
    buffer.erase(0, start);
    if (buffer.size() > kMaximumLineByteCount) {
      throw MaterialError(Kind::lineTooLong, name);
    }
  }
  if (!buffer.empty()) {
    body(buffer);
  }
}

void SceneKitOBJMaterialNormalization::forEachLine(
    const std::filesystem::path& url, std::optional<std::int64_t> maximumByteCount,
    const std::function<void(const std::string&)>& body) {
  forEachRawLine(url, maximumByteCount,
                 [&](std::string_view raw) { body(text::decodeUtf8Lossy(raw)); });
}

std::vector<std::string> SceneKitOBJMaterialNormalization::tokens(std::string_view line) {
  std::vector<std::string> result;
  std::string current;
  std::optional<std::string_view> openQuote;
  for (std::string_view character : text::graphemeClusters(line)) {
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
    throw MaterialError(Kind::malformedDirective, std::string(line));
  }
  if (!current.empty()) {
    result.push_back(std::move(current));
  }
  return result;
}

std::vector<std::string> SceneKitOBJMaterialNormalization::materialLibraryReferences(
    const std::filesystem::path& url) {
  std::vector<std::string> references;
  std::set<std::string> seen;
  forEachRawLine(url, std::nullopt, [&](std::string_view raw) {
    const std::size_t first = raw.find_first_not_of(" \t\n\r");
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

void SceneKitOBJMaterialNormalization::parseMaterialLibrary(
    const std::filesystem::path& url, const std::vector<std::filesystem::path>& allowedRoots,
    std::map<std::string, MaterialDefinition>& materials) {
  std::optional<std::string> current;
  std::vector<std::filesystem::path> bases{url.parent_path()};
  bases.insert(bases.end(), allowedRoots.begin(), allowedRoots.end());
  bases = canonicalRoots(bases);

  forEachLine(url, kMaximumMaterialLibraryByteCount, [&](const std::string& line) {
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
      materials[*current] = MaterialDefinition{};
    } else if (keyword == "ke") {
      if (!current) {
        return;
      }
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
      materials[*current].emission = emission;
    } else if (isMapKeyword(keyword)) {
      const std::string path = mapResourcePath(lineTokens, line);
      const std::optional<std::filesystem::path> found = resolveResource(path, bases, allowedRoots);
      const std::optional<TextureChannel> channel = textureChannel(keyword);
      if (!found || !current || !channel) {
        return;
      }
      MaterialDefinition& definition = materials[*current];
      switch (*channel) {
        case TextureChannel::diffuse:
          definition.diffuseURL = found;
          break;
        case TextureChannel::emission:
          definition.emissionURL = found;
          break;
        case TextureChannel::normal:
          definition.normalURL = found;
          break;
        case TextureChannel::roughness:
          definition.roughnessURL = found;
          break;
        case TextureChannel::metalness:
          definition.metalnessURL = found;
          break;
      }
    }
  });
}

SceneKitOBJMaterialNormalization::Prepared SceneKitOBJMaterialNormalization::prepare(
    const std::filesystem::path& modelURL,
    const std::vector<std::filesystem::path>& assetDirectories) {
  std::vector<std::filesystem::path> roots{modelURL.parent_path()};
  roots.insert(roots.end(), assetDirectories.begin(), assetDirectories.end());
  roots = canonicalRoots(roots);

  const std::vector<std::string> references = materialLibraryReferences(modelURL);
  Prepared prepared;
  for (const std::string& reference : references) {
    const std::optional<std::filesystem::path> library = resolveResource(reference, roots, roots);
    if (library) {
      parseMaterialLibrary(*library, roots, prepared.materials);
    }
  }
  return prepared;
}

}  // namespace orvanel
