#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace orvanel::memory {

/// Gives the whole pages of `memory` that no range of `kept` touches back to the kernel
/// (madvise MADV_DONTNEED), so that a large buffer of which only parts stay in use no longer
/// holds memory for the rest. `memory` must be private memory of this process (from the
/// allocator, not a file mapping); its bytes outside `kept` must not be read again. The ranges
/// of `kept` that lie outside `memory` are passed over. Advice only: a refusal changes nothing.
void releasePagesOutside(std::span<const std::uint8_t> memory,
                         std::vector<std::span<const std::uint8_t>> kept);

}  // namespace orvanel::memory
