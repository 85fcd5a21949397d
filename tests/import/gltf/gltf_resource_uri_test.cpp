/*
 * Runs a table of glTF resource URIs through checkGltfResourceUri and compares the kind it returns
 * with each row: embedded data, a relative path, or unsafe. It also compares the normalised
 * relative path, which stays empty for anything but a relative path.
 */
#include "import/gltf/gltf_resource_uri.h"

#include <gtest/gtest.h>

#include <string>

namespace orvanel::import::gltf {
namespace {

using Kind = GltfResourceUriCheck::Kind;

// The rows show that only a lowercase data: prefix is embedded data, that ./ and trailing slashes
// are dropped and // collapses, and that escapes are decoded before the checks. An encoded
// dot-dot, slash, backslash or NUL is therefore refused like a literal one. A malformed escape or
// a lone %FF is refused, while %C3%A9 passes as two bytes.
struct UriCase {
  std::string uri;
  Kind kind;
  std::string relativePath;
};

// The same rules serve the staging of glTF resources and the loader's confined reads of glTF and
// GLB buffers and images.
const UriCase kUriCases[] = {
    {"data:application/octet-stream;base64,AAAA", Kind::embeddedData, ""},
    {"data:", Kind::embeddedData, ""},
    {"DATA:application/octet-stream;base64,AAAA", Kind::unsafe, ""},
    {"Data:x", Kind::unsafe, ""},
    {"mesh.bin", Kind::relativePath, "mesh.bin"},
    {"./x.bin", Kind::relativePath, "x.bin"},
    {"a//b.bin", Kind::relativePath, "a/b.bin"},
    {"tex/./b.png/", Kind::relativePath, "tex/b.png"},
    {"tex/a%20b.png", Kind::relativePath, "tex/a b.png"},
    {"tex/a b.png", Kind::relativePath, "tex/a b.png"},
    {"caf%C3%A9.png", Kind::relativePath, "caf\xC3\xA9.png"},
    {"a%3Fb.png", Kind::relativePath, "a?b.png"},
    {"", Kind::unsafe, ""},
    {".", Kind::unsafe, ""},
    {"./", Kind::unsafe, ""},
    {"..", Kind::unsafe, ""},
    {"../x.bin", Kind::unsafe, ""},
    {"a/../../x.bin", Kind::unsafe, ""},
    {"a/..", Kind::unsafe, ""},
    {"a%2F..%2F..%2Fx.bin", Kind::unsafe, ""},
    {"%2E%2E/x.bin", Kind::unsafe, ""},
    {"/etc/passwd", Kind::unsafe, ""},
    {"%2Fetc%2Fpasswd", Kind::unsafe, ""},
    {"file:///etc/passwd", Kind::unsafe, ""},
    {"file:x.bin", Kind::unsafe, ""},
    {"https://example.com/x.bin", Kind::unsafe, ""},
    {"C:/x.bin", Kind::unsafe, ""},
    {"1a:b.bin", Kind::unsafe, ""},
    {"//host/x.bin", Kind::unsafe, ""},
    {"x.bin?v=1", Kind::unsafe, ""},
    {"x.bin?", Kind::unsafe, ""},
    {"x.bin#frag", Kind::unsafe, ""},
    {"x.bin#", Kind::unsafe, ""},
    {"tex\\a.png", Kind::unsafe, ""},
    {"tex%5Ca.png", Kind::unsafe, ""},
    {"a%00.png", Kind::unsafe, ""},
    {std::string("a\0.png", 6), Kind::unsafe, ""},
    {"a%zz.png", Kind::unsafe, ""},
    {"a%2.png", Kind::unsafe, ""},
    {"a%", Kind::unsafe, ""},
    {"a%FF.png", Kind::unsafe, ""},
    // "~" and a decoded ":" are ordinary characters of file names: nothing expands a home
    // folder, and a drive or scheme is one only as the URI is written.
    {"~tri.bin", Kind::relativePath, "~tri.bin"},
    {"~/x.bin", Kind::relativePath, "~/x.bin"},
    {"%7Etri.bin", Kind::relativePath, "~tri.bin"},
    {"a%3Atri.bin", Kind::relativePath, "a:tri.bin"},
    {"c%3A/x.bin", Kind::relativePath, "c:/x.bin"},
    {"./a:b.bin", Kind::relativePath, "a:b.bin"},
    {"a:tri.bin", Kind::unsafe, ""},
};

// A colon is refused in the first segment as written, so a:tri.bin, 1a:b.bin and C:/x.bin fail,
// while ./a:b.bin and a decoded %3A pass. An empty string, or one reducing to nothing such as . or
// ./, is refused.
TEST(GltfResourceUriTest, RulesTable) {
  for (const UriCase& c : kUriCases) {
    SCOPED_TRACE("uri: " + c.uri);
    const GltfResourceUriCheck check = checkGltfResourceUri(c.uri);
    EXPECT_EQ(check.kind, c.kind);
    EXPECT_EQ(check.relativePath, c.relativePath);
  }
}

}  // namespace
}  // namespace orvanel::import::gltf
