#pragma once

// The one place that brings in the OpenGL and EGL declarations (through libepoxy, which loads
// every entry point at run time). Only .cpp files and private headers of the GPU library include
// it; nothing outside src/platform/gpu sees a GL type.
#include <epoxy/egl.h>
#include <epoxy/gl.h>
