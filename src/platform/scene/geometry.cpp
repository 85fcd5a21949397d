/*
 * Implements the geometry that pairs shared per-vertex sources with primitive elements and its own
 * material list. The constructor rejects null entries, takes the shortest source as the vertex
 * count and refuses any element whose largest index reaches it. Lookups by semantic and mapping
 * channel scan the sources in order. Materials repeat over elements by index modulo their count.
 * The bounding box is computed from the first position source on first request and then cached.
 */
#include "platform/scene/geometry.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/scene/scene_graph_error.h"

namespace orvanel::sg {

Geometry::Geometry(std::vector<std::shared_ptr<GeometrySource>> sources,
                   std::vector<std::shared_ptr<GeometryElement>> elements)
    : sources_(std::move(sources)), elements_(std::move(elements)) {
  // Nulls are rejected first, so every later dereference of a source or element is valid.
  if (std::any_of(sources_.begin(), sources_.end(), [](const auto& s) { return !s; }) ||
      std::any_of(elements_.begin(), elements_.end(), [](const auto& e) { return !e; })) {
    throw SceneGraphError("A geometry cannot hold a missing source or element.");
  }
  if (!sources_.empty()) {
    vertexCount_ = sources_.front()->vectorCount();
    for (const auto& source : sources_) {
      // With sources of 10 and 8 vectors the count is 8, so an element index of 8 throws below.
      // Without sources the count stays 0, and only elements whose `maximumIndex` gives nothing
      // pass.
      vertexCount_ = std::min(vertexCount_, source->vectorCount());
    }
  }
  for (const auto& element : elements_) {
    const auto maximum = element->maximumIndex();
    if (maximum && *maximum >= vertexCount_) {
      throw SceneGraphError("Geometry index " + std::to_string(*maximum) + " is out of range for " +
                            std::to_string(vertexCount_) + " vertices.");
    }
  }
}

std::shared_ptr<Geometry> Geometry::copy() const {
  // The private copy constructor copies the pointer vectors, so the copy shares sources, elements
  // and material objects. It also carries the name and any cached box.
  return std::shared_ptr<Geometry>(new Geometry(*this));
}

std::vector<std::shared_ptr<GeometrySource>> Geometry::sources(GeometrySemantic semantic) const {
  std::vector<std::shared_ptr<GeometrySource>> result;
  for (const auto& source : sources_) {
    if (source->semantic() == semantic) {
      result.push_back(source);
    }
  }
  return result;
}

std::shared_ptr<GeometrySource> Geometry::firstSource(GeometrySemantic semantic) const {
  for (const auto& source : sources_) {
    if (source->semantic() == semantic) {
      return source;
    }
  }
  return nullptr;
}

std::shared_ptr<GeometrySource> Geometry::texcoordSource(int mappingChannel) const {
  const auto texcoords = sources(GeometrySemantic::texcoord);
  for (const auto& source : texcoords) {
    if (source->setIndex() == mappingChannel) {
      return source;
    }
  }
  // With texcoord sources whose set indices are 1 and 2, channel 2 matches by set index above,
  // while channel 0 matches none and falls back to the first source (set 1).
  if (mappingChannel >= 0 && static_cast<std::size_t>(mappingChannel) < texcoords.size()) {
    return texcoords[mappingChannel];
  }
  return nullptr;
}

std::shared_ptr<Material> Geometry::firstMaterial() {
  if (materials_.empty()) {
    // This is why the method is not const: a geometry without materials gains one here, and later
    // calls return that same material.
    materials_.push_back(Material::make());
  }
  return materials_.front();
}

std::shared_ptr<Material> Geometry::materialForElement(std::size_t elementIndex) const {
  if (materials_.empty()) {
    return nullptr;
  }
  // With 3 materials, element 4 is drawn with material 1.
  return materials_[elementIndex % materials_.size()];
}

std::optional<BoundingBox> Geometry::boundingBox() const {
  // The outer optional records that the scan ran and the inner one may be empty, so a geometry
  // without positions is also scanned only once.
  if (boundingBoxCache_) {
    return *boundingBoxCache_;
  }
  std::optional<BoundingBox> box;
  const auto positions = firstSource(GeometrySemantic::vertex);
  if (positions) {
    const int components = positions->componentsPerVector();
    const auto data = positions->data();
    for (std::size_t i = 0; i < positions->vectorCount(); ++i) {
      glm::dvec3 p(0.0);
      bool finite = true;
      // Vectors are read at a stride of their component count. With fewer than three components
      // the rest stay 0: two-component positions get z = 0.
      for (int c = 0; c < std::min(components, 3); ++c) {
        p[c] = data[i * components + c];
        finite = finite && std::isfinite(p[c]);
      }
      if (!finite) {
        continue;
      }
      if (box) {
        box->include(p);
      } else {
        // The first finite point seeds the box; starting from the default all-zero box would pull
        // the origin into every box.
        box = BoundingBox{p, p};
      }
    }
  }
  boundingBoxCache_ = box;
  return box;
}

}  // namespace orvanel::sg
