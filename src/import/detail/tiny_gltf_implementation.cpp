// The single translation unit that compiles tinygltf's implementation.
#define TINYGLTF_IMPLEMENTATION
#include "import/detail/tiny_gltf_config.h"
