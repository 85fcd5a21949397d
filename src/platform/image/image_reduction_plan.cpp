/*
 * Plans which images to halve or leave out so that their mipmapped RGBA8 texture bytes together
 * fit an allowance. A max-heap keyed by texture bytes keeps handing back the largest image that
 * can still be halved, and a running total swaps its old bytes for its new ones after each
 * halving. Images that cannot be halved further move to a side list, and the largest of those are
 * left out only once the heap is empty.
 */
#include "platform/image/image_reduction_plan.h"

#include <algorithm>
#include <queue>
#include <utility>

#include "platform/image/image_reduction.h"

namespace orvanel::image {
namespace {

// Checks the size after one more halving, not the current size.
bool canHalve(ImageSize size) {
  return std::max(halvedSide(size.width, 1), halvedSide(size.height, 1)) >= kSmallestReducedSide;
}

ImageSize halved(ImageSize size) {
  return {halvedSide(size.width, 1), halvedSide(size.height, 1)};
}

}  // namespace

std::uint64_t ImageSize::textureBytes() const {
  std::uint64_t total = 0;
  std::uint64_t w = static_cast<std::uint64_t>(std::max(width, 0));
  std::uint64_t h = static_cast<std::uint64_t>(std::max(height, 0));
  if (w == 0 || h == 0) {
    return 0;
  }
  // Every level down to 1 x 1 counts: 4 x 2 gives 32, plus 8 for 2 x 1, plus 4 for 1 x 1, so 44
  // bytes.
  for (;;) {
    total += 4 * w * h;
    if (w == 1 && h == 1) {
      return total;
    }
    w = std::max<std::uint64_t>(w / 2, 1);
    h = std::max<std::uint64_t>(h / 2, 1);
  }
}

ImageSize plannedSize(ImageSize size, const PlannedImage& plan) {
  return {halvedSide(size.width, plan.halvings), halvedSide(size.height, plan.halvings)};
}

std::vector<PlannedImage> planImageReductions(std::span<const ImageSize> sizes,
                                              std::uint64_t allowanceBytes) {
  std::vector<PlannedImage> plan(sizes.size());
  std::vector<ImageSize> current(sizes.begin(), sizes.end());
  std::uint64_t total = 0;
  for (const ImageSize& size : current) {
    total += size.textureBytes();
  }
  // Largest first; of equals, the one listed first.
  using Entry = std::pair<std::uint64_t, std::size_t>;
  // True when a ranks below b, so the top has the most bytes and, of equals, the lowest index.
  const auto before = [](const Entry& a, const Entry& b) {
    return a.first != b.first ? a.first < b.first : a.second > b.second;
  };
  std::priority_queue<Entry, std::vector<Entry>, decltype(before)> halvable(before);
  std::vector<Entry> atFloor;
  for (std::size_t i = 0; i < current.size(); ++i) {
    (canHalve(current[i]) ? halvable.push({current[i].textureBytes(), i})
                          : atFloor.push_back({current[i].textureBytes(), i}));
  }
  // If the loop ends with the total still over the allowance, the heap is empty, so every image is
  // then in atFloor.
  while (total > allowanceBytes && !halvable.empty()) {
    const std::size_t i = halvable.top().second;
    halvable.pop();
    total -= current[i].textureBytes();
    current[i] = halved(current[i]);
    total += current[i].textureBytes();
    ++plan[i].halvings;
    (canHalve(current[i]) ? halvable.push({current[i].textureBytes(), i})
                          : atFloor.push_back({current[i].textureBytes(), i}));
  }
  std::sort(atFloor.begin(), atFloor.end(),
            [&](const Entry& a, const Entry& b) { return before(b, a); });
  for (const auto& [bytes, i] : atFloor) {
    if (total <= allowanceBytes) {
      break;
    }
    total -= bytes;
    plan[i].leftOut = true;
  }
  return plan;
}

}  // namespace orvanel::image
