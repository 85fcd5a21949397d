#pragma once

#include <string>
#include <string_view>

namespace orvanel {

/// The usage text's lines before the list of formats.
inline constexpr std::string_view kUsageHead =
    "usage: orvanel-render <model> (--output <render.png> | --output-directory <path> | "
    "--list-parts) [options]\n"
    "\n";

/// The usage text's lines after the list of formats.
inline constexpr std::string_view kUsageOptions =
    "\n"
    "\n"
    "Options:\n"
    "  --output <path>              Write one PNG output.\n"
    "  --output-directory <path>    Write a new paginated pose-series directory.\n"
    "  --list-parts                 Print the authored node inventory as JSON; do not render.\n"
    "  --width <pixels>             Output width. Default: 1024.\n"
    "  --height <pixels>            Output height. Default: 1024. Contact sheets: max 16 MP.\n"
    "  --tile-width <pixels>        Pose-series tile width. Default: 512.\n"
    "  --tile-height <pixels>       Pose-series tile height. Default: 512.\n"
    "  --layout <mode>              single, contact-4, or contact-6. Default: single.\n"
    "  --contact-arrangement <mode>  grid or strip. Default: grid.\n"
    "  --surface <mode>             textured, untextured, transparent, or mesh. Default: "
    "textured.\n"
    "  --background <value>         transparent or #RRGGBB. Default: transparent.\n"
    "  --camera auto                Use automatic camera framing. Default.\n"
    "  --camera-position x,y,z      Override camera position.\n"
    "  --camera-target x,y,z        Override camera target.\n"
    "  --fov <degrees>              Override camera field of view.\n"
    "  --camera-preset <path>       Apply an Orvanel camera-preset JSON file (schema v1).\n"
    "  --asset-dir <path>           Extra texture/material directory. Repeatable.\n"
    "  --rotate-part <selector> <axis-spec>\n"
    "                               Add one explicit local rotation to a single pose.\n"
    "                               axis-spec: comma-separated x=, y=, and/or z= degrees.\n"
    "  --pose-file <path>           Ordered explicit poses as Orvanel pose JSON (schema v1).\n"
    "  --show-pivot                 Render pivot axis overlay.\n"
    "  --show-rigging               Render rigging overlay.\n"
    "  --version                    Show product version.\n"
    "  --help                       Show this help.";

/// The usage text: printed by --help and -h, and after every error message. Thirty lines joined
/// by line feeds, without a line feed after the last one (the printer adds it). Its list of
/// formats ("Inputs: FBX, OBJ, ..., STL, and PLY.") names every format a reader reads.
std::string usageText();

}  // namespace orvanel
