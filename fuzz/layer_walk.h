// What fuzz targets over layer readers check in every layer read: each child a spec lists has a
// spec of its own, as the stage expects when it walks the layer.
#pragma once

#include <string>

#include "import/usd/layer/layer.h"

namespace orvanel::fuzz {

inline void checkListedChildren(const import::usd::Layer& layer) {
  for (const auto& [path, spec] : layer.specs()) {
    for (const std::string& child : spec.tokenList("primChildren")) {
      if (layer.spec(path.appendChild(child)) == nullptr) {
        __builtin_trap();
      }
    }
  }
}

}  // namespace orvanel::fuzz
