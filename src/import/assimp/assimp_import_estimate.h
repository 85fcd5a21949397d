#pragma once

#include <filesystem>

#include "platform/memory/work_budget.h"

namespace orvanel::import::assimp::detail {

/// What the estimate of an OBJ file saw besides the counts it charged.
struct ObjImportFacts {
  /// Some vertex statements give a colour ("v x y z r g b") and others none: the importer gives
  /// the colours in order to the first vertices, not to those that have them.
  bool someVerticesColored = false;
};

/// Charges to `budget` what Assimp's OBJ importer will make of the OBJ file at `file`, read
/// ahead in one cheap pass over its statements: a node per object (an "o" line naming an object
/// not seen before, a "g" line changing the group), an element per mesh that gets faces (a mesh
/// starts with each object and at a material switch after faces), and per face statement the
/// triangles, lines or points it draws ("f" of n corners n − 2 triangles, or one line or point
/// for fewer than three; "l" of n points n − 1 lines; "p" of n points n points). Lines continued
/// by a backslash are read as one. The counts never exceed what the converted scene is charged.
/// Throws memory::WorkBudgetError at the first limit passed, so that a file too large for its
/// budget is refused before Assimp holds it; a file that cannot be opened charges nothing.
ObjImportFacts chargeObjImportEstimate(const std::filesystem::path& file,
                                       memory::WorkBudget& budget);

/// Charges to `budget` what Assimp's Collada importer will make of the DAE file at `file`, from
/// the document's structure: the nodes of the scene it instances, with every node that
/// `instance_node` places counted each time it is placed (a cycle of instances counts without
/// end), and for each geometry those nodes show (directly or through a controller) an element
/// per primitive list and the `count` of its primitives (each draws at least one triangle, line
/// or point). The counts never exceed what the converted scene is charged. Throws
/// memory::WorkBudgetError when a count passes its limit, so that the file is refused before
/// Assimp builds it, and AssimpLoadError when nodes are nested (in the libraries, or placed by
/// instances) more than 1000 levels deep, which Assimp's recursion would not survive. A file
/// that cannot be read or parsed as XML, or names no scene, charges nothing (Assimp then gives
/// its own reason).
void chargeColladaImportEstimate(const std::filesystem::path& file, memory::WorkBudget& budget);

}  // namespace orvanel::import::assimp::detail
