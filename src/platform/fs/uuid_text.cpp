#include "platform/fs/uuid_text.h"

#include <uuid/uuid.h>

namespace orvanel::fs {

std::string makeUuidText() {
  uuid_t uuid;
  uuid_generate_random(uuid);
  char text[37];
  uuid_unparse_upper(uuid, text);
  return std::string(text, 36);
}

}  // namespace orvanel::fs
