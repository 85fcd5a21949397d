#include "import/obj/mtl_map_directive.h"

#include <array>

#include "import/obj/c_number.h"
#include "import/obj/obj_material_library_error.h"
#include "platform/text/unicode_line.h"

namespace orvanel::import::obj {
namespace {

using MaterialError = ObjMaterialLibraryError;
using Kind = ObjMaterialLibraryError::Kind;

constexpr std::array<std::string_view, 3> kNumericOptions = {"-o", "-s", "-t"};
constexpr std::array<std::string_view, 10> kSingleArgumentOptions = {
    "-blendu", "-blendv",     "-boost",   "-bm",     "-cc",
    "-clamp",  "-colorspace", "-imfchan", "-texres", "-type"};

template <std::size_t N>
bool isOneOf(const std::string& option, const std::array<std::string_view, N>& options) {
  for (std::string_view candidate : options) {
    if (option == candidate) {
      return true;
    }
  }
  return false;
}

// The options of a map directive: where its path starts and whether "-clamp on" is among them.
struct MapOptions {
  std::size_t pathIndex = 1;
  bool clamped = false;
};

MapOptions mapOptions(const std::vector<std::string>& tokens, const std::string& line) {
  if (tokens.size() < 2) {
    throw MaterialError(Kind::malformedDirective, line);
  }
  MapOptions options;
  std::size_t& index = options.pathIndex;
  while (index < tokens.size() && tokens[index].starts_with('-')) {
    const std::string option = text::lowercased(tokens[index]);
    std::size_t arguments = 0;
    if (isOneOf(option, kNumericOptions)) {
      while (arguments < 3 && index + 1 + arguments < tokens.size() &&
             detail::parseCNumber(tokens[index + 1 + arguments])) {
        ++arguments;
      }
      if (arguments == 0) {
        throw MaterialError(Kind::malformedDirective, line);
      }
    } else if (option == "-mm") {
      arguments = 2;
    } else if (isOneOf(option, kSingleArgumentOptions)) {
      arguments = 1;
    } else {
      throw MaterialError(Kind::unsupportedMapOption, tokens[index]);
    }
    if (option == "-clamp" && index + 1 < tokens.size()) {
      options.clamped = text::lowercased(tokens[index + 1]) == "on";
    }
    index += 1 + arguments;
    if (index >= tokens.size()) {
      throw MaterialError(Kind::malformedDirective, line);
    }
  }
  return options;
}

}  // namespace

std::string mapResourcePath(const std::vector<std::string>& tokens, const std::string& line) {
  const std::size_t index = mapOptions(tokens, line).pathIndex;
  std::string path = tokens[index];
  for (std::size_t i = index + 1; i < tokens.size(); ++i) {
    path += ' ';
    path += tokens[i];
  }
  return path;
}

bool detail::mapClamps(const std::vector<std::string>& tokens, const std::string& line) {
  return mapOptions(tokens, line).clamped;
}

std::optional<SurfaceSlot> detail::surfaceSlot(std::string_view keyword) {
  if (keyword == "map_kd") {
    return SurfaceSlot::diffuse;
  }
  if (keyword == "map_ks") {
    return SurfaceSlot::specular;
  }
  if (keyword == "map_d") {
    return SurfaceSlot::transparent;
  }
  if (keyword == "map_ke") {
    return SurfaceSlot::emission;
  }
  if (keyword == "map_bump" || keyword == "bump" || keyword == "norm") {
    return SurfaceSlot::normal;
  }
  return std::nullopt;
}

std::optional<TextureChannel> textureChannel(std::string_view keyword) {
  if (keyword == "map_kd") {
    return TextureChannel::diffuse;
  }
  if (keyword == "map_ke") {
    return TextureChannel::emission;
  }
  if (keyword == "map_bump" || keyword == "bump" || keyword == "norm") {
    return TextureChannel::normal;
  }
  if (keyword == "map_pr") {
    return TextureChannel::roughness;
  }
  if (keyword == "map_pm") {
    return TextureChannel::metalness;
  }
  return std::nullopt;
}

}  // namespace orvanel::import::obj
