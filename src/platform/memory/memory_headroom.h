#pragma once

#include <cstddef>

namespace orvanel::memory {

/// Room a driver needs beside what it is asked to hold (its own bookkeeping, the vertices a draw
/// passes through, the tiles it bins).
inline constexpr std::size_t kDriverMargin = std::size_t{64} << 20;

/// Throws std::bad_alloc unless `bytes` and kDriverMargin can be had, and besides them
/// `reservedBytes` of address space that the driver maps without touching most of it (thread
/// stacks, per-thread allocation arenas: they count against the address-space limit, not
/// against the memory available). Asked before handing a driver an allocation it might not
/// survive failing (Mesa's software rasteriser crashes on some failed allocations instead of
/// reporting them).
void requireForDriver(std::size_t bytes, std::size_t reservedBytes = 0);

}  // namespace orvanel::memory
