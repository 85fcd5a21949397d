#pragma once

#include <cstdint>
#include <span>

#include "platform/image/image_header.h"

namespace orvanel::image {

// What an image's header says, read from the start of its file.

/// The size a PNG's header chunk (its first) declares. Throws ImageError (imageUndecodable) when
/// there is no valid header chunk, or for Apple's CgBI variant, which libpng does not read.
ImageSize readPngSize(std::span<const std::uint8_t> header);

/// Checks that an image file of `fileBytes` bytes starting with `header` (at least the bytes of
/// its header that were read) can hold the `size` pixels its header declares, so that a small
/// file cannot make the decoder work through pixels it does not have: the rows of an
/// uncompressed TGA or BMP must all be there, an RLE-compressed TGA repeats one pixel at most
/// 128 times per packet, a PNG's compressed data expands at most kDeflateExpansionLimit times,
/// and each of a JPEG's `jpegBlocks` blocks takes at least one bit (a Huffman code for its DC
/// coefficient; later scans can code whole runs of blocks in a few bits, so a JPEG's bound is a
/// weak one, and its decode work is bounded by the model's budget). Throws ImageError
/// (imageUndecodable) naming the file's length and the size.
void checkDataHoldsPixels(ImageFormat format, std::span<const std::uint8_t> header,
                          std::uint64_t fileBytes, ImageSize size, std::uint64_t jpegBlocks);

/// The work of decoding an image of `format` and `size` whose file starts with `header` (see
/// ImageHeader::decodeWork): its pixels, plus four for each pixel a decoder holds whole as RGBA
/// (stb_image's TGA and BMP decodes, libpng's interlaced decode) or two for each of
/// the `heldCoefficients` DCT coefficients libjpeg keeps of a JPEG of several scans.
std::uint64_t decodeWork(ImageFormat format, std::span<const std::uint8_t> header, ImageSize size,
                         std::uint64_t heldCoefficients);

}  // namespace orvanel::image
