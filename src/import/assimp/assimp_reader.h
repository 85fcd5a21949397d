#pragma once

#include "import/common/model_load_request.h"
#include "import/common/model_reader.h"
#include "import/common/model_scene_load_result.h"
#include "import/common/scene_file_load.h"

namespace orvanel::import::assimp {

/// The request's model read by Assimp, in the scene-file shape. For an OBJ file (`objFile`, one
/// our own reader hands over) Assimp joins only vertices that are equal bit for bit and opens
/// no file but the model (our reader applies the material libraries). Before Assimp runs, what
/// it would build is estimated from the file (OBJ statements, the DAE document's structure) and
/// checked against the request's budget: past a limit memory::WorkBudgetError is thrown without
/// Assimp reading the file; the converted scene is charged to the budget as well. A file Assimp
/// finds no meshes in fails with SceneLoadError::noDrawableGeometry; other failures keep
/// Assimp's reason (AssimpLoadError). A scene without geometry is returned as it is: the
/// dispatcher refuses it (kReader's emptiness rule). An OBJ file some of whose vertices have a
/// colour and others none is read without its vertex colours, which Assimp would give to other
/// vertices, with an "obj.vertex-colors-left-out" warning.
orvanel::import::SceneFileLoad readAssimpSceneFile(const ModelLoadRequest& request, bool objFile);

/// The DAE road: Assimp, as readAssimpSceneFile reads a file that is not OBJ.
ModelSceneLoadResult readDae(const ModelLoadRequest& request);

/// DAE: staged with the textures and asset folders; a file of cameras, lights or bones alone
/// fails with SceneLoadError::noDrawableGeometry.
extern const ModelReader kReader;

}  // namespace orvanel::import::assimp
