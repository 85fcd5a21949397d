#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/obj/obj_material_library.h"

// The grammar of MTL map directives: the options skipped before the texture path, and the
// material channel each map keyword fills.
namespace orvanel::import::obj {

/// The texture path of a map directive's tokens after its options. Throws malformedDirective
/// (the line) or unsupportedMapOption (the option).
std::string mapResourcePath(const std::vector<std::string>& tokens, const std::string& line);

/// The channel a lower-cased map keyword fills, if any.
std::optional<TextureChannel> textureChannel(std::string_view keyword);

namespace detail {

/// Whether a map directive's options include "-clamp on" (any letter case). Throws as
/// mapResourcePath does.
bool mapClamps(const std::vector<std::string>& tokens, const std::string& line);

/// The slot a lower-cased map keyword fills when the scene loader reads a library, if any.
std::optional<SurfaceSlot> surfaceSlot(std::string_view keyword);

}  // namespace detail
}  // namespace orvanel::import::obj
