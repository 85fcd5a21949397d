/*
 * Keeps one TextureImage per distinct texture of a load and decodes them all at the end within a
 * work budget. Registration through file, embedded or pixels goes through entry. entry keys each
 * image by its file's device and inode or by a source string, remembers failures, and records the
 * order. Each image carries a decode callback that shares the decodes_ counter. decodeAll runs
 * after the registrations: it drops images by decode work, plans halvings within the room left for
 * image bytes, charges both to the budget, then decodes the pending images in registration order.
 */
#include "import/common/texture_cache.h"

#include <sys/stat.h>

#include <utility>

#include "platform/error/error.h"
#include "platform/fs/bounded_file_reader.h"
#include "platform/fs/file_error.h"
#include "platform/image/image_decoder.h"
#include "platform/image/image_error.h"
#include "platform/image/image_header.h"
#include "platform/image/image_reduction.h"
#include "platform/image/image_reduction_plan.h"
#include "platform/process/process_cancellation.h"

namespace orvanel::import {
namespace {

// Device and inode identify the file itself whatever path opened it. Two spellings of one path
// therefore share an entry, and a file swapped in later shows up as a different pair.
std::pair<std::uint64_t, std::uint64_t> identity(const fs::ConfinedFile& file) {
  struct stat status {};
  if (::fstat(file.fd(), &status) != 0) {
    throw Error("The texture file could not be examined.");
  }
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

std::string sizeText(image::ImageSize size) {
  return std::to_string(size.width) + " x " + std::to_string(size.height) + " pixels";
}

std::string allowanceText(std::uint64_t limit) {
  // Shifting by 20 divides by 1 MiB and rounds down, so a limit of 3.5 MiB reads as "3 MiB".
  return std::to_string(limit >> 20) + " MiB";
}

// Leaves out, the most work first (of equals, the first registered), as many of `images` as it
// takes for the work of decoding them to fit `room`; answers which.
std::vector<bool> leftOutForDecodeWork(std::span<image::TextureImage* const> images,
                                       std::uint64_t room) {
  std::vector<std::size_t> order(images.size());
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < images.size(); ++i) {
    order[i] = i;
    total += images[i]->decodeWork();
  }
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return images[a]->decodeWork() > images[b]->decodeWork();
  });
  std::vector<bool> leftOut(images.size(), false);
  // Example: works 50, 80, 80, 10 with room 100 give a total of 220 and an order of 1, 2, 0, 3.
  // Dropping image 1 leaves 140; dropping image 2 leaves 60, which fits, so images 1 and 2 are
  // left out.
  for (const std::size_t i : order) {
    if (total <= room) {
      break;
    }
    total -= images[i]->decodeWork();
    leftOut[i] = true;
  }
  return leftOut;
}

}  // namespace

// The counter sits behind a shared pointer because each image's decode callback captures it. It
// stays alive as long as any image holds that callback.
TextureCache::TextureCache() : decodes_(std::make_shared<std::size_t>(0)) {}

std::shared_ptr<image::TextureImage> TextureCache::entry(
    const Key& key, const std::string& name,
    const std::function<std::shared_ptr<image::TextureImage>()>& make) {
  // A key seen before returns the same image. A key whose registration failed rethrows its
  // recorded failure, so each registration of a broken texture fails alike.
  if (const auto found = entries_.find(key); found != entries_.end()) {
    if (!found->second.image) {
      throw Error(found->second.failure);
    }
    return found->second.image;
  }
  // The entry is inserted before make runs, so a throw leaves it behind holding its failure. Only
  // successful entries reach order_, so decodeAll never meets a null image. std::map keeps element
  // addresses stable, which is what lets order_ hold pointers.
  Entry& added = entries_[key];
  added.name = name;
  try {
    added.image = make();
  } catch (const Error& error) {
    added.failure = error.description();
    throw;
  }
  order_.push_back(&added);
  return added.image;
}

std::shared_ptr<image::TextureImage> TextureCache::file(const FileOpener& open,
                                                        const std::string& name, int maximumSide) {
  return file(open(), open, name, maximumSide);
}

std::shared_ptr<image::TextureImage> TextureCache::file(const fs::ConfinedFile& file,
                                                        const FileOpener& open,
                                                        const std::string& name, int maximumSide) {
  // The identity comes from the file already opened, before its header is read, so the key belongs
  // to the same file the header is planned from.
  const auto fileIdentity = identity(file);
  return entry(fileIdentity, name, [&] {
    if (file.size() > kMaximumTextureFileByteCount) {
      throw Error("The texture " + name + " is larger than " +
                  std::to_string(kMaximumTextureFileByteCount) + " bytes.");
    }
    // Reading only the header here keeps registration cheap; the pixels are read when decodeAll
    // runs the callback.
    const image::ImageHeader header = image::readImageHeader(file.fd(), maximumSide);
    const std::shared_ptr<std::size_t> decodes = decodes_;
    return std::make_shared<image::TextureImage>(
        header.size,
        [open, fileIdentity, header, name, maximumSide, decodes](int halvings) {
          // The file decoded must be the one planned: the same file, declaring the same image.
          const auto replaced = [] {
            return Error("The texture file was replaced while the model was read.");
          };
          // The file is opened again at decode time. A different device and inode means another
          // file now stands at the path, which is reported as a replaced texture.
          const fs::ConfinedFile again = open();
          if (identity(again) != fileIdentity) {
            throw replaced();
          }
          // The read is bounded both by the size limit and by the size the reopened file reports
          // now.
          const std::string bytes = fs::readAtMost(again.fd(), kMaximumTextureFileByteCount, name,
                                                   static_cast<std::size_t>(again.size()));
          // The count rises before decoding, so decodes that throw are counted too.
          ++*decodes;
          try {
            return image::decodeImage(
                std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                header, maximumSide, halvings);
          } catch (const image::ImageError& error) {
            // A header that no longer matches the planned one means the file changed under the
            // same inode, and it is reported like a replacement.
            if (error.kind() == image::ImageError::Kind::headerChanged) {
              throw replaced();
            }
            throw;
          }
        },
        header.decodeWork);
  });
}

std::shared_ptr<image::TextureImage> TextureCache::embedded(const std::string& source,
                                                            std::span<const std::uint8_t> bytes,
                                                            const std::string& name,
                                                            int maximumSide) {
  return entry(source, name, [&] {
    const image::ImageHeader header = image::readImageHeader(bytes, maximumSide);
    // The span does not own its bytes, so they are copied into a shared vector that the callback
    // keeps until it decodes.
    auto kept = std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
    const std::shared_ptr<std::size_t> decodes = decodes_;
    return std::make_shared<image::TextureImage>(
        header.size,
        [kept, header, maximumSide, decodes](int halvings) {
          ++*decodes;
          return image::decodeImage(*kept, header, maximumSide, halvings);
        },
        header.decodeWork);
  });
}

std::shared_ptr<image::TextureImage> TextureCache::pixels(const std::string& source,
                                                          image::RgbaImage pixels,
                                                          const std::string& name) {
  return entry(source, name, [&] {
    // An empty image is refused at registration, and the refusal is remembered like any other
    // failure.
    if (pixels.empty()) {
      throw Error("The texture " + name + " has no pixels.");
    }
    const image::ImageSize size{pixels.width, pixels.height};
    auto kept = std::make_shared<const image::RgbaImage>(std::move(pixels));
    const std::shared_ptr<std::size_t> decodes = decodes_;
    return std::make_shared<image::TextureImage>(size, [kept, decodes](int halvings) {
      ++*decodes;
      return image::halveImage(*kept, halvings);
    });
  });
}

std::vector<ModelLoadDiagnostic> TextureCache::decodeAll(memory::WorkBudget& budget,
                                                         ModelFormat format) {
  using Measure = memory::WorkBudget::Measure;
  // The room is the limit less what is already used, clamped at zero so overuse cannot wrap around
  // to a huge unsigned value.
  const auto roomIn = [&](Measure measure) {
    const std::uint64_t limit = budget.limit(measure);
    return limit - std::min(limit, budget.used(measure));
  };
  std::vector<const Entry*> pending;
  std::vector<image::TextureImage*> pendingImages;
  for (const Entry* entry : order_) {
    // Only images still pending are planned and decoded; images decoded by an earlier call are not
    // planned again.
    if (entry->image->state() == image::TextureImage::State::pending) {
      pending.push_back(entry);
      pendingImages.push_back(entry->image.get());
    }
  }

  // The work of decoding first: images that would take too much of it are left out before any
  // is planned.
  const std::uint64_t workLimit = budget.limit(Measure::imageDecodeWork);
  const std::vector<bool> tooMuchWork =
      leftOutForDecodeWork(pendingImages, roomIn(Measure::imageDecodeWork));
  std::uint64_t decodeWork = 0;
  std::vector<image::ImageSize> sizes;
  std::vector<const Entry*> planned;
  // planned and sizes grow together, so plan[i] below belongs to planned[i].
  for (std::size_t i = 0; i < pending.size(); ++i) {
    image::TextureImage& image = *pending[i]->image;
    if (tooMuchWork[i]) {
      image.leaveOut("the model's images would take more than " + std::to_string(workLimit) +
                     " pixels of decoding, the most a model of its size may decode");
    } else {
      decodeWork += image.decodeWork();
      sizes.push_back(image.declaredSize());
      planned.push_back(pending[i]);
    }
  }
  // The kept images' decode work is charged before any pixel is decoded, as the budget's first
  // measure.
  budget.charge(Measure::imageDecodeWork, decodeWork);

  // Then the memory their textures take.
  const std::uint64_t limit = budget.limit(Measure::imageBytes);
  const std::uint64_t room = roomIn(Measure::imageBytes);
  // The plan gives each image either a number of halvings or a left-out mark, fitting all the
  // results into room.
  const std::vector<image::PlannedImage> plan = image::planImageReductions(sizes, room);
  std::vector<ModelLoadDiagnostic> diagnostics;
  const auto warn = [&](const char* code, const std::string& name, std::string message) {
    diagnostics.push_back(ModelLoadDiagnostic{ModelDiagnosticSeverity::warning, code, format,
                                              std::move(message), name});
  };
  std::uint64_t drawnBytes = 0;
  for (std::size_t i = 0; i < planned.size(); ++i) {
    const Entry& entry = *planned[i];
    image::TextureImage& image = *entry.image;
    if (plan[i].leftOut) {
      image.leaveOut("the model's images decode to more than " + allowanceText(limit) +
                     ", the most a model of its size may use, even with the largest at " +
                     std::to_string(image::kSmallestReducedSide) + " pixels or less");
    } else {
      // reduce runs first, so size() below is the reduced size and drawnBytes counts the memory
      // actually drawn.
      image.reduce(plan[i].halvings);
      drawnBytes += image.size().textureBytes();
      if (plan[i].halvings > 0) {
        warn("scene.texture-reduced", entry.name,
             "The texture " + entry.name + " of " + sizeText(image.declaredSize()) +
                 " is drawn at " + sizeText(image.size()) +
                 ": the model's images decode to "
                 "more than " +
                 allowanceText(limit) + ", the most a model of its size may use.");
      }
    }
  }
  // The charge is capped at room, so it never takes the budget's use past its limit.
  budget.charge(Measure::imageBytes, std::min(drawnBytes, room));
  // Every pending entry, left out or not, goes through decode and the state check, in registration
  // order.
  for (const Entry* entry : pending) {
    // Cancellation is checked before each decode, so a cancelled load stops between images.
    checkProcessCancellation();
    entry->image->decode();
    if (entry->image->state() == image::TextureImage::State::unavailable) {
      warn("scene.texture-unavailable", entry->name,
           "The texture " + entry->name + " could not be used: " + entry->image->failure());
    }
  }
  return diagnostics;
}

}  // namespace orvanel::import
