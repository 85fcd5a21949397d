#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/fs/confined_file.h"
#include "platform/image/rgba_image.h"
#include "platform/image/texture_image.h"
#include "platform/memory/work_budget.h"
#include "types/model_format.h"
#include "types/model_load_diagnostic.h"

namespace orvanel::import {

/// The largest texture file read.
inline constexpr std::size_t kMaximumTextureFileByteCount = std::size_t{1} << 30;

/// The images of one load, each decoded once: an image file however many materials name it and
/// however they spell its path (it is known by the device and inode of the file opened), an image
/// inside a model file however many textures name it (known by where its bytes lie). Readers
/// register images as they build materials, which reads no more than their headers, and share
/// the one image each registration answers; once the load is complete, decodeAll plans the
/// images within the load's budget of image bytes and decodes them.
class TextureCache {
 public:
  /// Opens an image file, the same file each time; throws orvanel::Error when it cannot.
  using FileOpener = std::function<fs::ConfinedFile()>;

  TextureCache();

  /// The image of the file `open` opens. The file is opened now for its identity (device and
  /// inode) and header, checked against `maximumSide` (see image::readImageHeader), and opened
  /// again when the image is decoded, when it must still be the same file declaring the same
  /// image. `name` names the
  /// image in warnings (the first name a file was registered under is kept). Throws
  /// orvanel::Error (the file's, or the image library's) when the file cannot be opened, is
  /// larger than kMaximumTextureFileByteCount or its header cannot be read, each time the
  /// same file is registered.
  std::shared_ptr<image::TextureImage> file(const FileOpener& open, const std::string& name,
                                            int maximumSide);
  /// As above, for a file the caller opened already with `open`.
  std::shared_ptr<image::TextureImage> file(const fs::ConfinedFile& opened, const FileOpener& open,
                                            const std::string& name, int maximumSide);

  /// The image of `bytes`, which lie inside a model file at `source` (a buffer view, a package
  /// entry, an embedded texture: any text that tells the place apart from the load's others).
  /// Its header is read now; the bytes are kept until it is decoded. Throws image::ImageError
  /// when the header cannot be read or passes the limits, each time the same source is
  /// registered.
  std::shared_ptr<image::TextureImage> embedded(const std::string& source,
                                                std::span<const std::uint8_t> bytes,
                                                const std::string& name, int maximumSide);

  /// The image of pixels a reader made itself (texels a model stores raw), known by `source`.
  std::shared_ptr<image::TextureImage> pixels(const std::string& source, image::RgbaImage pixels,
                                              const std::string& name);

  /// How many images were registered (each file and each source once).
  std::size_t imageCount() const { return order_.size(); }
  /// How many decodes were run for the images of this cache.
  std::size_t decodeCount() const { return *decodes_; }

  /// Plans the images that are still to be decoded within `budget` and decodes them. First the
  /// work: while the pixels their headers declare pass the budget's limit of pixels to decode,
  /// the largest image is left out (of equals, the first registered). Then the memory: the rest
  /// are planned within the limit of image bytes, counted as the textures the driver makes of
  /// them (see image::planImageReductions: the largest are halved first). Both are charged to
  /// `budget` before any pixel is decoded; then each image is decoded, checking for cancellation
  /// between them. Returns, in the order the images were registered, one
  /// "scene.texture-reduced" warning for each image drawn smaller than it is, naming the size it
  /// is drawn at, and one "scene.texture-unavailable" warning for each image left out or found
  /// undecodable (an image file that no longer declares the image planned from it: "The texture
  /// file was replaced while the model was read."). Throws RenderCancelledError.
  std::vector<ModelLoadDiagnostic> decodeAll(memory::WorkBudget& budget, ModelFormat format);

 private:
  // A file by device and inode, or the source of embedded bytes.
  using Key = std::variant<std::pair<std::uint64_t, std::uint64_t>, std::string>;
  struct Entry {
    std::string name;
    std::shared_ptr<image::TextureImage> image;
    // The failure of the registration, repeated for each later one.
    std::string failure;
  };

  // The entry of `key`, registered by `make` (which returns the image or throws) when new.
  std::shared_ptr<image::TextureImage> entry(
      const Key& key, const std::string& name,
      const std::function<std::shared_ptr<image::TextureImage>()>& make);

  std::map<Key, Entry> entries_;
  std::vector<const Entry*> order_;
  std::shared_ptr<std::size_t> decodes_;
};

}  // namespace orvanel::import
