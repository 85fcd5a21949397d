// RenderCLIOptions::loadCameraPreset and ::loadPoseDocument: the two documents the command line
// reads by name. Both are opened without following a final symbolic link and without blocking on
// a FIFO or device, and read up to their limit + 1 byte.

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "cli/cli_error.h"
#include "cli/render_cli_options.h"
#include "parts/explicit_pose_document_error.h"
#include "platform/fs/bounded_file_reader.h"
#include "platform/fs/file_error.h"
#include "types/camera_preset_document_error.h"

namespace orvanel {
namespace {

// Existence follows symbolic links, as for the model file.
bool existsAsNonDirectory(const std::filesystem::path& path) {
  std::error_code error;
  const auto type = std::filesystem::status(path, error).type();
  return type != std::filesystem::file_type::not_found &&
         type != std::filesystem::file_type::none && type != std::filesystem::file_type::directory;
}

// The item's own attributes, a final symbolic link not followed.
struct stat itemAttributes(const std::filesystem::path& path) {
  struct stat attributes {};
  if (lstat(path.c_str(), &attributes) != 0) {
    throw fs::FileError::systemFailure("read the attributes of", path, errno);
  }
  return attributes;
}

// Runs `read`, giving every error but a CLIError the prefix "<lead> '<path>': ". A file that
// grew past the limit while it was read gets the document's own size message from `tooLarge`.
template <typename Read, typename TooLarge>
auto wrapped(std::string_view lead, const std::filesystem::path& path, Read read,
             TooLarge tooLarge) {
  const auto wrap = [&](std::string_view description) {
    return CLIError(std::string(lead) + " '" + path.string() + "': " + std::string(description));
  };
  try {
    return read();
  } catch (const CLIError&) {
    throw;
  } catch (const fs::FileError& error) {
    if (error.kind() == fs::FileError::Kind::tooLarge) {
      throw wrap(tooLarge().description());
    }
    throw wrap(error.description());
  } catch (const Error& error) {
    throw wrap(error.description());
  } catch (const std::exception& error) {
    throw wrap(error.what());
  }
}

}  // namespace

CameraPresetDocument RenderCLIOptions::loadCameraPreset(const std::filesystem::path& path) {
  if (!existsAsNonDirectory(path)) {
    throw CLIError("Camera preset not found: " + path.string());
  }
  const auto tooLarge = [] {
    return CameraPresetDocumentError::payloadTooLarge(
        static_cast<std::int64_t>(CameraPresetDocument::kMaximumByteCount));
  };
  return wrapped(
      "Invalid camera preset", path,
      [&] {
        if (static_cast<std::uintmax_t>(itemAttributes(path).st_size) >
            CameraPresetDocument::kMaximumByteCount) {
          throw tooLarge();
        }
        const std::string bytes =
            fs::readRegularFile(path, CameraPresetDocument::kMaximumByteCount);
        return CameraPresetDocument::decode(bytes);
      },
      tooLarge);
}

ExplicitPoseDocument RenderCLIOptions::loadPoseDocument(const std::filesystem::path& path) {
  if (!existsAsNonDirectory(path)) {
    throw CLIError("Pose file not found: " + path.string());
  }
  const auto tooLarge = [] {
    return ExplicitPoseDocumentError::payloadTooLarge(
        static_cast<std::int64_t>(ExplicitPoseDocument::kMaximumByteCount));
  };
  return wrapped(
      "Invalid pose file", path,
      [&] {
        const struct stat attributes = itemAttributes(path);
        if (!S_ISREG(attributes.st_mode)) {
          throw CLIError("Pose file must be a regular file: " + path.string());
        }
        if (static_cast<std::uintmax_t>(attributes.st_size) >
            ExplicitPoseDocument::kMaximumByteCount) {
          throw tooLarge();
        }
        const std::string bytes =
            fs::readRegularFile(path, ExplicitPoseDocument::kMaximumByteCount);
        return ExplicitPoseDocument::decode(bytes);
      },
      tooLarge);
}

}  // namespace orvanel
