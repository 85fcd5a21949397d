#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/scene/bounding_box.h"
#include "platform/scene/geometry_element.h"
#include "platform/scene/geometry_source.h"
#include "platform/scene/material.h"

namespace orvanel::sg {

/// Drawable data of a node: per-vertex sources, primitive elements and the materials they are
/// drawn with (element i uses material i mod the number of materials; with no materials the
/// renderer draws a default white material). A reference type shared by the nodes that show it
/// and by clones; `copy()` makes a new geometry that shares the sources and elements (the vertex
/// data is never duplicated) with its own material list.
class Geometry {
 public:
  /// Checks that every index of every element addresses a vector of every source; throws
  /// `SceneGraphError` otherwise, so no renderer or statistic ever reads past the data.
  Geometry(std::vector<std::shared_ptr<GeometrySource>> sources,
           std::vector<std::shared_ptr<GeometryElement>> elements);

  static std::shared_ptr<Geometry> make(std::vector<std::shared_ptr<GeometrySource>> sources,
                                        std::vector<std::shared_ptr<GeometryElement>> elements) {
    return std::make_shared<Geometry>(std::move(sources), std::move(elements));
  }

  Geometry& operator=(const Geometry&) = delete;

  /// A new geometry with the same sources, elements and name and a list of the same material
  /// objects (changing the copy's list leaves this one alone).
  std::shared_ptr<Geometry> copy() const;

  /// A new geometry drawing the same elements with the same name and materials, whose sources are
  /// this one's except where `replacement(source)` gives a new one (it gives null to keep a
  /// source). Used to draw a geometry deformed (skinned, morphed) without touching the original.
  template <class Replacement>
  std::shared_ptr<Geometry> withSourcesReplaced(Replacement&& replacement) const {
    std::vector<std::shared_ptr<GeometrySource>> sources;
    sources.reserve(sources_.size());
    for (const std::shared_ptr<GeometrySource>& source : sources_) {
      std::shared_ptr<GeometrySource> replaced = replacement(*source);
      sources.push_back(replaced ? std::move(replaced) : source);
    }
    auto made = make(std::move(sources), elements_);
    made->name = name;
    made->materials_ = materials_;
    return made;
  }

  std::optional<std::string> name;

  const std::vector<std::shared_ptr<GeometrySource>>& sources() const { return sources_; }
  const std::vector<std::shared_ptr<GeometryElement>>& elements() const { return elements_; }
  /// The sources of one semantic, in order.
  std::vector<std::shared_ptr<GeometrySource>> sources(GeometrySemantic semantic) const;
  /// The first source of a semantic, or null.
  std::shared_ptr<GeometrySource> firstSource(GeometrySemantic semantic) const;
  /// The texture-coordinate source of a mapping channel: the one whose set index is the channel,
  /// else the channel-th texcoord source in order, else null.
  std::shared_ptr<GeometrySource> texcoordSource(int mappingChannel) const;
  /// The number of vectors every source has at least (0 without sources).
  std::size_t vertexCount() const { return vertexCount_; }

  const std::vector<std::shared_ptr<Material>>& materials() const { return materials_; }
  void setMaterials(std::vector<std::shared_ptr<Material>> materials) {
    materials_ = std::move(materials);
  }
  /// The first material; a geometry without materials is given a new default one first.
  std::shared_ptr<Material> firstMaterial();
  /// The material element i is drawn with (i mod count), or null without materials.
  std::shared_ptr<Material> materialForElement(std::size_t elementIndex) const;

  /// Box of the first vertex source's positions in the geometry's own coordinates (every vector,
  /// whether an element uses it or not); nothing without positions. Non-finite components are
  /// skipped. Computed once: sources never change.
  std::optional<BoundingBox> boundingBox() const;

 private:
  Geometry(const Geometry&) = default;

  std::vector<std::shared_ptr<GeometrySource>> sources_;
  std::vector<std::shared_ptr<GeometryElement>> elements_;
  std::vector<std::shared_ptr<Material>> materials_;
  std::size_t vertexCount_ = 0;
  mutable std::optional<std::optional<BoundingBox>> boundingBoxCache_;
};

}  // namespace orvanel::sg
