/*
 * Passes each write whole to fs::writeAll on the held descriptor.
 */
#include "cli/standard_output_writer.h"

#include "platform/fs/write_all.h"

namespace orvanel {

void StandardOutputWriter::write(std::string_view bytes) {
  fs::writeAll(fd_, bytes, "standard output");
}

}  // namespace orvanel
