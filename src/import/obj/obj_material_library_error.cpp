/*
 * Builds the description of an ObjMaterialLibraryError: messageOf picks a fixed prefix for each
 * kind, and the constructor appends the carried text directly, so a path, token or line follows
 * the prefix's colon and space.
 */
#include "import/obj/obj_material_library_error.h"

namespace orvanel::import::obj {
namespace {

std::string messageOf(ObjMaterialLibraryError::Kind kind) {
  using Kind = ObjMaterialLibraryError::Kind;
  switch (kind) {
    case Kind::unsafeResourcePath:
      return "OBJ/MTL resource path is unsafe: ";
    case Kind::resourceEscapesAllowedRoots:
      return "OBJ/MTL resource escapes the allowed asset roots: ";
    case Kind::symbolicLinkNotAllowed:
      return "OBJ/MTL resource path contains a symbolic link: ";
    case Kind::ambiguousResourcePath:
      return "OBJ/MTL resource resolves to more than one file: ";
    case Kind::unsupportedMapOption:
      return "OBJ/MTL map option is unsupported: ";
    case Kind::malformedDirective:
      return "OBJ/MTL directive is malformed: ";
    case Kind::materialLibraryTooLarge:
      return "OBJ material library exceeds the supported size: ";
    case Kind::lineTooLong:
      return "OBJ/MTL line exceeds the supported size: ";
    case Kind::tooManyMaterialLibraries:
      // The one prefix without a trailing colon, because this kind is raised without carried text,
      // which then defaults to empty.
      return "OBJ references too many material libraries.";
  }
  // Reached only for a value outside the enumerators; the description is then the carried text
  // alone.
  return {};
}

}  // namespace

ObjMaterialLibraryError::ObjMaterialLibraryError(Kind kind, std::string carried)
    : Error(messageOf(kind) + carried), kind_(kind), carried_(std::move(carried)) {}

}  // namespace orvanel::import::obj
