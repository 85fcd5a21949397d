#pragma once

#include <cstdint>

#include "platform/memory/work_budget.h"

namespace orvanel::import::fbx {

/// How a file is read. The scene always arrives in right-handed Y-up axes with geometry and
/// transforms converted, and without unit scaling.
struct LoadOptions {
  bool evaluateSkinning = true;
  bool generateMissingNormals = true;
  bool cleanSkinWeights = true;
  bool useBlenderPbrMaterial = true;
  /// Files larger than this are refused before reading.
  std::uint64_t maximumFileBytes = std::uint64_t{2} << 30;
  /// Compressed arrays of one file may expand to this many bytes per byte of the file, plus
  /// `inflateBaseBytes`, in all; no model an exporter writes comes near it.
  std::uint64_t inflateBytesPerFileByte = 64;
  std::uint64_t inflateBaseBytes = std::uint64_t{256} << 20;
  /// When set, the nodes and the triangles of the meshes read are charged to it as they are
  /// read; past a limit memory::WorkBudgetError ends the read.
  memory::WorkBudget* budget = nullptr;
};

}  // namespace orvanel::import::fbx
