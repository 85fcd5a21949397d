#pragma once

#include <span>

#include "import/common/model_reader.h"
#include "types/model_format.h"

namespace orvanel::import {

/// Every reader, one per reader folder, in the case order of the formats they read (the order
/// of every list of formats the program shows).
std::span<const ModelReader* const> modelReaders();

/// The reader of `format`. Throws SceneLoadError::unsupportedSceneFormat for a format no reader
/// reads.
const ModelReader& modelReader(ModelFormat format);

/// How `format` is read and staged. Throws as modelReader.
const ReadFormat& readFormat(ModelFormat format);

}  // namespace orvanel::import
