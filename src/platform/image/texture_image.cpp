/*
 * Carries a texture from pending to decoded or unavailable, and from decoded to released. decode()
 * runs the stored decoder at most once; pixels() and hasTransparency() call it, so the first
 * reader pays for decoding. The transparency flag is set in take() and outlives releasePixels().
 */
#include "platform/image/texture_image.h"

#include <new>
#include <utility>

#include "platform/error/error.h"
#include "platform/process/process_cancellation.h"

namespace orvanel::image {
namespace {

// Checks each pixel's alpha byte, at offsets 3, 7, 11 and so on, stopping at the first one below
// 255; an image with no pixels gives false.
bool anyTranslucent(const RgbaImage& image) {
  for (std::size_t offset = 3; offset < image.pixels.size(); offset += 4) {
    if (image.pixels[offset] != 255) {
      return true;
    }
  }
  return false;
}

}  // namespace

TextureImage::TextureImage(ImageSize size, Decoder decode, std::uint64_t decodeWork)
    : state_(State::pending),
      declaredSize_(size),
      size_(size),
      decodeWork_(decodeWork != 0 ? decodeWork : size.pixelCount()),
      decode_(std::move(decode)) {}

// A null or empty image stays unavailable with an empty failure text.
TextureImage::TextureImage(std::shared_ptr<const RgbaImage> pixels) : state_(State::unavailable) {
  if (pixels && !pixels->empty()) {
    declaredSize_ = {pixels->width, pixels->height};
    take(std::move(pixels));
  }
}

void TextureImage::take(std::shared_ptr<const RgbaImage> pixels) {
  size_ = {pixels->width, pixels->height};
  hasTransparency_ = anyTranslucent(*pixels);
  pixels_ = std::move(pixels);
  state_ = State::decoded;
}

// Before decoding, size_ shows the planned reduced size; take() later replaces it with the size
// the decoder actually made.
void TextureImage::reduce(int halvings) {
  if (state_ == State::pending) {
    halvings_ = halvings;
    size_ = plannedSize(declaredSize_, {halvings, false});
  }
}

void TextureImage::leaveOut(std::string reason) {
  if (state_ == State::pending) {
    state_ = State::unavailable;
    failure_ = std::move(reason);
    decode_ = nullptr;
  }
}

bool TextureImage::decode() {
  if (state_ != State::pending) {
    return state_ == State::decoded;
  }
  // Moving the decoder out and marking the image unavailable before it runs means any throw,
  // cancellation included, leaves the image unavailable, and later calls return early without
  // decoding again.
  Decoder decode = std::move(decode_);
  decode_ = nullptr;
  state_ = State::unavailable;
  try {
    auto pixels = std::make_shared<const RgbaImage>(decode(halvings_));
    if (pixels->empty()) {
      failure_ = "The image has no pixels.";
      return false;
    }
    take(std::move(pixels));
  } catch (const RenderCancelledError& error) {
    failure_ = error.description();
    throw;
  } catch (const Error& error) {
    failure_ = error.description();
  } catch (const std::bad_alloc&) {
    failure_ = "Not enough memory to decode the image.";
  }
  return state_ == State::decoded;
}

const RgbaImage* TextureImage::pixels() {
  decode();
  return state_ == State::decoded ? pixels_.get() : nullptr;
}

bool TextureImage::hasTransparency() {
  decode();
  return hasTransparency_ && state_ != State::unavailable;
}

void TextureImage::releasePixels() {
  if (state_ == State::decoded) {
    pixels_.reset();
    state_ = State::released;
  }
}

}  // namespace orvanel::image
