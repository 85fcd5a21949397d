/*
 * Produces JPEG test inputs. encodeJpeg and encodeJpegInScans drive libjpeg through
 * JpegCompression, which owns a compressor writing into a memory buffer. Each sets the image
 * description and parameters, starts compression, then hands rows to write(), which finishes the
 * stream and copies the bytes out. jpegOfEndOfBandRuns instead assembles marker segments by hand
 * into a progressive file with no DC scan.
 */
#include "support/jpeg_test_encoder.h"

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace orvanel::testing {
namespace {

// Owns a libjpeg compressor writing to memory. libjpeg's default error handler ends the
// process, which for a test writing fixtures is a loud enough failure.
class JpegCompression {
 public:
  // The error manager is attached before jpeg_create_compress. jpeg_mem_dest with a null buffer
  // lets libjpeg allocate and grow buffer_, updating buffer_ and size_.
  JpegCompression() {
    info_.err = jpeg_std_error(&errors_);
    jpeg_create_compress(&info_);
    jpeg_mem_dest(&info_, &buffer_, &size_);
  }
  // buffer_ is malloc'd by libjpeg's memory destination, hence std::free.
  ~JpegCompression() {
    jpeg_destroy_compress(&info_);
    std::free(buffer_);
  }
  JpegCompression(const JpegCompression&) = delete;
  JpegCompression& operator=(const JpegCompression&) = delete;

  jpeg_compress_struct& info() { return info_; }

  // Writes `rows` (of info().input_components bytes per pixel) and answers the file.
  std::vector<std::uint8_t> write(std::vector<std::uint8_t> pixels, std::size_t rowBytes) {
    // next_scanline advances by one per call, so row n starts at n * rowBytes; pixels must hold
    // image_height rows.
    while (info_.next_scanline < info_.image_height) {
      JSAMPROW row = pixels.data() + info_.next_scanline * rowBytes;
      jpeg_write_scanlines(&info_, &row, 1);
    }
    jpeg_finish_compress(&info_);
    // Valid only after jpeg_finish_compress has flushed the stream into buffer_.
    return {buffer_, buffer_ + size_};
  }

 private:
  jpeg_compress_struct info_{};
  jpeg_error_mgr errors_{};
  unsigned char* buffer_ = nullptr;
  unsigned long size_ = 0;
};

// in_color_space must be set before jpeg_set_defaults, which picks the output colour space and
// tables from it.
void describe(jpeg_compress_struct& info, const image::RgbaImage& image) {
  info.image_width = static_cast<JDIMENSION>(image.width);
  info.image_height = static_cast<JDIMENSION>(image.height);
  info.input_components = 4;
  info.in_color_space = JCS_EXT_RGBA;
  jpeg_set_defaults(&info);
}

}  // namespace

std::vector<std::uint8_t> encodeJpeg(const image::RgbaImage& image, const JpegEncoding& encoding) {
  JpegCompression jpeg;
  jpeg_compress_struct& info = jpeg.info();
  std::vector<std::uint8_t> pixels = image.pixels;
  describe(info, image);
  if (encoding.cmyk) {
    // The four bytes per pixel are taken as C, M, Y, K unchanged. Defaults are reapplied for the
    // new input space before the output space is set.
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, JCS_CMYK);
  } else if (encoding.grey) {
    jpeg_set_colorspace(&info, JCS_GRAYSCALE);
  }
  // Quality and the later options come after every jpeg_set_defaults call, which would reset them.
  jpeg_set_quality(&info, encoding.quality, TRUE);
  info.arith_code = encoding.arithmetic ? TRUE : FALSE;
  if (encoding.progressive) {
    jpeg_simple_progression(&info);
  }
  jpeg_start_compress(&info, TRUE);
  // jpeg_write_marker is only allowed between jpeg_start_compress and the first scanline, so this
  // APP1 segment lands before the frame header.
  if (encoding.applicationBytes > 0) {
    const std::vector<JOCTET> data(encoding.applicationBytes, 0x5A);
    jpeg_write_marker(&info, JPEG_APP0 + 1, data.data(), static_cast<unsigned int>(data.size()));
  }
  return jpeg.write(std::move(pixels), static_cast<std::size_t>(image.width) * 4);
}

std::vector<std::uint8_t> jpegOfEndOfBandRuns(int side, int scans) {
  // Writes the marker, then a big-endian length that counts its own two bytes plus the payload.
  const auto segment = [](std::vector<std::uint8_t>& out, std::uint8_t marker,
                          const std::vector<std::uint8_t>& payload) {
    const std::size_t length = payload.size() + 2;
    out.insert(out.end(), {0xFF, marker, static_cast<std::uint8_t>(length >> 8),
                           static_cast<std::uint8_t>(length)});
    out.insert(out.end(), payload.begin(), payload.end());
  };
  std::vector<std::uint8_t> out = {0xFF, 0xD8};
  // DQT: the first byte 0 selects 8-bit table 0, followed by 64 quantisation values of 1.
  std::vector<std::uint8_t> quantisation(65, 1);
  quantisation[0] = 0;
  segment(out, 0xDB, quantisation);
  const auto high = static_cast<std::uint8_t>(side >> 8);
  const auto low = static_cast<std::uint8_t>(side);
  // SOF2 (progressive): 8-bit samples, then height and width, both `side` big-endian. It declares
  // one component, id 1, with 1x1 sampling and table 0.
  segment(out, 0xC2, {8, high, low, high, low, 1, 1, 0x11, 0});
  // AC table 0: one code, 0, for an end-of-band run of 2^14 blocks and 14 more bits.
  std::vector<std::uint8_t> table = {0x10, 1};
  table.resize(17, 0);
  table.push_back(0xE0);
  segment(out, 0xC4, table);
  // Blocks are 8x8, rounded up: side 1000 gives 125 x 125 = 15625 blocks.
  const std::size_t blocks = static_cast<std::size_t>((side + 7) / 8) * ((side + 7) / 8);
  // Each run covers 16384 blocks, rounded up: 15625 blocks need one run, and side 4096 (262144
  // blocks) needs sixteen.
  const std::size_t runs = (blocks + 16383) / 16384;
  for (int scan = 0; scan < scans; ++scan) {
    // SOS: one component, id 1, tables 0, spectral range 1 to 63, no successive approximation.
    segment(out, 0xDA, {1, 1, 0x00, 1, 63, 0x00});
    // Each run: the code 0 and 14 zero bits; the last byte padded with ones.
    std::vector<std::uint8_t> data((runs * 15 + 7) / 8, 0);
    if (runs * 15 % 8 != 0) {
      // Sets the spare low bits of the last byte; one run leaves one spare bit, so 0xFF >> 7 =
      // 0x01.
      data.back() = static_cast<std::uint8_t>(0xFF >> (runs * 15 % 8));
    }
    out.insert(out.end(), data.begin(), data.end());
  }
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

std::vector<std::uint8_t> encodeJpegInScans(const image::RgbaImage& image, int scans) {
  // Two scans is the minimum: the DC scan plus one AC band.
  if (scans < 2 || scans > 127) {
    throw std::invalid_argument("a grey JPEG has 2 to 127 scans here");
  }
  JpegCompression jpeg;
  jpeg_compress_struct& info = jpeg.info();
  describe(info, image);
  jpeg_set_colorspace(&info, JCS_GRAYSCALE);
  jpeg_set_quality(&info, 95, TRUE);
  // The DC scan, then the 63 AC coefficients split into bands (one scan each), then as many of
  // the bands refined as scans are left: first scans at one bit less precision where refined.
  const int bands = std::min(scans - 1, 63);
  const int refined = scans - 1 - bands;
  std::vector<jpeg_scan_info> script;
  // Fields are components in scan, component indices, Ss, Se, Ah and Al; this is the DC scan of
  // component 0 at full precision.
  script.push_back({1, {0}, 0, 0, 0, 0});
  int first = 1;
  for (int band = 0; band < bands; ++band) {
    // The last band takes the remainder: with 10 bands of 6, the tenth covers 55 to 63.
    const int last = band == bands - 1 ? 63 : first + 63 / bands - 1;
    script.push_back({1, {0}, first, last, 0, band < refined ? 1 : 0});
    first = last + 1;
  }
  for (int band = 0; band < refined; ++band) {
    // A refinement scan repeats a refined band's range with Ah 1 and Al 0, sending its last bit.
    const jpeg_scan_info& firstPass = script[static_cast<std::size_t>(band) + 1];
    script.push_back({1, {0}, firstPass.Ss, firstPass.Se, 1, 0});
  }
  // info.scan_info points into `script`, which must live until write() finishes.
  info.scan_info = script.data();
  info.num_scans = static_cast<int>(script.size());
  jpeg_start_compress(&info, TRUE);
  return jpeg.write(image.pixels, static_cast<std::size_t>(image.width) * 4);
}

}  // namespace orvanel::testing
