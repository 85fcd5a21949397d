// The single translation unit that compiles tinygltf's implementation.
#define TINYGLTF_IMPLEMENTATION
#include "import/gltf/tiny_gltf_config.h"
