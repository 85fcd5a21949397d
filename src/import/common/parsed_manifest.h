#pragma once

#include <cstring>
#include <nlohmann/json.hpp>
#include <span>

#include "platform/fs/large_file_bytes.h"

namespace orvanel::import {

/// A model's JSON manifest as the staging read and parsed it, handed on to the model's reader so
/// that the manifest is parsed once: the bytes read and the JSON value parsed from them.
struct ParsedManifest {
  fs::LargeFileBytes bytes;
  nlohmann::json value;

  /// True when `other` are the bytes the value was parsed from: a reader uses the value only for
  /// the very bytes it reads, never for a file that changed since the staging read it.
  bool parsedFrom(std::span<const std::uint8_t> other) const {
    return other.size() == bytes.size &&
           (other.empty() || std::memcmp(other.data(), bytes.data.get(), other.size()) == 0);
  }
};

}  // namespace orvanel::import
