#pragma once

#include "platform/error/error.h"

#include <string>

namespace orvanel::import::fbx {

/// The FBX scene builder's failure: the domain "FbxFallbackSceneLoader", an integer code and a
/// German description. Code 1: the file could not be read (the reader's own error text);
/// code 2: the file holds no geometry that can be shown.
class FbxSceneBuilderError : public Error {
 public:
  static constexpr const char* kDomain = "FbxFallbackSceneLoader";
  static constexpr int kUnreadableCode = 1;
  static constexpr int kNoGeometryCode = 2;

  /// Code 1 with the reader's error text; a text that is not valid UTF-8 becomes
  /// "FBX konnte nicht gelesen werden.". The text is cut to 511 bytes like a formatted error.
  static FbxSceneBuilderError unreadable(const std::string& readerError);
  /// Code 2: "FBX wurde gelesen, enthaelt aber keine darstellbare Mesh-Geometrie."
  static FbxSceneBuilderError noGeometry();
  /// Code 1 when memory ran out while reading or building: "Not enough memory to load the
  /// model.".
  static FbxSceneBuilderError outOfMemory();

  const char* domain() const noexcept { return kDomain; }
  int code() const noexcept { return code_; }

 private:
  FbxSceneBuilderError(int code, std::string description)
      : Error(std::move(description)), code_(code) {}
  int code_;
};

}  // namespace orvanel::import::fbx
