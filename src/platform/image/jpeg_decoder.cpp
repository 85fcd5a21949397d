#include "platform/image/jpeg_decoder.h"

// jpeglib.h uses FILE and size_t without including their headers.
#include <cstddef>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

#include "platform/image/image_error.h"
#include "platform/image/image_reduction.h"
#include "platform/process/process_cancellation.h"

namespace orvanel::image {
namespace {

// libjpeg reports an error by calling error_exit, which must not return: ours jumps back to the
// setjmp of the step that called into libjpeg. Each step below is a plain function whose frame
// holds nothing with a destructor, and everything a decode owns lives outside those frames.
struct JpegFailure {
  jpeg_error_mgr manager;  // first: libjpeg's pointer to it points to the whole
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  // Whether the data may end before its end-of-image marker without loss: while the rows of an
  // image of one scan are read, all of its entropy-coded data has arrived unless libjpeg ran
  // short of it, which it reports on its own.
  bool endIsHarmless;
  bool cancelled;
};

JpegFailure& failureOf(j_common_ptr info) {
  return *reinterpret_cast<JpegFailure*>(info->err);
}

JpegFailure& failureOf(j_decompress_ptr info) {
  return *reinterpret_cast<JpegFailure*>(info->err);
}

[[noreturn]] void jumpBack(j_common_ptr info) {
  std::longjmp(failureOf(info).jump, 1);
}

[[noreturn]] void stopOnError(j_common_ptr info) {
  (*info->err->format_message)(info, failureOf(info).message);
  jumpBack(info);
}

// Warnings about data that ends early (the file, or an entropy-coded segment) make the image
// unusable: libjpeg would go on and fill what is missing with grey.
void onMessage(j_common_ptr info, int level) {
  if (level >= 0) {
    return;  // trace messages
  }
  const int code = info->err->msg_code;
  if (code == JWRN_HIT_MARKER || (code == JWRN_JPEG_EOF && !failureOf(info).endIsHarmless)) {
    stopOnError(info);
  }
  ++info->err->num_warnings;
}

// Called for every row of blocks the decoder reads, in each scan, and for every row it writes.
void onProgress(j_common_ptr info) {
  JpegFailure& failure = failureOf(info);
  if (isProcessCancellationRequested()) {
    failure.cancelled = true;
    jumpBack(info);
  }
  if (info->is_decompressor &&
      reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaximumJpegScans) {
    std::snprintf(failure.message, sizeof failure.message, "the JPEG has more than %d scans",
                  kMaximumJpegScans);
    jumpBack(info);
  }
}

// A source that reads a file by pread from its start, a block at a time, and skips by moving
// its offset, so that reading a header reads only what it takes.
struct FileSource {
  jpeg_source_mgr manager;  // first: libjpeg's pointer to it points to the whole
  int fd;
  off_t offset;
  JOCTET buffer[4096];
};

void startFileSource(j_decompress_ptr) {}

boolean fillFromFile(j_decompress_ptr info) {
  auto* source = reinterpret_cast<FileSource*>(info->src);
  ssize_t got = 0;
  do {
    got = ::pread(source->fd, source->buffer, sizeof source->buffer, source->offset);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) {
    // As libjpeg's own sources do: warn, then end the data with an end-of-image marker.
    info->err->msg_code = JWRN_JPEG_EOF;
    (*info->err->emit_message)(reinterpret_cast<j_common_ptr>(info), -1);
    source->buffer[0] = 0xFF;
    source->buffer[1] = JPEG_EOI;
    got = 2;
  } else {
    source->offset += got;
  }
  source->manager.next_input_byte = source->buffer;
  source->manager.bytes_in_buffer = static_cast<std::size_t>(got);
  return TRUE;
}

void skipInFile(j_decompress_ptr info, long count) {
  auto* source = reinterpret_cast<FileSource*>(info->src);
  if (count <= 0) {
    return;
  }
  const auto skipped = static_cast<std::size_t>(count);
  if (skipped <= source->manager.bytes_in_buffer) {
    source->manager.next_input_byte += skipped;
    source->manager.bytes_in_buffer -= skipped;
    return;
  }
  source->offset += static_cast<off_t>(skipped - source->manager.bytes_in_buffer);
  source->manager.bytes_in_buffer = 0;
}

void endFileSource(j_decompress_ptr) {}

// The steps: each returns false when libjpeg failed (the reason is in the failure's message).

bool createStep(j_decompress_ptr info) {
  if (setjmp(failureOf(info).jump)) {
    return false;
  }
  jpeg_create_decompress(info);
  return true;
}

bool readFromMemoryStep(j_decompress_ptr info, const std::uint8_t* data, std::size_t size) {
  if (setjmp(failureOf(info).jump)) {
    return false;
  }
  jpeg_mem_src(info, data, static_cast<unsigned long>(size));
  return true;
}

bool readHeaderStep(j_decompress_ptr info, bool* multipleScans) {
  if (setjmp(failureOf(info).jump)) {
    return false;
  }
  jpeg_read_header(info, TRUE);
  *multipleScans = jpeg_has_multiple_scans(info) != 0;
  return true;
}

bool startStep(j_decompress_ptr info, unsigned int denominator, J_COLOR_SPACE output) {
  if (setjmp(failureOf(info).jump)) {
    return false;
  }
  info->scale_num = 1;
  info->scale_denom = denominator;
  info->out_color_space = output;
  jpeg_start_decompress(info);
  return true;
}

// CMYK as Adobe's encoders store it (inverted) to RGB: each colour times black.
void cmykToRgba(std::uint8_t* row, unsigned int width) {
  const auto times = [](unsigned int a, unsigned int b) {
    const unsigned int t = a * b + 128;
    return static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
  };
  for (unsigned int x = 0; x < width; ++x) {
    std::uint8_t* p = row + static_cast<std::size_t>(x) * 4;
    const unsigned int black = p[3];
    p[0] = times(p[0], black);
    p[1] = times(p[1], black);
    p[2] = times(p[2], black);
    p[3] = 255;
  }
}

bool readRowsStep(j_decompress_ptr info, std::uint8_t* row, bool cmyk, RowSink sink) {
  if (setjmp(failureOf(info).jump)) {
    return false;
  }
  JSAMPROW rows[1] = {row};
  while (info->output_scanline < info->output_height) {
    if (jpeg_read_scanlines(info, rows, 1) != 1) {
      std::snprintf(failureOf(info).message, JMSG_LENGTH_MAX, "the JPEG data ends early");
      return false;
    }
    if (cmyk) {
      cmykToRgba(row, info->output_width);
    }
    sink.add(sink.target, row);
  }
  return true;
}

// One decompression: libjpeg's state, its error manager and progress monitor, and the source
// it reads. It stays where it was made (libjpeg keeps pointers into it).
class JpegDecompression {
 public:
  JpegDecompression() {
    info_.err = jpeg_std_error(&failure_.manager);
    failure_.manager.error_exit = stopOnError;
    failure_.manager.emit_message = onMessage;
    if (!createStep(&info_)) {
      jpeg_destroy_decompress(&info_);
      throw ImageError::imageUndecodable(failure_.message);
    }
    info_.mem->max_memory_to_use = static_cast<long>(kMaximumJpegDecoderBytes);
    progress_.progress_monitor = onProgress;
    info_.progress = &progress_;
  }

  // Reads the JPEG from `bytes`, which must outlive the decompression.
  void readFrom(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) {
      throw ImageError::imageUndecodable("no data");
    }
    check(readFromMemoryStep(&info_, bytes.data(), bytes.size()));
  }

  // Reads the JPEG from the start of the file open at `fd`.
  void readFrom(int fd) {
    file_.manager.init_source = startFileSource;
    file_.manager.fill_input_buffer = fillFromFile;
    file_.manager.skip_input_data = skipInFile;
    file_.manager.resync_to_restart = jpeg_resync_to_restart;
    file_.manager.term_source = endFileSource;
    file_.fd = fd;
    info_.src = &file_.manager;
  }

  ~JpegDecompression() { jpeg_destroy_decompress(&info_); }
  JpegDecompression(const JpegDecompression&) = delete;
  JpegDecompression& operator=(const JpegDecompression&) = delete;

  // What the header declares; refuses colour spaces that do not become RGB.
  JpegHeader readHeader() {
    bool multipleScans = true;
    check(readHeaderStep(&info_, &multipleScans));
    switch (info_.jpeg_color_space) {
      case JCS_GRAYSCALE:
      case JCS_YCbCr:
      case JCS_RGB:
      case JCS_CMYK:
      case JCS_YCCK:
        break;
      default:
        throw ImageError::imageUndecodable("the JPEG's colour space is not supported");
    }
    singleScan_ = !multipleScans;
    if (info_.arith_code) {
      throw ImageError::imageUndecodable("arithmetic-coded JPEGs are not supported");
    }
    JpegHeader header{{static_cast<int>(info_.image_width), static_cast<int>(info_.image_height)},
                      0,
                      multipleScans};
    for (int c = 0; c < info_.num_components; ++c) {
      const jpeg_component_info& component = info_.comp_info[c];
      header.blocks += std::uint64_t{component.width_in_blocks} * component.height_in_blocks;
    }
    return header;
  }

  // Starts decoding at 1/`denominator` of the size; answers the size of the rows to come.
  ImageSize start(unsigned int denominator) {
    cmyk_ = info_.jpeg_color_space == JCS_CMYK || info_.jpeg_color_space == JCS_YCCK;
    check(startStep(&info_, denominator, cmyk_ ? JCS_CMYK : JCS_EXT_RGBA));
    if (info_.output_components != 4) {
      throw ImageError::imageUndecodable("libjpeg gave pixels of another layout");
    }
    return {static_cast<int>(info_.output_width), static_cast<int>(info_.output_height)};
  }

  // Reads every row as RGBA and hands each to `sink`.
  void readRows(RowSink sink) {
    std::vector<std::uint8_t> row(static_cast<std::size_t>(info_.output_width) * 4);
    failure_.endIsHarmless = singleScan_;
    check(readRowsStep(&info_, row.data(), cmyk_, sink));
  }

 private:
  void check(bool succeeded) const {
    if (succeeded) {
      return;
    }
    if (failure_.cancelled) {
      throw RenderCancelledError();
    }
    throw ImageError::imageUndecodable(failure_.message);
  }

  jpeg_decompress_struct info_{};
  JpegFailure failure_{};
  jpeg_progress_mgr progress_{};
  FileSource file_{};
  bool singleScan_ = false;
  bool cmyk_ = false;
};

}  // namespace

JpegHeader readJpegHeader(std::span<const std::uint8_t> bytes) {
  JpegDecompression jpeg;
  jpeg.readFrom(bytes);
  return jpeg.readHeader();
}

JpegHeader readJpegHeader(int fd) {
  JpegDecompression jpeg;
  jpeg.readFrom(fd);
  return jpeg.readHeader();
}

RgbaImage decodeJpeg(std::span<const std::uint8_t> bytes, ImageSize declared, int halvings) {
  JpegDecompression jpeg;
  jpeg.readFrom(bytes);
  if (jpeg.readHeader().size != declared) {
    throw ImageError::imageUndecodable("the decoded size differs from the header");
  }
  // libjpeg scales by up to 1/8 as it decodes; what is left is halved row by row.
  const int scaled = std::clamp(halvings, 0, 3);
  const ImageSize rows = jpeg.start(1U << scaled);
  if (rows != plannedSize(declared, {scaled, false})) {
    throw ImageError::imageUndecodable("libjpeg scaled the image to another size");
  }
  ReducedRows reduced(rows.width, rows.height, halvings - scaled);
  jpeg.readRows(reduced.sink());
  return reduced.finish();
}

int jpegScanCount(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) {
    return 0;
  }
  int scans = 0;
  std::size_t at = 2;
  while (at + 1 < bytes.size()) {
    if (bytes[at] != 0xFF) {
      ++at;  // entropy-coded data between markers
      continue;
    }
    const std::uint8_t marker = bytes[at + 1];
    if (marker == 0xFF) {
      ++at;  // fill byte
      continue;
    }
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;  // stuffed zero, TEM and restart markers carry no length
      continue;
    }
    if (marker == 0xD9) {
      break;  // end of image
    }
    if (marker == 0xDA) {
      ++scans;
    }
    if (at + 3 >= bytes.size()) {
      break;
    }
    const std::size_t length = static_cast<std::size_t>(bytes[at + 2]) << 8 | bytes[at + 3];
    at += 2 + length;
  }
  return scans;
}

}  // namespace orvanel::image
