#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace orvanel::sg {

/// What the vectors of a geometry source mean.
enum class GeometrySemantic {
  vertex,
  normal,
  tangent,
  color,
  texcoord,
  boneWeights,
  boneIndices,
};

/// One per-vertex attribute of a geometry: `vectorCount()` vectors of `componentsPerVector()`
/// 32-bit floats, held once, contiguously (bone indices are stored as floats too, exact below
/// 2^24). The data never changes after construction, so geometries, point overlays and the GPU
/// upload can share one source object; identity matters (the renderer uploads a source once).
/// The floats are either the source's own or lie in memory a loader already holds (a model
/// file's bytes), which the source then keeps alive.
class GeometrySource {
 public:
  /// Takes the data without copying. `setIndex` numbers texture-coordinate sets (the mapping
  /// channel of a material property selects the texcoord source with that set index) and
  /// colour sets; it is 0 for the other semantics.
  /// Throws `SceneGraphError` when `componentsPerVector` is not 1 to 4 or the data is not a
  /// whole number of vectors.
  GeometrySource(GeometrySemantic semantic, int componentsPerVector, std::vector<float> data,
                 int setIndex = 0);

  /// Reads the floats of `data` where they are, without copying; `owner` keeps that memory
  /// alive and unchanged for the source's lifetime. Throws as the constructor above.
  GeometrySource(GeometrySemantic semantic, int componentsPerVector,
                 std::shared_ptr<const void> owner, std::span<const float> data, int setIndex = 0);

  static std::shared_ptr<GeometrySource> make(GeometrySemantic semantic, int componentsPerVector,
                                              std::vector<float> data, int setIndex = 0) {
    return std::make_shared<GeometrySource>(semantic, componentsPerVector, std::move(data),
                                            setIndex);
  }

  GeometrySource(const GeometrySource&) = delete;
  GeometrySource& operator=(const GeometrySource&) = delete;

  GeometrySemantic semantic() const { return semantic_; }
  int componentsPerVector() const { return componentsPerVector_; }
  int setIndex() const { return setIndex_; }
  std::size_t vectorCount() const { return view_.size() / componentsPerVector_; }
  /// All components, vector after vector.
  std::span<const float> data() const { return view_; }
  /// The components of vector i.
  std::span<const float> vector(std::size_t i) const {
    return view_.subspan(i * componentsPerVector_, componentsPerVector_);
  }

 private:
  void checkShape() const;

  GeometrySemantic semantic_;
  int componentsPerVector_;
  int setIndex_;
  std::vector<float> data_;
  // The memory `view_` lies in when the floats are not the source's own.
  std::shared_ptr<const void> owner_;
  std::span<const float> view_;
};

}  // namespace orvanel::sg
