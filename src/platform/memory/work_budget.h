#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <utility>

namespace orvanel::memory {

/// What one model's load may make. Every reader charges what it builds as it builds it, and the
/// scene build counts what a render will draw, so that a small file cannot buy gigabytes of
/// memory or hours of drawing: through shared data (one geometry drawn by a million nodes),
/// compression, or layers and packages read many times over. Each measure is allowed a fixed
/// amount plus a multiple of the model's bytes on disk (the model file and every further file
/// it reads, each once); honest files stay far below, as the largest real files show.
class WorkBudget {
 public:
  enum class Measure {
    /// Scene nodes.
    nodes,
    /// Geometry elements: the primitives of glTF meshes, the material groups of other formats;
    /// one drawn by N nodes counts N times in the scene build's count.
    elements,
    /// Copies placed by an instancer (USD point instancers).
    instances,
    /// Triangles drawn (lines and points count as one each); a geometry drawn by N nodes counts
    /// N times.
    triangles,
    /// Bytes that layers decode to, over the whole stage: each layer every time it is read.
    decodedBytes,
    /// Bytes the model's images take as textures, each image once: RGBA pixels with the smaller
    /// levels the driver makes of them (a third more). Past the limit the largest images are
    /// reduced (or left out) rather than the load failing.
    imageBytes,
    /// Nodes of the composition graphs of a USD stage's prims (each site an arc brings, for
    /// every prim it reaches), charged as each is made, before its own arcs are followed.
    compositionNodes,
    /// The work of decoding the model's images, each image once, in pixels: those their headers
    /// declare, however small the image is drawn, and more for decoders that hold the whole
    /// image (see image::ImageHeader::decodeWork). Charged before any pixel is decoded; past the
    /// limit the images of the most work are left out rather than the load failing.
    imageDecodeWork,
    /// Pixels the triangles, lines and points of a renderer's frames cover, each as often as it
    /// is drawn over another: their projected areas clipped to the view, estimated before
    /// anything is drawn. The allowance grows with the pixels of the frames (addFramePixels)
    /// instead of the model's bytes.
    coveredPixels,
  };
  static constexpr std::size_t kMeasureCount = 9;

  /// What one measure may reach: `fixed`, plus one unit per `bytesPerUnit` model bytes on disk
  /// or `unitsPerByte` units per byte (whichever is not 0). For covered pixels the unit of size
  /// is a pixel of the frame, not a byte of the model.
  struct Allowance {
    std::uint64_t fixed = 0;
    std::uint64_t bytesPerUnit = 0;
    std::uint64_t unitsPerByte = 0;
  };
  using Allowances = std::array<Allowance, kMeasureCount>;

  /// The allowances of every load, by measure: chosen well above the largest real files of
  /// each kind and low enough that what they allow fits in a few GiB and seconds of drawing.
  static const Allowances& standardAllowances();

  /// The budget of a model of `modelBytes` bytes on disk, named `modelName` (a file name) in
  /// the error; an empty name reads "The model".
  explicit WorkBudget(std::uint64_t modelBytes = 0, std::string modelName = {},
                      const Allowances& allowances = standardAllowances());

  /// The budget of the model file at `path` (named by its file name), counted as by addFile.
  static WorkBudget forModelFile(const std::filesystem::path& path);

  /// Raises every allowance by that of the regular file open at `fd` (a buffer, layer, package
  /// or archive the model names), unless the same file was counted before.
  void addFile(int fd);
  /// As addFile, for the file at `path` (not following a final link); nothing when there is none.
  void addFile(const std::filesystem::path& path);
  /// Raises every allowance by that of `bytes` more bytes read from further files that are not
  /// at hand as files (the external buffers a glTF reader loaded).
  void addModelBytes(std::uint64_t bytes);
  /// Raises the allowance of covered pixels by that of a frame of `pixels` more pixels: a
  /// renderer adds each frame before it charges what the frame covers, so that drawing costs a
  /// bounded multiple of the pictures' size however many layers a model stacks in front of the
  /// camera.
  void addFramePixels(std::uint64_t pixels);
  /// Adds `count` to what `measure` has used. Throws WorkBudgetError naming the limit when that
  /// passes it; nothing is added then.
  void charge(Measure measure, std::uint64_t count);
  /// Checks a total counted afresh (the scene build's count of what is drawn) against the limit
  /// of `measure`, without adding it to the running count. Throws WorkBudgetError when it
  /// passes the limit.
  void checkTotal(Measure measure, std::uint64_t total) const;

  /// The most `measure` may reach for the bytes counted so far, and what it has used.
  std::uint64_t limit(Measure measure) const;
  std::uint64_t used(Measure measure) const { return used_[index(measure)]; }
  std::uint64_t modelBytes() const { return modelBytes_; }
  const std::string& modelName() const { return modelName_; }

 private:
  static std::size_t index(Measure measure) { return static_cast<std::size_t>(measure); }
  // Counts a file of `bytes` bytes once by its device and inode.
  void addFile(std::uint64_t device, std::uint64_t inode, std::uint64_t bytes);

  std::uint64_t modelBytes_;
  // The pixels of the frames added so far; 0 in a model's budget.
  std::uint64_t framePixels_ = 0;
  std::string modelName_;
  Allowances allowances_;
  std::array<std::uint64_t, kMeasureCount> used_{};
  // Device and inode of each file counted.
  std::set<std::pair<std::uint64_t, std::uint64_t>> files_;
};

}  // namespace orvanel::memory
