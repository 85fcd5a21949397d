#pragma once

#include <string>

#include "platform/error/error.h"

namespace orvanel::json {

/// The one error of the JSON helpers: a document could not be parsed or read, or a value could
/// not be written. `kind()` lets callers tell the cases apart; `description()` is the sentence.
class JsonError : public Error {
 public:
  enum class Kind {
    tooLarge,      ///< the text is longer than the caller's limit; nothing was parsed
    tooDeep,       ///< arrays and objects nest deeper than the limit; nothing was parsed
    malformed,     ///< the text is not JSON
    missingKey,    ///< a required key is absent or null
    wrongType,     ///< a value has another JSON type than the field needs
    outOfRange,    ///< a number does not fit the field's type
    invalidValue,  ///< a value of the right type that the field's own rules refuse
    notWritable,   ///< a value that has no JSON text (a non-finite number, binary data)
  };

  JsonError(Kind kind, std::string description) : Error(std::move(description)), kind_(kind) {}

  Kind kind() const noexcept { return kind_; }

 private:
  Kind kind_;
};

}  // namespace orvanel::json
