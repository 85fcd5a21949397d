#pragma once

namespace orvanel::memory {

/// Lets the heap keep some free room at its top when blocks there are freed, instead of handing
/// every such page back to the kernel at once. The rasteriser allocates and frees its vertex
/// buffers at the top of the heap for every piece of a frame; handed back each time, their pages
/// are faulted in and zeroed again for the next piece (two thirds of the page faults of a large
/// indexed model). The room kept is small beside a model's data and is never more than was in use
/// before, so the peak of the run's memory stays as it was. Called once, first thing in main.
void keepHeapTopPadding();

}  // namespace orvanel::memory
