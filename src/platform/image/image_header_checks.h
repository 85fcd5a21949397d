#pragma once

#include <cstdint>
#include <span>

#include "platform/image/image_header.h"

namespace orvanel::image {

// What an image's header says, read from the start of its file.

/// The size a PNG's header chunk declares (the first chunk, or the one after Apple's CgBI
/// chunk). Throws ImageError (imageUndecodable) when there is no valid header chunk.
ImageSize readPngSize(std::span<const std::uint8_t> header);

/// Checks that an image file of `fileBytes` bytes starting with `header` (at least the bytes of
/// its header that were read) can hold the `size` pixels its header declares, so that a small
/// file cannot make the decoder work through pixels it does not have: the rows of an
/// uncompressed TGA or BMP must all be there, an RLE-compressed TGA repeats one pixel at most
/// 128 times per packet, and a PNG's compressed data expands at most kDeflateExpansionLimit
/// times. A JPEG's entropy-coded data can describe large images in few bytes; its decode work is
/// bounded by the scan limit and the model's budget instead. Throws ImageError
/// (imageUndecodable) naming the file's length and the size.
void checkDataHoldsPixels(ImageFormat format, std::span<const std::uint8_t> header,
                          std::uint64_t fileBytes, ImageSize size);

/// The work of decoding an image of `format` and `size` whose file starts with `header` (see
/// ImageHeader::decodeWork): its pixels, plus two for each pixel a decoder holds whole as RGBA
/// (stb_image's TGA, BMP and Apple PNG decodes, libpng's interlaced decode) or one for each of
/// the `heldCoefficients` DCT coefficients libjpeg keeps of a JPEG of several scans.
std::uint64_t decodeWork(ImageFormat format, std::span<const std::uint8_t> header, ImageSize size,
                         std::uint64_t heldCoefficients);

}  // namespace orvanel::image
