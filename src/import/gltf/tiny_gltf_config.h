#pragma once

// The one way the program includes tinygltf: without its own file access (every file goes
// through our confined callbacks) and without its image codecs (images are decoded by the
// image library with its size limit). Only the glTF loader's .cpp files include this header.
// tinygltf 2.7 uses std::ofstream in its writer even without its file access.
#include <fstream>

#define TINYGLTF_NO_FS
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#include <tiny_gltf.h>
