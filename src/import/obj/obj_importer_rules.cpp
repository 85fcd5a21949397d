#include "import/obj/obj_importer_rules.h"

#include <cmath>

#include <assimp/fast_atof.h>
#include <assimp/material.h>
#include <assimp/scene.h>

#include "import/assimp/assimp_material_conversion.h"
#include "import/common/text_numbers.h"
#include "import/common/texture_lookup.h"

namespace orvanel::import::obj::detail {
namespace {

// The longest word the importer copies whole; longer words are cut, so they are never read
// here.
constexpr std::size_t kLongestWord = 4095;

// What Assimp's number reading throws when it refuses a word (its own exception type is not
// exported by the shared library).
struct RefusedNumber {
  template <typename... Parts>
  explicit RefusedNumber(Parts&&...) {}
};

}  // namespace

bool objImporterCountsAsNumber(std::string_view word) {
  if (word.empty()) {
    return false;
  }
  const char first = word.front();
  return (first >= '0' && first <= '9') || first == '-' || first == '+' ||
         orvanel::import::detail::sameWordIgnoringCase(word.substr(0, 3), "nan") ||
         orvanel::import::detail::sameWordIgnoringCase(word.substr(0, 3), "inf");
}

std::optional<float> objImporterNumber(std::string_view word) {
  if (word.size() > kLongestWord) {
    return std::nullopt;
  }
  // Assimp's routine reads a terminated string; short words (nearly all) stay on the stack.
  char small[64];
  std::string large;
  const char* text = small;
  if (word.size() < sizeof small) {
    word.copy(small, word.size());
    small[word.size()] = '\0';
  } else {
    large.assign(word);
    text = large.c_str();
  }
  try {
    return Assimp::fast_atof<RefusedNumber>(text);
  } catch (const RefusedNumber&) {
    return std::nullopt;
  }
}

unsigned objQuadFanCorner(const float* a, const float* b, const float* c, const float* d) {
  const aiVector3D corners[4] = {aiVector3D(a[0], a[1], a[2]), aiVector3D(b[0], b[1], b[2]),
                                 aiVector3D(c[0], c[1], c[2]), aiVector3D(d[0], d[1], d[2])};
  for (unsigned i = 0; i < 4; ++i) {
    const aiVector3D& v = corners[i];
    aiVector3D left = corners[(i + 3) % 4] - v;
    aiVector3D diagonal = corners[(i + 2) % 4] - v;
    aiVector3D right = corners[(i + 1) % 4] - v;
    left.Normalize();
    diagonal.Normalize();
    right.Normalize();
    const float angle = std::acos(left * diagonal) + std::acos(right * diagonal);
    if (angle > AI_MATH_PI_F) {
      return i;
    }
  }
  return 0;
}

std::vector<std::shared_ptr<sg::Material>> objImporterDefaultMaterials(
    const std::vector<std::string>& names) {
  // The importer's material defaults: Gouraud shading (illumination model 1), a diffuse grey
  // of 0.6, black ambient, specular and emission, opacity 1, no shininess.
  aiScene scene;
  scene.mNumMaterials = static_cast<unsigned>(names.size());
  scene.mMaterials = new aiMaterial*[names.size()];
  for (std::size_t i = 0; i < names.size(); ++i) {
    auto* material = new aiMaterial;
    scene.mMaterials[i] = material;
    const aiString name(names[i]);
    material->AddProperty(&name, AI_MATKEY_NAME);
    const int shading = aiShadingMode_Gouraud;
    material->AddProperty(&shading, 1, AI_MATKEY_SHADING_MODEL);
    const aiColor3D black(0.0f, 0.0f, 0.0f);
    const aiColor3D grey(0.6f, 0.6f, 0.6f);
    const aiColor3D white(1.0f, 1.0f, 1.0f);
    material->AddProperty(&black, 1, AI_MATKEY_COLOR_AMBIENT);
    material->AddProperty(&grey, 1, AI_MATKEY_COLOR_DIFFUSE);
    material->AddProperty(&black, 1, AI_MATKEY_COLOR_SPECULAR);
    material->AddProperty(&black, 1, AI_MATKEY_COLOR_EMISSIVE);
    const ai_real shininess = 0.0f;
    const ai_real opacity = 1.0f;
    material->AddProperty(&shininess, 1, AI_MATKEY_SHININESS);
    material->AddProperty(&opacity, 1, AI_MATKEY_OPACITY);
    material->AddProperty(&white, 1, AI_MATKEY_COLOR_TRANSPARENT);
  }
  // No material names a texture, so the lookup never opens a file.
  orvanel::import::TextureCache images;
  orvanel::import::detail::TextureLookup textures(images, {}, 1);
  std::vector<import::TextureNotice> notices;
  return import::assimp::detail::convertMaterials(scene, textures, images, notices, 1);
}

}  // namespace orvanel::import::obj::detail
