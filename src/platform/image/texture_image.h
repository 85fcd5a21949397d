#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/image/image_reduction_plan.h"
#include "platform/image/rgba_image.h"

namespace orvanel::image {

/// An image a model draws as a texture, decoded once and held only until the GPU has its copy.
/// It is made from its header's size and a decoder; a load plans it (halvings, or left out within
/// the model's budget for image bytes), then decodes it, recording the facts a render needs about
/// its pixels; the renderer releases the pixels once it has uploaded them. Materials share one
/// TextureImage per image file (or per embedded image).
class TextureImage {
 public:
  /// Makes the image's pixels, reduced by the given number of halvings. Throws orvanel::Error
  /// (or std::bad_alloc) when they cannot be made.
  using Decoder = std::function<RgbaImage(int halvings)>;

  enum class State {
    /// Known by its header; the pixels are not decoded yet.
    pending,
    /// The pixels are at hand.
    decoded,
    /// The pixels were decoded and given up (the GPU holds its copy).
    released,
    /// Left out or undecodable: drawn as no image.
    unavailable,
  };

  /// An image whose header declares `size`, decoded later by `decode` at the cost of
  /// `decodeWork` (see ImageHeader::decodeWork; its pixels when 0).
  TextureImage(ImageSize size, Decoder decode, std::uint64_t decodeWork = 0);
  /// An image whose pixels are at hand (decoded already, or made by the program).
  explicit TextureImage(std::shared_ptr<const RgbaImage> pixels);

  TextureImage(const TextureImage&) = delete;
  TextureImage& operator=(const TextureImage&) = delete;

  State state() const { return state_; }
  /// The size the image's header declares.
  ImageSize declaredSize() const { return declaredSize_; }
  /// The size the image is drawn at: the declared size after the planned halvings, or what the
  /// decoder made once decoded.
  ImageSize size() const { return size_; }
  int halvings() const { return halvings_; }
  /// The work of decoding it, in pixels (see ImageHeader::decodeWork).
  std::uint64_t decodeWork() const { return decodeWork_; }
  /// Why the image is unavailable: the decoder's failure or why it was left out; empty
  /// otherwise.
  const std::string& failure() const { return failure_; }

  /// Plans `halvings` halvings for the decode; nothing unless pending.
  void reduce(int halvings);
  /// Leaves the image out for `reason`: it is never decoded and draws as no image. Nothing
  /// unless pending.
  void leaveOut(std::string reason);

  /// Decodes the pixels when pending (once: a failure leaves the image unavailable with its
  /// reason, and the decoder is dropped either way). Returns whether the pixels are at hand.
  /// Passes on RenderCancelledError (the image is then unavailable).
  bool decode();
  /// The pixels, decoded first when pending; null when unavailable or released.
  const RgbaImage* pixels();
  /// Whether some pixel is less than fully opaque, as recorded when the pixels were decoded
  /// (decoded first when pending); false for an unavailable image.
  bool hasTransparency();
  /// Gives up the pixels; later calls to pixels() answer null. Nothing unless decoded.
  void releasePixels();

 private:
  void take(std::shared_ptr<const RgbaImage> pixels);

  State state_;
  ImageSize declaredSize_;
  ImageSize size_;
  int halvings_ = 0;
  std::uint64_t decodeWork_ = 0;
  Decoder decode_;
  std::shared_ptr<const RgbaImage> pixels_;
  bool hasTransparency_ = false;
  std::string failure_;
};

}  // namespace orvanel::image
