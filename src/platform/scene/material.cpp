/*
 * Material copies go through copy(), so each is a new shared object.
 */
#include "platform/scene/material.h"

namespace orvanel::sg {

std::shared_ptr<Material> Material::copy() const {
  return std::shared_ptr<Material>(new Material(*this));
}

}  // namespace orvanel::sg
