# Compiler settings shared by every target of the project.
add_library(orvanel_compile_options INTERFACE)
target_compile_options(orvanel_compile_options INTERFACE -Wall -Wextra)
target_compile_features(orvanel_compile_options INTERFACE cxx_std_20)

if(ORVANEL_SANITIZE)
  target_compile_options(orvanel_compile_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(orvanel_compile_options INTERFACE -fsanitize=address,undefined)
endif()

# GCC 12 reports -Wrestrict inside libstdc++'s own std::string concatenation when optimising
# (GCC bug 105651); the warning is about the library's inlined code, not ours.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(orvanel_compile_options INTERFACE -Wno-restrict)
endif()
