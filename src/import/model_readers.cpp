#include "import/model_readers.h"

#include <array>

#include "import/assimp/assimp_reader.h"
#include "import/common/scene_load_error.h"
#include "import/fbx/fbx_reader.h"
#include "import/gltf/gltf_reader.h"
#include "import/obj/obj_reader.h"
#include "import/ply/ply_reader.h"
#include "import/scn/scn_reader.h"
#include "import/stl/stl_reader.h"
#include "import/usd/usd_reader.h"

namespace orvanel::import {
namespace {

constexpr std::array<const ModelReader*, 8> kReaders{
    &import::fbx::kReader, &import::obj::kReader,  &import::assimp::kReader, &import::scn::kReader,
    &import::usd::kReader, &import::gltf::kReader, &import::stl::kReader,    &import::ply::kReader,
};

struct Found {
  const ModelReader* reader;
  const ReadFormat* read;
};

Found find(ModelFormat format) {
  for (const ModelReader* reader : kReaders) {
    for (const ReadFormat& read : reader->formats) {
      if (read.format == format) {
        return {reader, &read};
      }
    }
  }
  throw SceneLoadError::unsupportedSceneFormat(format);
}

}  // namespace

std::span<const ModelReader* const> modelReaders() {
  return kReaders;
}

const ReadFormat& readFormat(ModelFormat format) {
  return *find(format).read;
}

const ModelReader& modelReader(ModelFormat format) {
  return *find(format).reader;
}

}  // namespace orvanel::import
