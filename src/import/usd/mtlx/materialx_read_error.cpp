#include "import/usd/mtlx/materialx_read_error.h"

#include <utility>

namespace orvanel::loaders::usd {

MaterialxReadError::MaterialxReadError(std::string identifier, std::string problem)
    : Error("The MaterialX document \"" + identifier + "\" cannot be read: " + problem + "."),
      identifier_(std::move(identifier)),
      problem_(std::move(problem)) {}

}  // namespace orvanel::loaders::usd
