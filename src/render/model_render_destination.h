#pragma once

#include <filesystem>

namespace orvanel {

/// Where the result of one render job goes: one PNG file, a new pose-series directory, or the
/// part inventory on standard output.
struct ModelRenderDestination {
  enum class Kind { png, directory, partsList };

  Kind kind = Kind::partsList;
  /// The PNG file or the directory; empty for the parts list.
  std::filesystem::path path;

  static ModelRenderDestination png(std::filesystem::path file) {
    return {Kind::png, std::move(file)};
  }
  static ModelRenderDestination directory(std::filesystem::path directory) {
    return {Kind::directory, std::move(directory)};
  }
  static ModelRenderDestination partsList() { return {Kind::partsList, {}}; }

  friend bool operator==(const ModelRenderDestination&, const ModelRenderDestination&) = default;
};

}  // namespace orvanel
